// A projectile's flight: fixed time whatever the distance, bending towards a
// moving target, flying on to the last aim point when the target vanishes.
#include <gtest/gtest.h>

#include "Harness.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/placeables/Projectile.h"
#include "game/placeables/ThinkingPlaceable.h"

namespace {

using Corvalis::Scripts::Projectile;
using Corvalis::Scripts::Placeables::ThinkingPlaceable;

// It adds nothing of its own; the tests only need a thinking placeable that stands somewhere and
// can be destroyed.
class Target final : public Engine::Behaviour<Target, ThinkingPlaceable> {};

class Flight : public ::testing::Test {
protected:
    Flight() {
        h.world.CreateScene("Test");
        // A step of 0.1 s keeps the numbers easy to follow: at speed 3 each frame adds 0.3 to the
        // progress.
        Engine::Time::fixedStep = 0.1f;
    }
    // The step is a static that outlives the test, so it goes back to 1/60 s for whatever runs
    // next.
    ~Flight() override { Engine::Time::fixedStep = 1.0f / 60.0f; }
    Target* MakeTarget(Engine::Vector3 at) {
        Engine::SceneObject* o = h.world.CreateObject("Target");
        o->transform().localPosition = at;
        return o->AddComponent<Target>();
    }
    Projectile* Fire(Engine::Vector3 from, Target* at, float speed = 3) {
        Engine::SceneObject* o = h.world.CreateObject("Shot");
        // The object stays inactive while the component is added and filled in, so position, speed
        // and target are all in place when it is switched on and records its start point.
        o->SetActiveFlag(false);
        o->transform().localPosition = from;
        auto* p = o->AddComponent<Projectile>();
        p->speed = speed;
        p->target = at;
        o->SetActiveFlag(true);  // creation: the start point is where it stands
        return p;
    }
    Testing::Harness h;
};

TEST_F(Flight, ProgressGrowsByFrameTimeTimesSpeedAndArrivesAtTheAimPoint) {
    Target* t = MakeTarget({0, 0, 10});
    Projectile* p = Fire({0, 1, 0}, t);
    const float expected[] = {0.3f, 0.6f, 0.9f, 1.2f};
    for (float e : expected) {
        // The step comes first because Move takes its progress from the time of the current frame.
        h.world.Step();
        EXPECT_NEAR(p->Move(), e, 1e-5f);
    }
    // The progress ended at 1.2, past the full way, and the shot still sits exactly on the aim
    // point instead of beyond it.
    const Engine::Vector3 at = p->transform().position();
    EXPECT_NEAR(glm::distance(at, Engine::Vector3(0, 1.2f, 10)), 0, 1e-5f) << "the target's position + (0, 1.2, 0)";
}

TEST_F(Flight, ANearAndAFarTargetAreReachedInTheSameTime) {
    for (float distance : {2.0f, 20.0f}) {
        Projectile* p = Fire({0, 0, 0}, MakeTarget({0, 0, distance}), 2);
        int frames = 0;
        while (true) {
            h.world.Step();
            ++frames;
            if (p->Move() >= 1) break;
        }
        // At speed 2 each 0.1 s frame adds 0.2, so the progress reaches 1 on the fifth frame
        // whatever the distance.
        EXPECT_EQ(frames, 5) << "at " << distance << " units: 1 / speed seconds";
    }
}

TEST_F(Flight, AShotFollowsATargetThatWalksSideways) {
    Target* t = MakeTarget({0, 0, 10});
    Projectile* p = Fire({0, 1, 0}, t);
    for (int i = 0; i < 4; ++i) {
        h.world.Step();
        // The target moves before each Move, so the last one sees its final place, one unit to the
        // side after four steps.
        t->transform().localPosition.x += 0.25f;
        p->Move();
    }
    const Engine::Vector3 expected = t->transform().position() + Engine::Vector3(0, 1.2f, 0);
    EXPECT_NEAR(glm::distance(p->transform().position(), expected), 0, 1e-5f);
}

TEST_F(Flight, AVanishedTargetLeavesTheShotFlyingToTheLastAimPointItSaw) {
    Target* t = MakeTarget({4, 0, 8});
    Projectile* p = Fire({0, 0, 0}, t);
    h.world.Step();
    // This single move is what lets the shot see the aim point (4, 1.2, 8), which it has to
    // remember after the target is gone.
    p->Move();
    h.world.Destroy(t->gameObject());
    h.world.Step();
    while (p->Move() < 1) h.world.Step();
    EXPECT_NEAR(glm::distance(p->transform().position(), Engine::Vector3(4, 1.2f, 8)), 0, 1e-5f);

    // Gone before the first step: it has seen no aim point and flies to the origin.
    Projectile* q = Fire({3, 3, 3}, MakeTarget({0, 0, 5}));
    h.world.Destroy(q->target->gameObject());
    h.world.Step();
    while (q->Move() < 1) h.world.Step();
    // It ends at the origin rather than at its start (3, 3, 3), so a shot without an aim point
    // still flies its full course and finishes.
    EXPECT_NEAR(glm::length(q->transform().position()), 0, 1e-5f);
}

}  // namespace
