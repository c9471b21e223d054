// The real engine systems, installed as the game installs them, run in the
// frame's written steps, one system to a step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/assets/AssetLoaderSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/InputSystem.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Systems.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/timeline/TimelineSystem.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UISystem.h"

namespace {

using namespace Engine;

// One line of the expected frame. Systems are compared by address and in order, so a system that
// is missing, doubled or in the wrong step makes the row differ.
struct Row {
    FrameStep step;
    std::vector<const System*> systems;  // empty: the world's own work alone
};

// Builds the table from the systems the world already has. FindSystem is used because it can
// return null and so show a gap; GetSystem would make the missing system and hide it.
std::vector<Row> ExpectedFrame(World& w) {
    const System* input = w.FindSystem<InputSystem>();
    const System* physics = w.FindSystem<PhysicsWorld>();
    const System* ui = w.FindSystem<UISystem>();
    const System* assets = w.FindSystem<AssetLoaderSystem>();
    const System* animation = w.FindSystem<AnimationSystem>();
    const System* navigation = w.FindSystem<NavigationSystem>();
    const System* timelines = w.FindSystem<TimelineSystem>();
    const System* tweens = w.FindSystem<TweenSystem>();
    const System* particles = w.FindSystem<ParticleSimulation>();
    const System* audio = w.FindSystem<AudioSystem>();
    const System* render = w.FindSystem<RenderSystem>();
    for (const System* s : {input, physics, ui, assets, animation, navigation, timelines, tweens, particles, audio, render})
        EXPECT_NE(s, nullptr) << "InstallSystems leaves a system out";
    // Nineteen steps for eleven systems: seven rows are empty, and the UI system stands in two,
    // routing the pointer before Start and Update and laying out after Destroy and LoadScenes,
    // just ahead of Render. A new step or system needs its row here, at its place.
    return {{FrameStep::PollInput, {input}},   {FrameStep::SyncColliders, {physics}}, {FrameStep::RoutePointer, {ui}},
            {FrameStep::Start, {}},            {FrameStep::Update, {}},               {FrameStep::DeliverAssets, {assets}},
            {FrameStep::Routines, {}},         {FrameStep::Animate, {animation}},     {FrameStep::MoveAgents, {navigation}},
            {FrameStep::Timelines, {timelines}}, {FrameStep::AfterUpdate, {}},         {FrameStep::Tweens, {tweens}},
            {FrameStep::Particles, {particles}}, {FrameStep::MixAudio, {audio}},      {FrameStep::Destroy, {}},
            {FrameStep::LoadScenes, {}},       {FrameStep::LayOutUI, {ui}},           {FrameStep::Render, {render}},
            {FrameStep::EndOfFrame, {}}};
}

void ExpectFrame(World& w) {
    const std::vector<Row> expected = ExpectedFrame(w);
    const std::vector<World::StepRunners> actual = w.FrameOrder();
    // Ends this helper if the lengths differ, since the loop below indexes both lists by the same
    // i.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].step, expected[i].step) << "row " << i;
        EXPECT_EQ(actual[i].systems, expected[i].systems) << StepName(expected[i].step);
    }
}

TEST(EngineSystems, InstalledTogetherTheyRunInTheFramesWrittenSteps) {
    Testing::Harness h;  // installs them through InstallSystems, as the executable does
    ExpectFrame(h.world);
    // Were a system registered twice, its row would hold two runners, and the vectors would no
    // longer match.
    InstallSystems(h.world);  // a second call adds nothing
    ExpectFrame(h.world);
}

TEST(EngineSystems, TheOrderIsTheTablesWhateverOrderTheyAreMadeIn) {
    // Made lazily, backwards: agents must still move after the animators, the renderer draw after the UI.
    World world;
    // No harness here, so nothing has been installed: each GetSystem call makes its system, from
    // the end of the table to the start. The frame has to sort them by step, not by creation.
    world.GetSystem<RenderSystem>();
    world.GetSystem<AudioSystem>();
    world.GetSystem<ParticleSimulation>();
    world.GetSystem<TweenSystem>();
    world.GetSystem<TimelineSystem>();
    world.GetSystem<NavigationSystem>();
    world.GetSystem<AnimationSystem>();
    world.GetSystem<AssetLoaderSystem>();
    world.GetSystem<UISystem>();
    world.GetSystem<PhysicsWorld>();
    world.GetSystem<InputSystem>();
    ExpectFrame(world);
}

}  // namespace
