// The player's mana: refill, spending and the bar.
#include <gtest/gtest.h>

#include "SpawnFixture.h"
#include "engine/ui/Slider.h"

namespace {

using namespace Testing;

// A mana bar the manager fills, on the spawning managers' object.
Engine::Slider* AddBar(SpawnBattle& s) {
    Engine::SceneObject* o = s.b.h.world.CreateObject("ManaBar");
    o->AddComponent<Engine::UIRect>();
    auto* bar = o->AddComponent<Engine::Slider>();
    // The slider is wired to the manager after the battle has been built, so the bar has to be
    // filled by frames that run from here on.
    ManaManagerAuthoring::SetSlider(*s.mana, bar);
    return bar;
}

// Spawning is off, so these tests move the mana only through the refill and through direct calls
// on the manager.
SpawnBattle::Options ManaOnly() {
    SpawnBattle::Options o;
    o.spawning = false;
    return o;
}

TEST(Mana, RefillsFromOneToTheCapInFourSecondsAndShowsItOnTheBar) {
    SpawnBattle s(ManaOnly());
    Engine::Slider* bar = AddBar(s);
    // The battle's two set-up frames have passed since the mana manager was made.
    EXPECT_NEAR(s.mana->CurrentManaAmount(), 1.0f + 2.0f / 60, 1e-5f) << "every battle starts with one mana";
    // This is the third frame since the manager was made: 1 + 3/60 = 1.05 mana, so the bar stands
    // at 1.05 / 5 = 0.21.
    s.b.h.world.StepFrames(1);
    EXPECT_NEAR(bar->value(), (1.0f + 3.0f / 60) / 5, 1e-5f) << "the bar shows current / cap";
    // 237 frames have now passed, which gives 1 + 237/60 = 4.95, still under the cap.
    s.b.h.world.StepFrames(234);
    EXPECT_LT(s.mana->CurrentManaAmount(), 5.0f);
    // 241 frames would give about 5.02, so the exact 5 below comes from clamping and not from
    // rounding.
    s.b.h.world.StepFrames(4);
    EXPECT_EQ(s.mana->CurrentManaAmount(), 5.0f);
    EXPECT_EQ(bar->value(), 1.0f);
    s.b.h.world.StepSeconds(3);
    EXPECT_EQ(s.mana->CurrentManaAmount(), 5.0f) << "never above the cap";
}

TEST(Mana, EachSpendTakesExactlyOneNeverGoesBelowZeroAndIsAnnounced) {
    SpawnBattle::Options o = ManaOnly();
    // With no refill the amounts below depend on the spends alone.
    o.manaFillSpeed = 0;
    SpawnBattle s(o);
    Engine::Slider* bar = AddBar(s);
    int announced = 0;
    s.mana->OnManaChanged.AddListener(nullptr, [&] { ++announced; });
    // The half is deliberate: 2.5 goes to 1.5, then 0.5, and the third spend has less than one
    // left to take.
    ManaManagerAuthoring::SetCurrent(*s.mana, 2.5f);
    s.mana->ReduceManaAmount();
    EXPECT_FLOAT_EQ(s.mana->CurrentManaAmount(), 1.5f);
    EXPECT_FLOAT_EQ(bar->value(), 1.5f / 5);
    s.mana->ReduceManaAmount();
    s.mana->ReduceManaAmount();
    EXPECT_EQ(s.mana->CurrentManaAmount(), 0.0f) << "0.5 - 1 stops at 0";
    EXPECT_EQ(bar->value(), 0.0f);
    EXPECT_EQ(announced, 3);
    s.b.h.world.StepFrames(10);
    EXPECT_EQ(announced, 3) << "the refill raises nothing";
}

// The minimum decides whether a tap is taken, never what it costs.
TEST(Mana, ATapCostsOneWhateverTheMinimumToTap) {
    for (const float minimum : {0.0f, 0.5f, 1.0f, 2.0f, 3.5f}) {
        SCOPED_TRACE(minimum);
        SpawnBattle::Options o = ManaOnly();
        o.manaFillSpeed = 0;
        SpawnBattle s(o);
        // If the minimum were what a tap costs, 3.5 would leave 1.0 here; with a fixed cost of
        // one, all five minimums leave 4.5 - 1 = 3.5.
        ManaManagerAuthoring::SetMin(*s.mana, minimum);
        ManaManagerAuthoring::SetCurrent(*s.mana, 4.5f);
        s.mana->ReduceManaAmount();
        EXPECT_FLOAT_EQ(s.mana->CurrentManaAmount(), 3.5f);
    }
}

TEST(Mana, AFullBarPlacesFiveThenEachMoreNeedsASecond) {
    SpawnBattle s(ManaOnly());
    // Five seconds is more than the four the refill needs, so the spends start from exactly 5.
    s.b.h.world.StepSeconds(5);
    // No frame runs between the spends, so nothing is refilled: the checks see 5, 4, 3, 2 and 1,
    // the last just meeting the minimum of 1.
    for (int i = 0; i < 5; ++i) {
        ASSERT_GE(s.mana->CurrentManaAmount(), s.mana->MinManaAmount()) << "spend " << i;
        s.mana->ReduceManaAmount();
    }
    EXPECT_LT(s.mana->CurrentManaAmount(), s.mana->MinManaAmount());
    // One frame more than a second, so that rounding in the sum of 60 small steps can't leave the
    // mana just under 1.
    s.b.h.world.StepFrames(61);
    EXPECT_GE(s.mana->CurrentManaAmount(), s.mana->MinManaAmount());
}

TEST(Mana, ImpossibleAuthoredValuesAreReportedAndTheirDefaultsUsed) {
    SpawnBattle::Options o;
    o.spawning = false;
    o.author = [](SpawnBattle& s) {
        ManaManagerAuthoring::SetMax(*s.mana, 0);
        ManaManagerAuthoring::SetMin(*s.mana, -1);
    };
    SpawnBattle s(o);
    EXPECT_TRUE(s.b.h.log.Contains("SpawnManagers: ManaManager: field \"_maxManaAmount\": must be greater than 0"));
    EXPECT_TRUE(s.b.h.log.Contains("field \"_minManaAmount\": must be 0 or more"));
    EXPECT_EQ(s.mana->MaxManaAmount(), 5.0f);
    EXPECT_EQ(s.mana->MinManaAmount(), 1.0f);
    // The bad values don't disturb the start: one mana plus two frames of refill, as in a battle
    // with valid values.
    EXPECT_NEAR(s.mana->CurrentManaAmount(), 1.0f + 2.0f / 60, 1e-5f);
}

}  // namespace
