// Gates: their doors, their fall and what it leaves on the walkable surface.
#include <gtest/gtest.h>

#include "BattleFixture.h"
#include "engine/core/Random.h"
#include "engine/tween/Tween.h"

namespace {

using namespace Testing;

// Whether two rotations are the same turn (either sign of the quaternion).
bool SameRotation(const Engine::Quaternion& a, const Engine::Quaternion& b) { return std::abs(glm::dot(a, b)) > 0.9999f; }

// Every test starts with one opponent gate standing at z 8 in a battle of its own. Since gate may
// be null, each test asserts it before use.
class GateFixture : public ::testing::Test {
protected:
    GateFixture() {
        // A fixed seed makes whatever is drawn from Engine::Random repeat from run to run.
        Engine::Random::Seed(7);
        b.manager->UseCard(b.gateCard, {0, 0, 8}, Faction::Opponent, DeckType::None);
        // The new gate is the last placeable registered, so it is taken from the back of the list.
        gate = dynamic_cast<Gates*>(b.manager->allThinkingPlaceables.back().Get());
    }
    // Both helpers go through the gate member, so they follow along when a test points it at
    // another gate.
    Engine::Quaternion Left() const { return gate->LeftDoor()->transform().localRotation; }
    Engine::Quaternion Right() const { return gate->RightDoor()->transform().localRotation; }
    Battle b;
    Gates* gate = nullptr;
};

TEST_F(GateFixture, EveryHitShakesBothDoorsAndTheShakesBlendBackToRest) {
    ASSERT_TRUE(gate);
    // Three points of damage leave a gate of 30 standing, so the tweens counted below are shakes
    // only, with no opening among them.
    for (int i = 0; i < 3; ++i) gate->SufferDamage(1);
    EXPECT_EQ(Engine::Tween::CountOf(gate->LeftDoor().Get()), 3) << "three hits, three shakes";
    EXPECT_EQ(Engine::Tween::CountOf(gate->RightDoor().Get()), 3);
    // Six frames are about a tenth of a second, early enough to catch the doors in mid-shake; half
    // a second more lets all three shakes run out.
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
            // The first gate has fallen by now, so the second pass needs a fresh one, placed to
            // the side and inverted before it is hit.
            b.manager->UseCard(b.gateCard, {6, 0, 8}, Faction::Opponent, DeckType::None);
            gate = dynamic_cast<Gates*>(b.manager->allThinkingPlaceables.back().Get());
            gate->SetInverseRotation(true);
        }
        // The gate has 30 hit points, so a hit of 40 leaves -10: the value goes below zero and is
        // returned as it is.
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
        // The half second above has let the earlier shake and the opening finish, so the one tween
        // left is the shake of this last hit.
        EXPECT_EQ(Engine::Tween::CountOf(gate->LeftDoor().Get()), 1);
    }
}

TEST_F(GateFixture, AFallenGateSinksByOneUnitAndIsDestroyedAfterTheTwoDelays) {
    ASSERT_TRUE(gate);
    // The reference turns empty once the gate is destroyed, whereas the raw pointer would dangle.
    // That is why it is asserted before the position is read again.
    Engine::Ref<Gates> ref(gate);
    const float y0 = gate->transform().position().y;
    gate->SufferDamage(100);
    const double sink = b.settings->DisposeSinkTime(), destroy = b.settings->DisposeDestroyTime();
    b.h.world.StepSeconds(sink - 0.05);
    EXPECT_FLOAT_EQ(gate->transform().position().y, y0) << "it waits before sinking";
    // The delays run one after the other, so this point is 0.1 s before their sum: the gate has
    // sunk by its full unit but still exists. The last 0.2 s carry it past the end.
    b.h.world.StepSeconds(destroy - 0.05);
    ASSERT_TRUE(ref);
    EXPECT_NEAR(gate->transform().position().y, y0 - 1, 1e-4f);
    b.h.world.StepSeconds(0.2);
    EXPECT_FALSE(ref);
}

TEST_F(GateFixture, AFallenGateStopsBlockingTheWayAtOnceAndAfterItIsCleared) {
    ASSERT_TRUE(gate);
    Engine::Ref<Gates> ref(gate);
    // The position is copied now because the gate no longer exists when the last check needs it.
    const Engine::Vector3 at = gate->transform().position();
    ASSERT_FALSE(b.nav->IsWalkable(at)) << "a standing gate carves the surface";
    gate->SufferDamage(100);
    b.h.world.Step();
    EXPECT_TRUE(b.nav->IsWalkable(at)) << "rebuilt at the end of its death frame without it";
    b.h.world.StepSeconds(b.settings->DisposeSinkTime() + b.settings->DisposeDestroyTime() + 0.2);
    ASSERT_FALSE(ref) << "cleared away";
    EXPECT_TRUE(b.nav->IsWalkable(at));
}

TEST_F(GateFixture, AGateKillsItsDoorTweensWhenDestroyed) {
    ASSERT_TRUE(gate);
    // The door is a separate object that outlives the gate component, so its pointer is fetched
    // beforehand and stays usable.
    Engine::SceneObject* left = gate->LeftDoor().Get();
    for (int i = 0; i < 3; ++i) gate->SufferDamage(1);  // three shakes blending
    b.h.world.StepFrames(3);
    b.h.world.Destroy(gate);  // the component alone: the doors stay
    b.h.world.Step();
    EXPECT_EQ(Engine::Tween::CountOf(left), 0);
    // Three frames in, the shakes were still running. A tween that survived the gate would go on
    // turning the door over the next five frames, so an unchanged rotation shows that it stopped.
    const Engine::Quaternion frozen = left->transform().localRotation;
    b.h.world.StepFrames(5);
    EXPECT_TRUE(SameRotation(left->transform().localRotation, frozen));
}

}  // namespace
