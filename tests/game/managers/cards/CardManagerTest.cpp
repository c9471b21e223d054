// The battle hand: its cards, their looks, cooldown fills, the gold upgrade
// and unlocking during a battle.
#include <gtest/gtest.h>

#include <vector>

#include "SpawnFixture.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/CardDataSO.h"
#include "game/effects/ParticleController.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/foundations/PrefsCenter.h"

namespace {

using namespace Testing;
using Corvalis::Scripts::Utils::CorvalisExtensions;
using Corvalis::Scripts::Utils::PrefsCenter;

// Takes a path below the card, such as Price/Text. The child and its Text are taken for granted,
// so renaming one in the card's layout breaks every test that reads it.
std::string TextOf(const ActiveCard& card, const char* child) {
    return card.gameObject()->transform().Find(child)->gameObject()->Get<Engine::Text>()->text;
}
// 1 while the lock covers the card, 0 once it is unlocked.
float LockAlpha(const ActiveCard& card) { return card.lockedImageHolderGroup->alpha; }
// 1 during the flash after an upgrade, otherwise 0.
float FocusAlpha(const ActiveCard& card) { return card.focusHolderGroup->alpha; }

TEST(Hand, HasEveryDeckCardInOrderLockedOnesShownLockedWithLevelAndPrice) {
    SpawnBattle::Options o;
    // The stored values are written by the author hook so that the hand finds them when it is
    // built; the card's level of 12 below shows that it did.
    o.author = [](SpawnBattle&) {
        PrefsCenter::SetArcherUnlocked(true);
        PrefsCenter::SetArcherActiveLevel(12);
    };
    SpawnBattle s(o);
    const auto& hand = s.cards->Cards();
    ASSERT_EQ(hand.size(), 4u);
    // IDs start at 1 and the hand's indices at 0, so index 2 holds card 3. HandCard takes the ID,
    // not the index.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(hand[static_cast<size_t>(i)]);
        EXPECT_EQ(hand[static_cast<size_t>(i)]->GetCardDataSO()->CardID, i + 1);
        EXPECT_EQ(hand[static_cast<size_t>(i)]->gameObject()->transform().parent(), &s.cardsPanel->transform());
    }
    const ActiveCard& archer = *s.HandCard(2);
    EXPECT_EQ(LockAlpha(*s.HandCard(1)), 0.0f);
    EXPECT_EQ(LockAlpha(archer), 0.0f);
    EXPECT_EQ(LockAlpha(*s.HandCard(3)), 1.0f) << "mage is locked on a fresh install";
    EXPECT_EQ(LockAlpha(*s.HandCard(4)), 1.0f);
    EXPECT_EQ(archer.GetCardDataSO()->CardActiveLevel, 12) << "the stored active level";
    EXPECT_EQ(TextOf(archer, "Level"), "12");
    // Calculated with the same call the game offers, so this checks which level and base price the
    // card shows, not the formula.
    const int64_t price = s.unitStats->CalculateActivePrice(archer.GetCardDataSO()->UpgradePrice, 12);
    EXPECT_EQ(TextOf(archer, "Price/Text"), CorvalisExtensions::ToBigNumberString(price));
    EXPECT_EQ(FocusAlpha(archer), 0.0f);
    EXPECT_FALSE(s.b.h.log.Contains("is not supported")) << "the warrior card keeps its flag without an error";
}

TEST(Hand, ThePriceTextUsesTheShortBigNumberForm) {
    SpawnBattle::Options o;
    o.author = [](SpawnBattle&) { PrefsCenter::SetInfantryActiveLevel(60); };
    SpawnBattle s(o);
    const ActiveCard& warrior = *s.HandCard(1);
    const int64_t price = s.unitStats->CalculateActivePrice(warrior.GetCardDataSO()->UpgradePrice, 60);
    // Guards the check on the suffix below: a price under 1000 could be shown in full and would
    // have no letter to find.
    ASSERT_GE(price, 1000) << "a price big enough to be shortened";
    const std::string text = TextOf(warrior, "Price/Text");
    EXPECT_EQ(text, CorvalisExtensions::ToBigNumberString(price));
    // Any one of the three suffix letters will do, so the test survives a change of prices that
    // moves the amount into millions.
    EXPECT_NE(text.find_first_of("KMB"), std::string::npos) << text;
}

// The level-up effect of a placed unit's object.
const Corvalis::Scripts::Controllers::ParticleController& LevelUpOf(const ThinkingPlaceable& unit) {
    return *unit.gameObject()
                ->transform()
                .Find("LevelUpVFX")
                ->gameObject()
                ->Get<Corvalis::Scripts::Controllers::ParticleController>();
}

TEST(Hand, TheActiveUpgradeSpendsGoldRaisesTheLevelAndFlashesTheCard) {
    SpawnBattle s;
    ActiveCard& warrior = *s.HandCard(1);
    s.TapAt({0, 0, -8});  // a warrior of this card already on the field
    ASSERT_EQ(s.b.manager->playerUnits.size(), 1u);
    const ThinkingPlaceable& placed = *s.b.manager->playerUnits[0];
    // Remembered before the upgrade, since a unit already placed keeps the hit points it was
    // spawned with.
    const double hitPoints = placed.hitPoints;
    CardDataSO& record = *warrior.GetCardDataSO();
    const int64_t price = s.unitStats->CalculateActivePrice(record.UpgradePrice, 1);
    std::vector<const CardDataSO*> upgrades;
    warrior.OnUpgrade.AddListener(nullptr, [&](const CardDataSO* c) { upgrades.push_back(c); });

    // One gold short of the price. Adding 1 afterwards makes the gold equal to the price, which
    // must be enough and leave exactly 0.
    s.wallet->SetGold(price - 1);
    warrior.OnPointerClick({});
    EXPECT_EQ(record.CardActiveLevel, 1) << "not enough gold: nothing changes";
    EXPECT_EQ(s.wallet->Gold(), price - 1);
    EXPECT_EQ(FocusAlpha(warrior), 0.0f) << "and no flash";
    EXPECT_TRUE(upgrades.empty());
    // The refused click must not reach the units on the field either.
    EXPECT_FALSE(LevelUpOf(placed).IsPlayed());

    s.wallet->AddGold(1);
    warrior.OnPointerClick({});
    EXPECT_EQ(s.wallet->Gold(), 0);
    EXPECT_EQ(record.CardActiveLevel, 2);
    EXPECT_EQ(s.unitStats->GetActiveLevel(1), 2) << "saved";
    EXPECT_EQ(TextOf(warrior, "Level"), "2");
    // The card already asks for the next step, the price at level 2, not the one just paid.
    EXPECT_EQ(TextOf(warrior, "Price/Text"),
              CorvalisExtensions::ToBigNumberString(s.unitStats->CalculateActivePrice(record.UpgradePrice, 2)));
    ASSERT_EQ(upgrades.size(), 1u);
    EXPECT_TRUE(LevelUpOf(placed).IsPlayed()) << "the warriors on the field show the level-up";
    EXPECT_EQ(placed.hitPoints, hitPoints) << "and keep their stats";
    EXPECT_EQ(FocusAlpha(warrior), 1.0f);
    // Slightly longer than the flash, so the frame that ends it has run.
    s.b.h.world.StepSeconds(0.12);
    EXPECT_EQ(FocusAlpha(warrior), 0.0f) << "a flash of a tenth of a second";
}

TEST(Hand, ClickingALockedCardIsHeardButChangesNothing) {
    SpawnBattle s;
    ActiveCard& mage = *s.HandCard(3);
    // Plenty of gold, so it is the lock and not the price that keeps the level at 1.
    s.wallet->SetGold(1'000'000);
    int clicks = 0, id = 0;
    // A click raises two events, one without arguments and one carrying the CardID; a locked card
    // must raise both.
    mage.OnCardClick.AddListener(nullptr, [&] { ++clicks; });
    mage.OnCardClickInt.AddListener(nullptr, [&](int i) { id = i; });
    mage.OnPointerClick({});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(s.wallet->Gold(), 1'000'000);
    EXPECT_EQ(mage.GetCardDataSO()->CardActiveLevel, 1);
}

TEST(Hand, ASecondCooldownStartLeavesOneFillRunningFromFull) {
    SpawnBattle s;
    ActiveCard& warrior = *s.HandCard(1);
    Engine::Image& fill = *warrior.mainImageCooldown;
    // The fill runs evenly from 1 to 0 over the given seconds, so 2 of 4 seconds leave 0.5.
    warrior.StartCooldownTimer(4);
    s.b.h.world.StepSeconds(2);
    EXPECT_NEAR(fill.fillAmount, 0.5f, 0.02f);
    // Started while the first fill is half done. A first fill left running would reach 0.25 a
    // second later, where the new one stands at 0.75.
    warrior.StartCooldownTimer(4);
    EXPECT_EQ(fill.fillAmount, 1.0f);
    s.b.h.world.StepSeconds(1);
    EXPECT_NEAR(fill.fillAmount, 0.75f, 0.02f) << "only the second fill runs";
    // Together with the second before, 4.1 of 4 seconds have passed, so the fill must have stopped
    // at 0 and not gone below.
    s.b.h.world.StepSeconds(3.1);
    EXPECT_EQ(fill.fillAmount, 0.0f);
}

TEST(Hand, ACardUnlockedDuringTheBattleIsWiredTimedSavedAndPickable) {
    SpawnBattle s;
    ActiveCard& cavalry = *s.HandCard(4);
    ASSERT_FALSE(cavalry.IsUnlocked());
    // A locked card has no spawn routine; unlocking must add one in the middle of the battle.
    EXPECT_FALSE(s.spawn->HasSpawnRoutine(4));
    s.cards->UnlockCard(&cavalry);
    EXPECT_TRUE(cavalry.IsUnlocked());
    EXPECT_EQ(LockAlpha(cavalry), 0.0f);
    EXPECT_TRUE(PrefsCenter::CavalryUnlocked()) << "the unlock is saved";
    EXPECT_TRUE(s.spawn->HasSpawnRoutine(4));
    bool picked = false;
    // The pick is random, so it gets fifty tries. Even among four equally likely cards, missing
    // one fifty times running has a chance below one in a million.
    for (int i = 0; i < 50 && !picked; ++i) picked = s.cards->GetRandomActiveCard() == &cavalry;
    EXPECT_TRUE(picked);
    s.wallet->SetGold(1'000'000);
    // The same click that changes nothing on a locked card now buys level 2.
    cavalry.OnPointerClick({});
    EXPECT_EQ(cavalry.GetCardDataSO()->CardActiveLevel, 2) << "its click now buys levels";
}

TEST(Hand, UnlockingACardThatIsNotInTheHandIsReported) {
    SpawnBattle s;
    CardDataSO stranger;
    // The hand holds IDs 1 to 4, so 9 matches none of them.
    stranger.CardID = 9;
    Engine::SceneObject* o = s.b.h.world.CreateObject("Stranger");
    auto* card = o->AddComponent<ActiveCard>();
    card->CardDataSO = &stranger;
    s.cards->UnlockCard(card);
    EXPECT_TRUE(s.b.h.log.Contains("Card couldn't be found"));
}

}  // namespace
