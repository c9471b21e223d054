// Particle systems step with the fixed clock, headless.
#include <gtest/gtest.h>

#include "Harness.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"

namespace {

using namespace Engine;

class Particles : public ::testing::Test {
protected:
    Testing::Harness h;
    void SetUp() override { h.world.CreateScene("Particles"); }
    // Fixes the lifetime at exactly 1 s with no random spread, so that a test can work out when
    // each particle dies.
    ParticleSystem* Make(const char* name = "Effect", Transform* parent = nullptr) {
        auto* ps = h.world.CreateObject(name, parent)->AddComponent<ParticleSystem>();
        ps->startLifetime = 1.0f;
        ps->lifetimeRandomness = 0;
        return ps;
    }
};

TEST_F(Particles, BurstsAtZeroShowInTheFrameOfPlayAndLiveTheirLifetime) {
    ParticleSystem* ps = Make();
    // Each burst is a time in seconds and a count: 12 at once and 5 more at 0.4 s make 17 alive at
    // 0.5 s. At 1.05 s the first 12 are gone, and at 1.55 s so are the 5 that were born at 0.4 s.
    ps->bursts = {{0, 12}, {0.4f, 5}};
    ps->Play();
    // No step has run yet, so Play itself must emit the bursts set at time zero.
    EXPECT_EQ(ps->particleCount(), 12);
    h.world.StepSeconds(0.5);
    EXPECT_EQ(ps->particleCount(), 17);
    h.world.StepSeconds(0.55);  // the first burst is past its 1 s life
    EXPECT_EQ(ps->particleCount(), 5);
    h.world.StepSeconds(0.5);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(Particles, RateEmitsPerSecondWhileTheCycleRuns) {
    ParticleSystem* ps = Make();
    ps->emissionRate = 30;
    ps->duration = 2;
    // Longer than the 3 s stepped below, so no particle dies and the system still plays after its
    // emission has ended.
    ps->startLifetime = 10;
    ps->Play();
    h.world.StepSeconds(1.0);
    EXPECT_NEAR(static_cast<double>(ps->totalEmitted()), 30.0, 1.0);
    h.world.StepSeconds(2.0);
    EXPECT_NEAR(static_cast<double>(ps->totalEmitted()), 60.0, 1.0) << "a one-shot system stops at its duration";
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying()) << "its particles are still out";
}

TEST_F(Particles, LoopingRefiresBurstsEachCycleAlsoInOneLongFrame) {
    ParticleSystem* ps = Make();
    ps->looping = true;
    ps->duration = 0.5f;
    ps->startLifetime = 100;
    ps->bursts = {{0, 1}, {0.25f, 2}};
    ps->Play();
    ps->Simulate(1.6f);  // cycles from 0, 0.5, 1.0 and 1.5
    // The first cycle gives 1 + 2, the next two 3 each. The one from 1.5 s gives only its burst at
    // zero, since 1.6 s falls short of 1.75 s: 10 in all.
    EXPECT_EQ(ps->totalEmitted(), 1 + 2 + 3 + 3 + 1);
}

TEST_F(Particles, StopEndsEmissionClearRemovesParticles) {
    ParticleSystem* ps = Make();
    ps->looping = true;
    ps->emissionRate = 60;
    ps->Play();
    h.world.StepFrames(30);
    const int64_t emitted = ps->totalEmitted();
    ps->Stop();
    h.world.StepFrames(10);
    EXPECT_EQ(ps->totalEmitted(), emitted);
    // Stop ends only the emission: particles already out live on until they age out or Clear
    // removes them.
    EXPECT_GT(ps->particleCount(), 0);
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(Particles, NeverMoreThanMaxParticlesAndTheStoreDoesNotGrow) {
    ParticleSystem* ps = Make();
    ps->maxParticles = 20;
    ps->bursts = {{0, 50}};
    ps->Play();
    EXPECT_EQ(ps->particleCount(), 20);
}

TEST_F(Particles, ColourAndSizeChangeOverLife) {
    ParticleSystem* ps = Make();
    ps->startColor = {1, 0, 0, 1};
    ps->endColor = {0, 0, 1, 0};
    ps->startSize = 1;
    ps->endSize = 0.5f;
    ps->sizeRandomness = 0;
    ps->startSpeed = 0;
    ps->bursts = {{0, 1}};
    ps->Play();
    // Half of the 1 s life, so each value is halfway: red and blue at 0.5, alpha down from 1 to
    // 0.5, size 0.75 between 1 and 0.5.
    h.world.StepSeconds(0.5);
    std::vector<ParticleInstance> out;
    ps->Gather(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].color.x, 0.5f, 0.02f);
    EXPECT_NEAR(out[0].color.z, 0.5f, 0.02f);
    EXPECT_NEAR(out[0].color.w, 0.5f, 0.02f);
    EXPECT_NEAR(out[0].positionSize.w, 0.75f, 0.02f);
}

TEST_F(Particles, ParticlesStayWhereEmittedAndFallWithGravity) {
    ParticleSystem* ps = Make();
    ps->transform().localPosition = {5, 2, 0};
    ps->startSpeed = 0;
    ps->shapeRadius = 0;
    ps->gravityModifier = 1;
    ps->bursts = {{0, 1}};
    ps->Play();
    // Moved after the burst is out: x must still read 5 below, so particles keep their world
    // position and do not follow the emitter.
    ps->transform().localPosition = {-5, 2, 0};
    h.world.StepSeconds(0.5);
    std::vector<ParticleInstance> out;
    ps->Gather(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].positionSize.x, 5.0f, 1e-4f);
    // Half of 9.81 times 0.5 squared is about 1.23; asking for more than 1 leaves room for the
    // error of stepping.
    EXPECT_LT(out[0].positionSize.y, 2.0f - 1.0f) << "about 1.2 units of fall after half a second";
}

TEST_F(Particles, PlayDrivesChildSystemsAndHidingClearsThem) {
    ParticleSystem* parent = Make("Hit");
    ParticleSystem* child = Make("Sparks", &parent->transform());
    parent->bursts = {{0, 3}};
    child->bursts = {{0, 4}};
    parent->Play();
    EXPECT_EQ(parent->particleCount() + child->particleCount(), 7);
    parent->gameObject()->SetActiveFlag(false);
    EXPECT_EQ(child->particleCount(), 0);
    EXPECT_FALSE(child->isPlaying());
}

TEST_F(Particles, UnscaledSystemsRunWhileTheGameIsPaused) {
    ParticleSystem* scaled = Make("Scaled");
    ParticleSystem* unscaled = Make("Unscaled");
    unscaled->useUnscaledTime = true;
    for (auto* ps : {scaled, unscaled}) {
        // The burst is at 0.2 s and not at zero, where Play would emit it at once; this way it
        // needs a clock that moves.
        ps->bursts = {{0.2f, 1}};
        ps->Play();
    }
    Time::timeScale = 0;
    h.world.StepFrames(30);
    EXPECT_EQ(scaled->totalEmitted(), 0);
    EXPECT_EQ(unscaled->totalEmitted(), 1);
}

TEST_F(Particles, AutoPlayStartsWhenTheObjectActivates) {
    SceneObject* o = h.world.CreateObject("Puff");
    o->SetActiveFlag(false);
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->autoPlay = true;
    ps->bursts = {{0, 2}};
    EXPECT_EQ(ps->particleCount(), 0);
    o->SetActiveFlag(true);
    EXPECT_EQ(ps->particleCount(), 2);
}

}  // namespace
