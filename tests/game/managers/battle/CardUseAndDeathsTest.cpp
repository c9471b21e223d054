// Card uses becoming placeables, and placeables leaving the field.
#include <gtest/gtest.h>

#include "BattleFixture.h"

namespace {

using namespace Testing;
using Corvalis::Scripts::ApplicationCore::RunStats;
using Corvalis::Scripts::Utils::PrefsCenter;

bool SameRotation(const Engine::Quaternion& a, const Engine::Quaternion& b) { return std::abs(glm::dot(a, b)) > 0.9999f; }
// Agents stand their units on the surface, a hair above the ground.
float Off(const Engine::Vector3& a, const Engine::Vector3& b) { return glm::distance(a, b); }

// The offsets are added to the use position: x is 5 + 1 = 6 for the first entry and 5 - 1 = 4 for
// the second. The units also come in the order of the card's entries, which is why they can be
// read by index.
TEST(CardUse, EachEntryIsPlacedAtItsOffsetFromTheUsePosition) {
    Battle b;
    b.fighterCard->PlaceablesData = {b.fighterData, b.fighterData};
    b.fighterCard->RelativeOffsets = {{1, 0, 0}, {-1, 0, 0}};
    b.manager->UseCard(b.fighterCard, {5, 0, 5}, Faction::Player, DeckType::Active);
    ASSERT_EQ(b.manager->playerUnits.size(), 2u);
    EXPECT_LT(Off(b.manager->playerUnits[0]->transform().position(), {6, 0, 5}), 0.01f);
    EXPECT_LT(Off(b.manager->playerUnits[1]->transform().position(), {4, 0, 5}), 0.01f);
    // The counter goes up once for each unit placed, not once for each card used: one use here
    // counts 2.
    EXPECT_EQ(RunStats::Get().spawnedPlayerTap, 2);
}

// Both sides use the same card and data, so the side alone decides the template and the facing.
// The names tell the templates apart, since an instance is called after its template with
// "(Clone)" added.
TEST(CardUse, TheOpponentGetsTheAlternateTemplateTurnedToFaceThePlayer) {
    Battle b;
    Engine::Template* alternate = b.NewFighterTemplate("alternate", "DealDamage");
    b.fighterData->alternatePrefab = alternate;
    Unit* mine = b.Spawn(b.fighterCard, {-3, 0, -5}, Faction::Player);
    Unit* theirs = b.Spawn(b.fighterCard, {3, 0, 5}, Faction::Opponent);
    EXPECT_EQ(mine->gameObject()->name, "fighter(Clone)");
    EXPECT_TRUE(SameRotation(mine->transform().rotation(), Engine::Quaternion(1, 0, 0, 0)));
    EXPECT_EQ(theirs->gameObject()->name, "alternate(Clone)");
    EXPECT_TRUE(SameRotation(theirs->transform().rotation(), Engine::EulerDegrees({0, 180, 0})));
}

// A spell joins neither the list the loop walks nor the health bars, so both still count just the
// two castles. Its one OnDie listener is how its end is still heard.
TEST(CardUse, ASpellPlaceableIsOnlyListenedToForItsDeath) {
    Battle b;
    PlaceableDataSO* spell = b.NewData(PlaceableType::Spell, b.fighterTemplate);
    b.manager->UseCard(b.NewCard(spell, 9), {0, 0, 0}, Faction::Player, DeckType::Active);
    EXPECT_EQ(b.manager->allThinkingPlaceables.size(), 2u) << "the castles only";
    Unit* made = b.h.world.FindFirst<Unit>();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->OnDie.Count(), 1u);
    EXPECT_TRUE(b.ui->healthBars.size() == 2u);
}

TEST(CardUse, BrokenCardsPlaceWhatTheyCanAndSaySo) {
    Battle b;
    // A missing card is reported and the call returns normally, so the same battle can go on to
    // the next case.
    b.manager->UseCard(nullptr, {0, 0, 0}, Faction::Player, DeckType::Active);
    EXPECT_TRUE(b.h.log.Contains("UseCard: no card record given"));
    PlaceableDataSO* hollow = b.NewData(PlaceableType::Unit, nullptr);
    CardDataSO* card = b.NewCard(hollow, 7);
    // The card now has two entries but one offset. Entry 0 has no template and makes nothing, yet
    // entry 1 is still handled. Without an offset of its own it lands on the use position, (2, 0,
    // 0).
    card->PlaceablesData.push_back(b.fighterData);  // no offset for this one
    b.manager->UseCard(card, {2, 0, 0}, Faction::Player, DeckType::Idle);
    EXPECT_TRUE(b.h.log.Contains("no associatedPrefab"));
    EXPECT_TRUE(b.h.log.Contains("RelativeOffsets has no entry 1"));
    ASSERT_EQ(b.manager->playerUnits.size(), 1u);
    EXPECT_LT(Off(b.manager->playerUnits[0]->transform().position(), {2, 0, 0}), 0.01f);
    EXPECT_EQ(RunStats::Get().spawnedPlayerIdle, 1);
}

// Death comes in two stages. Within SufferDamage the unit leaves the registry and loses its bar
// and the manager's listeners, but its object stays in the scene to play the death and sink. The
// Refs are taken beforehand because they read as empty once their object is destroyed, where a
// plain pointer would dangle.
TEST(Deaths, AKilledUnitLeavesTheRegistryAndItsBarThenSinksAndIsDestroyed) {
    Battle b;
    Unit* foe = b.Spawn(b.fighterCard, {0, 0, 5}, Faction::Opponent);
    b.h.world.StepFrames(2);
    Engine::Ref<Unit> ref(foe);
    Engine::Ref<HealthBar> bar(foe->healthBar.Get());
    foe->SufferDamage(1000);
    EXPECT_TRUE(foe->IsDead());
    EXPECT_FALSE(foe->IsRegistered());
    EXPECT_EQ(foe->healthBar.Get(), nullptr);
    EXPECT_EQ(foe->OnDealDamage.Count(), 0u) << "the manager's handlers are gone";
    EXPECT_EQ(foe->UnitAnimator()->GetTrigger("IsDead"), true);
    // The bar was let go of at once but goes away with this frame, hence the step between the two
    // checks.
    b.h.world.Step();
    EXPECT_FALSE(bar);
    EXPECT_EQ(foe->Agent()->enabled(), false);

    const float y0 = foe->transform().position().y;
    b.h.world.StepSeconds(b.settings->DisposeSinkTime() + 0.9 + 0.05);
    // The object must still exist here, as the next check reads its position. It disappears only
    // after the further destroy time.
    ASSERT_TRUE(ref);
    EXPECT_NEAR(foe->transform().position().y, y0 - 1, 1e-3f) << "sunk by one unit";
    b.h.world.StepSeconds(b.settings->DisposeDestroyTime());
    EXPECT_FALSE(ref);
}

TEST(Deaths, AFallenCastleEndsTheMatchAndStays) {
    for (Faction side : {Faction::Player, Faction::Opponent}) {
        Battle b;
        std::vector<Faction> fallen;
        b.manager->OnCastleDestroyed.AddListener(
            Corvalis::Scripts::Utils::CustomAction<Faction>::Listener::Lambda(nullptr, [&](Faction f) { fallen.push_back(f); }));
        Building* castle = side == Faction::Player ? b.playersCastle : b.opponentsCastle;
        // Read before the blow, so that the check below counts just the rebuild that the fall
        // causes.
        const int builds = b.nav->buildCount();
        castle->SufferDamage(1e7);
        // The listener has run by the time SufferDamage returns, and exactly once for the side
        // that fell.
        EXPECT_EQ(fallen, std::vector<Faction>{side});
        EXPECT_TRUE(b.manager->GameOver());
        EXPECT_FALSE(castle->IsRegistered());
        // Only the fall of the opponent's castle raises the wave, from 1 to 2, and counts as a
        // win. When the player's own castle falls both stay as they were.
        EXPECT_EQ(b.manager->GetCurrentWave(), side == Faction::Opponent ? 2 : 1);
        EXPECT_EQ(PrefsCenter::Wave(), side == Faction::Opponent ? 2 : 1) << "stored when it rises";
        b.h.world.Step();
        EXPECT_EQ(b.nav->buildCount(), builds + 1) << "the surface is rebuilt at the end of the frame";
        b.h.world.StepSeconds(5);
        EXPECT_TRUE(castle->IsAlive()) << "a fallen castle stays in the scene";
        EXPECT_EQ(RunStats::Get().matchesWon, side == Faction::Opponent ? 1 : 0);
    }
}

TEST(Deaths, ClearingTheFieldRemovesUnitsAndTheCastlesListenersAndNextWaveSetsTheCastlesUp) {
    Battle b;
    Unit* hero = b.Spawn(b.fighterCard, {0, 0, 8}, Faction::Player);
    Engine::Ref<Unit> heroRef(hero);
    b.h.world.StepFrames(3);
    // Having chosen the castle, the hero listens for its death. That makes a third OnDie listener
    // beside the manager's two, and clearing the field has to remove this one as well.
    ASSERT_EQ(hero->target.Get(), b.opponentsCastle);
    int finished = 0;
    b.manager->OnWaveFinished.AddListener(Corvalis::Scripts::Utils::CustomAction<>::Listener::Lambda(nullptr, [&] { ++finished; }));

    b.manager->WaveComplete();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(b.manager->HasWaveCompleted());
    EXPECT_TRUE(b.manager->allThinkingPlaceables.empty());
    EXPECT_EQ(b.opponentsCastle->OnDie.Count(), 0u) << "castle handler, death handler and the hero's listener";
    EXPECT_TRUE(b.ui->healthBars.empty());
    b.h.world.Step();
    EXPECT_FALSE(heroRef) << "units go at once, without sinking";

    b.manager->NextWave();
    EXPECT_FALSE(b.manager->HasWaveCompleted());
    EXPECT_EQ(b.manager->allThinkingPlaceables.size(), 2u);
    // Two again, the castle handler and the death handler. A higher count would mean that set-up
    // had added to listeners left over from the last wave.
    EXPECT_EQ(b.opponentsCastle->OnDie.Count(), 2u);
    EXPECT_EQ(b.ui->healthBars.size(), 2u) << "fresh bars";
}

}  // namespace
