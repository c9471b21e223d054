/*
 * Steps a world one frame at a time and compares the log of what ran with the order a frame must
 * keep. Systems, component hooks and routines append to one shared list, so their interleaving
 * reads as a single sequence. Each test builds its scene, empties the list and only then steps,
 * which keeps set-up out of the comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Harness.h"

using namespace Engine;

namespace {

std::vector<std::string> g_order;

// Marks every step it is called in.
class StepRecorder : public System {
public:
    // Takes the steps from kFrameSteps itself, so a step added to that table is recorded without a
    // change here.
    [[nodiscard]] std::vector<FrameStep> Steps() const override {
        std::vector<FrameStep> all;
        for (const FrameStepInfo& s : kFrameSteps) all.push_back(s.step);
        return all;
    }
    void Run(FrameStep s) override { g_order.push_back(std::string("step:") + StepName(s)); }
};

struct Actor : Behaviour<Actor> {
    bool destroyOther = false;
    Ref<SceneObject> other;
    void OnStart() override { g_order.push_back("OnStart"); }
    void Update() override {
        g_order.push_back("Update");
        if (destroyOther) Destroy(other.Get());
    }
    void AfterUpdate() override { g_order.push_back("AfterUpdate"); }
    Routine NextFrames() {
        for (;;) {
            co_await NextFrame();
            g_order.push_back("routine:next-frame");
        }
    }
    Routine EndOfFrames() {
        for (;;) {
            co_await EndOfFrame();
            // Tests the reference at the moment of resuming, which shows whether the destruction
            // has been carried out by then.
            g_order.push_back(std::string("routine:end-of-frame other=") + (other ? "alive" : "gone"));
        }
    }
};

}  // namespace

TEST(FrameOrder, OneFrameRunsItsStepsInTheWrittenOrder) {
    Testing::Harness h;
    h.world.CreateScene("T");
    h.world.AddSystem(std::make_unique<StepRecorder>(), typeid(StepRecorder));
    auto* actor = h.world.CreateObject("A")->AddComponent<Actor>();
    actor->other = Ref<SceneObject>(h.world.CreateObject("Other"));
    actor->StartRoutine(actor->NextFrames());
    actor->StartRoutine(actor->EndOfFrames());
    actor->destroyOther = true;
    g_order.clear();
    h.world.Step();
    // Hook and routine lines stand ahead of the marker of their step, as OnStart does before
    // step:Start, because the recorder runs after the step's own work. Other is given up in Update
    // and must read "gone" by the end of the same frame.
    const std::vector<std::string> expected = {
        "step:PollInput",  "step:SyncColliders", "step:RoutePointer",  "OnStart",
        "step:Start",      "Update",             "step:Update",        "step:DeliverAssets",
        "routine:next-frame", "step:Routines",   "step:Animate",       "step:MoveAgents",
        "step:Timelines",  "AfterUpdate",         "step:AfterUpdate",    "step:Tweens",
        "step:Particles",  "step:MixAudio",      "step:Destroy",       "step:LoadScenes",
        "step:LayOutUI",   "step:Render",        "routine:end-of-frame other=gone", "step:EndOfFrame"};
    EXPECT_EQ(g_order, expected);
}

// Destroys its object while the frame is drawn, after the Destroy step.
class LateDestroyer : public System {
public:
    Ref<SceneObject> victim;
    [[nodiscard]] std::vector<FrameStep> Steps() const override { return {FrameStep::Render}; }
    void Run(FrameStep) override { Destroy(victim.Get()); }
};

TEST(FrameOrder, ADestroyRequestedWhileDrawingIsDoneBeforeTheEndOfFrameRoutines) {
    Testing::Harness h;
    h.world.CreateScene("T");
    auto destroyer = std::make_unique<LateDestroyer>();
    // Taken before the move: the pointer changes hands while the object stays where it is.
    LateDestroyer& d = *destroyer;
    h.world.AddSystem(std::move(destroyer), typeid(LateDestroyer));
    auto* actor = h.world.CreateObject("A")->AddComponent<Actor>();
    actor->other = Ref<SceneObject>(h.world.CreateObject("Other"));
    d.victim = actor->other;
    actor->StartRoutine(actor->EndOfFrames());
    g_order.clear();
    h.world.Step();
    // The request comes in Render, later than the Destroy step, so "gone" needs a further
    // destruction pass before the routines resume. The log also holds hook lines, hence the search
    // for one entry.
    EXPECT_NE(std::find(g_order.begin(), g_order.end(), "routine:end-of-frame other=gone"), g_order.end());
}

TEST(FrameOrder, AFrameThatDoesNotDrawSkipsOnlyTheDrawingStepsAndARedrawRunsOnlyThem) {
    Testing::Harness h;
    h.world.CreateScene("T");
    h.world.AddSystem(std::make_unique<StepRecorder>(), typeid(StepRecorder));
    std::vector<std::string> simulation, drawing;
    // Names come from the table here and from StepName in the recorder, so the comparisons below
    // also need those two to agree.
    for (const FrameStepInfo& s : kFrameSteps) (s.drawing ? drawing : simulation).push_back(std::string("step:") + s.name);
    ASSERT_EQ(drawing, (std::vector<std::string>{"step:LayOutUI", "step:Render"}));

    g_order.clear();
    h.world.Step(-1.0f, false);
    EXPECT_EQ(g_order, simulation);
    const int64_t frames = Time::frameCount();
    const double time = Time::time();
    g_order.clear();
    h.world.Redraw();
    EXPECT_EQ(g_order, drawing);
    EXPECT_EQ(Time::frameCount(), frames) << "a redraw is no frame of the simulation";
    EXPECT_EQ(Time::time(), time);
}
