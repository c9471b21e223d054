// Decks: card records loaded by label, kept in CardID order; the player's
// deck manager loads once and survives scene changes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/AssetLoaderSystem.h"
#include "engine/content/ContentDatabase.h"
#include "game/data/CardDataSO.h"
#include "game/data/DeckData.h"
#include "game/data/PlaceableDataSO.h"
#include "game/managers/cards/DeckLoader.h"
#include "game/managers/cards/DeckManager.h"
#include "support/ProgressionFixture.h"

using Corvalis::Scripts::DeckLoader;
using Corvalis::Scripts::Data::CardDataSO;
using Corvalis::Scripts::Data::DeckData;
using Corvalis::Scripts::Managers::DeckManager;

namespace Corvalis::Scripts::Managers {
// Gives a manager its deck as authored data would. Only the pointer is passed on, so the deck has
// to outlive the manager's use of it.
struct DeckManagerAuthoring {
    static void Author(DeckManager& m, Data::DeckData* deck) { m._deckData = deck; }
};
}  // namespace Corvalis::Scripts::Managers

namespace {

// Counts the completions it hears.
struct LoadWatcher : Engine::Behaviour<LoadWatcher> {
    int heard = 0;
    void Heard() { ++heard; }
};

// Keeps the order of the cards, so comparing the result checks the sorting as well as the
// contents.
std::vector<int> IdsOf(const std::vector<CardDataSO*>& cards) {
    std::vector<int> ids;
    for (const CardDataSO* c : cards) ids.push_back(c->CardID);
    return ids;
}
std::vector<std::string> NamesOf(const std::vector<CardDataSO*>& cards) {
    std::vector<std::string> names;
    for (const CardDataSO* c : cards) names.push_back(c->CardName);
    return names;
}

TEST(DeckData, SortingByIdIsStableAndTheListHandedOutIsACopy) {
    CardDataSO a, b, c, d;
    // Records a and c share ID 3, and a comes first from the loader. Sorted, the deck reads b (1),
    // d (2), a, c.
    a.CardID = 3, a.CardName = "a";
    b.CardID = 1, b.CardName = "b";
    c.CardID = 3, c.CardName = "c";
    d.CardID = 2, d.CardName = "d";
    DeckData deck;
    EXPECT_TRUE(deck.GetAllCardsFromDeck().empty()) << "not loaded: empty, not an error";
    deck.CardsRetrieved({&a, &b, &c, &d});
    EXPECT_EQ(NamesOf(deck.GetAllCardsFromDeck()), (std::vector<std::string>{"b", "d", "a", "c"}));
    auto copy = deck.GetAllCardsFromDeck();
    // Emptying the returned list must leave the deck's own four cards in place.
    copy.clear();
    EXPECT_EQ(deck.GetAllCardsFromDeck().size(), 4u);
}

// Past sixteen records a sort that is not stable reorders equal IDs; four
// records are kept in order by any sort.
TEST(DeckData, SortingALongDeckKeepsEqualIdsInTheLoadersOrder) {
    // Sized once and not grown afterwards, so the pointers collected in loaded stay valid.
    std::vector<CardDataSO> records(40);
    std::vector<CardDataSO*> loaded;
    for (int i = 0; i < 40; ++i) {
        // Gives 1, 2, 3, 1, 2, 3 and so on, so each ID is spread over the whole list.
        records[i].CardID = (i * 7) % 3 + 1;  // IDs 1..3, interleaved
        // The name records the loader's position. Among equal IDs the numbers must therefore rise
        // after sorting.
        records[i].CardName = std::to_string(i);
        loaded.push_back(&records[i]);
    }
    DeckData deck;
    deck.CardsRetrieved(loaded);
    const auto sorted = deck.GetAllCardsFromDeck();
    ASSERT_EQ(sorted.size(), 40u);
    for (size_t k = 1; k < sorted.size(); ++k) {
        const CardDataSO& a = *sorted[k - 1];
        const CardDataSO& b = *sorted[k];
        ASSERT_LE(a.CardID, b.CardID) << "at " << k;
        if (a.CardID == b.CardID) {
            EXPECT_LT(std::stoi(a.CardName), std::stoi(b.CardName)) << "at " << k;
        }
    }
}

TEST(DeckData, ACardRecordWithoutAuthoredValuesHasTheDefaults) {
    const CardDataSO card;
    EXPECT_TRUE(card.Unlocked);
    EXPECT_EQ(card.ManaCost, 1);
    EXPECT_EQ(card.UnlockPrice, 300);
    EXPECT_EQ(card.UpgradePrice, 150);
    EXPECT_EQ(card.SpawnCooldown, 9.5f);
}

class Decks : public ::testing::Test {
protected:
    Testing::Progression p;

    // The deck is assigned in the setup callback, so the manager has it before its load begins.
    // The load itself needs later steps, so callers wait on IsDeckLoaded.
    DeckManager* MakeDeckManager(DeckData* deck) {
        return p.Make<DeckManager>(
            "Decks", [&](DeckManager& m) { Corvalis::Scripts::Managers::DeckManagerAuthoring::Author(m, deck); });
    }
};

TEST_F(Decks, ThePlayersDeckLoadsItsFourCardsInIdOrderAndSurvivesASceneChange) {
    auto* deck = p.Asset<DeckData>("data/decks/player_deck.json");
    DeckManager* manager = MakeDeckManager(deck);
    EXPECT_FALSE(manager->IsDeckLoaded());
    EXPECT_TRUE(manager->GetAllCards().empty()) << "asked before the load completed";
    ASSERT_TRUE(p.h.StepUntil([&] { return manager->IsDeckLoaded(); }, 10));
    const auto cards = manager->GetAllCards();
    EXPECT_EQ(IdsOf(cards), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(NamesOf(cards), (std::vector<std::string>{"Warrior", "Archer", "Mage", "Cavalry"}));
    for (const CardDataSO* card : cards) {
        EXPECT_TRUE(card->HasLabel("PlayerDeck"));
        // ProblemWith answers with an empty text for a record in order; otherwise the text says
        // what is wrong.
        EXPECT_EQ(DeckData::ProblemWith(*card), "") << card->assetPath;
        // The numbers of the unit types and the CardIDs run in parallel; a new card has to keep
        // both the same.
        EXPECT_EQ(static_cast<int>(card->PlaceablesData[0]->unitType), card->CardID) << card->assetPath;
    }
    EXPECT_EQ(manager->gameObject()->Get<DeckLoader>(), nullptr) << "the loader removed itself";

    p.h.world.RegisterScene("Next", [](Engine::Scene&) {});
    // Single mode replaces the current scene, so the manager must outlive the scene it was made
    // in.
    ASSERT_TRUE(p.h.world.LoadSceneNow("Next", Engine::LoadSceneMode::Single));
    p.h.world.Step();
    EXPECT_EQ(DeckManager::Instance(), manager);
    // Compares pointers, so a second load producing equal but new records would fail.
    EXPECT_EQ(manager->GetAllCards(), cards) << "loaded once, kept for the run";
    EXPECT_EQ(p.h.log.Errors(), 0);
}

TEST_F(Decks, TheOpponentsDeckHasItsOwnRecordsAndItsLoaderAnnouncesOnce) {
    auto* player = p.Asset<DeckData>("data/decks/player_deck.json");
    auto* opponent = p.Asset<DeckData>("data/decks/opponent_deck.json");
    Engine::SceneObject* cpu = p.h.world.CreateObject("Opponent");
    auto* watcher = cpu->AddComponent<LoadWatcher>();
    auto* loader = cpu->AddComponent<DeckLoader>();
    // Connected before LoadDeck starts, so the completion cannot pass unheard.
    loader->OnDeckLoaded.AddListener<&LoadWatcher::Heard>(watcher);
    loader->LoadDeck(opponent);
    // The player's deck loads at the same time, so the two loaders must not mix up their records.
    DeckManager* manager = MakeDeckManager(player);
    ASSERT_TRUE(p.h.StepUntil([&] { return watcher->heard > 0 && manager->IsDeckLoaded(); }, 10));
    // Frames beyond the completion, in which a repeated announcement would be counted.
    p.h.world.StepFrames(3);
    EXPECT_EQ(watcher->heard, 1);
    EXPECT_EQ(cpu->Get<DeckLoader>(), nullptr);
    const auto theirs = opponent->GetAllCardsFromDeck();
    EXPECT_EQ(IdsOf(theirs), (std::vector<int>{1, 2, 3, 4}));
    for (CardDataSO* card : theirs) {
        EXPECT_TRUE(card->Unlocked) << "the opponent plays every kind";
        for (CardDataSO* mine : player->GetAllCardsFromDeck())
            EXPECT_NE(card, mine) << "levels written on the player's cards stay theirs";
    }
}

TEST_F(Decks, ABrokenRecordIsReportedByFileAndFieldAndLeftOut) {
    Testing::TempDir root;
    // Works on a copy of the whole content tree, so the broken record does not reach the real
    // data.
    std::filesystem::copy(Engine::ContentDatabase::DefaultRoot(), root.path(),
                          std::filesystem::copy_options::recursive);
    // The label puts this record in the player's deck, and it has one placeable but no offset to
    // go with it. Its CardID 2 repeats the archer's, so if it were kept the IDs would read 1, 2,
    // 2, 3, 4.
    std::ofstream(root.path() / "data/cards/zz_broken.json") << R"({"type": "CardDataSO", "labels": ["PlayerDeck"],
        "fields": {"CardID": 2, "PlaceablesData": ["data/placeables/archer.json"], "RelativeOffsets": []}})";
    Engine::ContentDatabase::Install(p.h.world, root.path());
    // The database and the loader system each have their own root; both must point at the copy
    // before the deck is loaded.
    Engine::AssetLoaderSystem::Get().SetContentRoot(root.path());
    auto* deck = p.content->LoadAsset<DeckData>("data/decks/player_deck.json");
    DeckManager* manager = MakeDeckManager(deck);
    ASSERT_TRUE(p.h.StepUntil([&] { return manager->IsDeckLoaded(); }, 10));
    EXPECT_EQ(IdsOf(manager->GetAllCards()), (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(p.h.log.Errors(), 1);
    EXPECT_TRUE(p.h.log.Contains("data/cards/zz_broken.json\": field \"RelativeOffsets\""))
        << p.h.log.Lines().back().text;
}

struct BadDeck {
    const char* name;
    std::vector<std::string> labels;
    const char* reported;  // what the error must say besides the deck's file
};
// GoogleTest finds this overload by the argument's type and prints the case's name in failures
// instead of its raw bytes.
void PrintTo(const BadDeck& d, std::ostream* os) { *os << d.name; }

class BadDecks : public Decks, public ::testing::WithParamInterface<BadDeck> {};

TEST_P(BadDecks, AreReportedAndNeverCountAsLoaded) {
    DeckData deck;
    // The deck is built in memory, so it needs a path by hand for the error to name.
    deck.assetPath = "data/decks/bad.json";
    deck.labelsToInclude = GetParam().labels;
    DeckManager* manager = MakeDeckManager(&deck);
    // There is no completion to wait for, so a fixed number of frames gives the load its chance to
    // fail.
    p.h.world.StepFrames(5);
    EXPECT_FALSE(manager->IsDeckLoaded());
    EXPECT_TRUE(manager->GetAllCards().empty());
    // Exactly one error: the failure must not be reported again on each frame.
    ASSERT_EQ(p.h.log.Errors(), 1);
    EXPECT_TRUE(p.h.log.Contains("data/decks/bad.json"));
    EXPECT_TRUE(p.h.log.Contains(GetParam().reported)) << p.h.log.Lines().back().text;
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Decks, BadDecks,
                         ::testing::Values(BadDeck{"NoLabel", {}, "labelsToInclude"},
                                           BadDeck{"UnknownLabel", {"NoSuchLabel"}, "NoSuchLabel"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
