// Castles, gates and obstacles as the match manager sets them up.
#include <gtest/gtest.h>

#include "BattleFixture.h"
#include "engine/core/Random.h"
#include "engine/tween/Tween.h"

namespace {

using namespace Testing;
using Corvalis::Scripts::Utils::PrefsCenter;

// Whether two rotations are the same turn (either sign of the quaternion).
bool SameRotation(const Engine::Quaternion& a, const Engine::Quaternion& b) { return std::abs(glm::dot(a, b)) > 0.9999f; }

TEST(Castles, TheOpponentsCastleIsFortifiedUntilTheWaveReachesTheLimit) {
    struct Case {
        const char* story;
        bool tutorialPassed;
        int storedMaxWave;
        double opponentHitPoints;
        int maxWavesAfter;
    };
    const Case cases[] = {
        {"before the tutorial: the data's hit points, limit 3", false, 5, 500, 3},
        {"after it, wave 1 of 5: a million", true, 5, Building::kFortifiedHitPoints, 5},
        {"after it, wave 1 of 1: real hit points, and the limit rises", true, 1, 500, 6},
    };
    for (const Case& c : cases) {
        BattleOptions options;
        options.tutorialPassed = c.tutorialPassed;
        options.storedMaxWave = c.storedMaxWave;
        Battle b(options);
        EXPECT_DOUBLE_EQ(b.opponentsCastle->hitPoints, c.opponentHitPoints) << c.story;
        EXPECT_DOUBLE_EQ(b.playersCastle->hitPoints, 500) << c.story << ": the player's castle always has the data's";
        EXPECT_EQ(b.manager->MaxWaves(), c.maxWavesAfter) << c.story;
        EXPECT_EQ(b.opponentsCastle->GetPlaceableType(), PlaceableType::Castle);
        EXPECT_EQ(b.opponentsCastle->state, States::Dragged) << "a building first seeks after a re-target";
    }
}

TEST(Castles, ACastleSetUpForWaveTwoOfFiveIsFortifiedAgainWithFullHitPoints) {
    BattleOptions options;
    options.tutorialPassed = true;
    Battle b(options);
    b.opponentsCastle->hitPoints = 3;
    b.manager->OnWinnerCheck(Faction::Player);
    b.manager->WaveComplete();
    b.manager->NextWave();
    EXPECT_EQ(b.manager->GetCurrentWave(), 2);
    EXPECT_DOUBLE_EQ(b.opponentsCastle->hitPoints, Building::kFortifiedHitPoints);
    EXPECT_TRUE(b.opponentsCastle->IsRegistered());
    EXPECT_EQ(b.manager->allThinkingPlaceables.size(), 2u) << "both castles, once each";
}

// Mend: several opponent buildings set up in one wave raise the limit once.
TEST(Castles, AWaveSetUpWithTheCastleAndAGateRaisesTheLimitByOneIncrement) {
    BattleOptions options;
    options.tutorialPassed = true;
    Battle b(options);
    for (int i = 0; i < 7; ++i) b.manager->OnWinnerCheck(Faction::Player);  // wave 8
    b.manager->SetMaxWaves(2);  // lowered during the match, as the debug panel may
    b.manager->WaveComplete();
    b.manager->NextWave();
    EXPECT_EQ(b.manager->MaxWaves(), 7);
    EXPECT_DOUBLE_EQ(b.opponentsCastle->hitPoints, 500);

    b.manager->UseCard(b.gateCard, {0, 0, 10}, Faction::Opponent, DeckType::None);
    EXPECT_EQ(b.manager->MaxWaves(), 7) << "not 12";
    EXPECT_EQ(PrefsCenter::MaxWave(), 7);
    auto* gate = dynamic_cast<Gates*>(b.manager->allThinkingPlaceables.back().Get());
    ASSERT_TRUE(gate);
    EXPECT_DOUBLE_EQ(gate->hitPoints, 30) << "it stands in the limit's wave as the castle does";
}

class GateFixture : public ::testing::Test {
protected:
    GateFixture() {
        Engine::Random::Seed(7);
        b.manager->UseCard(b.gateCard, {0, 0, 8}, Faction::Opponent, DeckType::None);
        gate = dynamic_cast<Gates*>(b.manager->allThinkingPlaceables.back().Get());
    }
    Engine::Quaternion Left() const { return gate->LeftDoor()->transform().localRotation; }
    Engine::Quaternion Right() const { return gate->RightDoor()->transform().localRotation; }
    Battle b;
    Gates* gate = nullptr;
};

TEST_F(GateFixture, EveryHitShakesBothDoorsAndTheShakesBlendBackToRest) {
    ASSERT_TRUE(gate);
    for (int i = 0; i < 3; ++i) gate->SufferDamage(1);
    EXPECT_EQ(Engine::Tween::CountOf(gate->LeftDoor().Get()), 3) << "three hits, three shakes";
    EXPECT_EQ(Engine::Tween::CountOf(gate->RightDoor().Get()), 3);
    b.h.world.StepFrames(6);
    EXPECT_FALSE(SameRotation(Left(), Engine::Quaternion(1, 0, 0, 0))) << "the door twists while shaking";
    b.h.world.StepSeconds(0.5);
    EXPECT_TRUE(SameRotation(Left(), Engine::Quaternion(1, 0, 0, 0)));
    EXPECT_TRUE(SameRotation(Right(), Engine::Quaternion(1, 0, 0, 0)));
}

TEST_F(GateFixture, TheFallingHitShakesAndOpensBothDoorsByEightyDegrees) {
    ASSERT_TRUE(gate);
    for (bool inverse : {false, true}) {
        if (inverse) {
            b.manager->UseCard(b.gateCard, {6, 0, 8}, Faction::Opponent, DeckType::None);
            gate = dynamic_cast<Gates*>(b.manager->allThinkingPlaceables.back().Get());
            gate->SetInverseRotation(true);
        }
        const double left = gate->SufferDamage(40);
        EXPECT_DOUBLE_EQ(left, -10);
        EXPECT_EQ(gate->state, States::Dead);
        EXPECT_FALSE(gate->IsRegistered());
        EXPECT_GE(Engine::Tween::CountOf(gate->LeftDoor().Get()), 2) << "a shake and the opening";
        b.h.world.StepSeconds(0.5);
        const float sign = inverse ? -1.0f : 1.0f;
        EXPECT_TRUE(SameRotation(Left(), Engine::EulerDegrees({0, -80 * sign, 0}))) << "inverse " << inverse;
        EXPECT_TRUE(SameRotation(Right(), Engine::EulerDegrees({0, 80 * sign, 0}))) << "inverse " << inverse;
        gate->SufferDamage(5);  // a hit on a fallen gate still shakes it
        EXPECT_EQ(Engine::Tween::CountOf(gate->LeftDoor().Get()), 1);
    }
}

TEST_F(GateFixture, AFallenGateSinksByOneUnitAndIsDestroyedAfterTheTwoDelays) {
    ASSERT_TRUE(gate);
    Engine::Ref<Gates> ref(gate);
    const float y0 = gate->transform().position().y;
    gate->SufferDamage(100);
    const double sink = b.settings->DisposeSinkTime(), destroy = b.settings->DisposeDestroyTime();
    b.h.world.StepSeconds(sink - 0.05);
    EXPECT_FLOAT_EQ(gate->transform().position().y, y0) << "it waits before sinking";
    b.h.world.StepSeconds(destroy - 0.05);
    ASSERT_TRUE(ref);
    EXPECT_NEAR(gate->transform().position().y, y0 - 1, 1e-4f);
    b.h.world.StepSeconds(0.2);
    EXPECT_FALSE(ref);
}

TEST_F(GateFixture, AGateKillsItsDoorTweensWhenDestroyed) {
    ASSERT_TRUE(gate);
    Engine::GameObject* left = gate->LeftDoor().Get();
    for (int i = 0; i < 3; ++i) gate->SufferDamage(1);  // three shakes blending
    b.h.world.StepFrames(3);
    b.h.world.Destroy(gate);  // the component alone: the doors stay
    b.h.world.Step();
    EXPECT_EQ(Engine::Tween::CountOf(left), 0);
    const Engine::Quaternion frozen = left->transform().localRotation;
    b.h.world.StepFrames(5);
    EXPECT_TRUE(SameRotation(left->transform().localRotation, frozen));
}

TEST(Obstacles, AnObstacleExpiresAfterItsLifetimeAndTheSurfaceIsRebuiltThatFrame) {
    Battle b;
    const int builtBefore = b.nav->buildCount();
    const Engine::Vector3 at{5, 0, 0};
    b.manager->UseCard(b.obstacleCard, at, Faction::Player, DeckType::Active);
    EXPECT_EQ(b.nav->buildCount(), builtBefore + 1) << "rebuilt at once when placed";
    EXPECT_FALSE(b.nav->IsWalkable(at)) << "it carves the surface";
    EXPECT_TRUE(b.manager->allThinkingPlaceables.size() == 2u) << "obstacles are never registered";

    Engine::GameObject* obstacle = b.h.world.Find("Obstacle(Clone)");
    ASSERT_TRUE(obstacle);
    Engine::Ref<Engine::GameObject> ref(obstacle);
    const double placedAt = Engine::Time::time();
    ASSERT_TRUE(b.StepUntil([&] { return !ref; }, 6));
    EXPECT_NEAR(Engine::Time::time() - placedAt, 5.0, 1.0 / 60 + 1e-6);
    EXPECT_EQ(b.nav->buildCount(), builtBefore + 2) << "and again at the end of the frame it went";
    EXPECT_TRUE(b.nav->IsWalkable(at));
}

}  // namespace
