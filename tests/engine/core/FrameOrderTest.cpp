#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"

using namespace Engine;

namespace {

std::vector<std::string> g_order;

// Marks every phase it is called in.
class PhaseRecorder : public System {
public:
    [[nodiscard]] std::vector<Phase> Phases() const override {
        std::vector<Phase> all;
        for (int p = 0; p < static_cast<int>(Phase::Count); ++p) all.push_back(static_cast<Phase>(p));
        return all;
    }
    void RunPhase(Phase p) override { g_order.push_back(std::string("phase:") + PhaseName(p)); }
};

struct Actor : Behaviour<Actor> {
    bool destroyOther = false;
    Ref<GameObject> other;
    void OnStart() override { g_order.push_back("OnStart"); }
    void Update() override {
        g_order.push_back("Update");
        if (destroyOther) Destroy(other.Get());
    }
    void LateUpdate() override { g_order.push_back("LateUpdate"); }
    Routine NextFrames() {
        for (;;) {
            co_await NextFrame();
            g_order.push_back("routine:next-frame");
        }
    }
    Routine EndOfFrames() {
        for (;;) {
            co_await EndOfFrame();
            g_order.push_back(std::string("routine:end-of-frame other=") + (other ? "alive" : "gone"));
        }
    }
};

}  // namespace

TEST(FrameOrder, OneFrameRunsItsPhasesInTheWrittenOrder) {
    Testing::Harness h;
    h.world.CreateScene("T");
    h.world.AddSystem(std::make_unique<PhaseRecorder>(), typeid(PhaseRecorder));
    auto* actor = h.world.CreateObject("A")->AddComponent<Actor>();
    actor->other = Ref<GameObject>(h.world.CreateObject("Other"));
    actor->StartRoutine(actor->NextFrames());
    actor->StartRoutine(actor->EndOfFrames());
    actor->destroyOther = true;
    g_order.clear();
    h.world.Step();
    const std::vector<std::string> expected = {
        "phase:Input",  "phase:Pointer", "OnStart",     "phase:Start",          "Update",
        "phase:Update", "routine:next-frame",           "phase:Routines",       "phase:Animation",
        "LateUpdate",   "phase:LateUpdate",             "phase:Tweens",         "phase:Destruction",
        "phase:Render", "routine:end-of-frame other=gone", "phase:EndOfFrame"};
    EXPECT_EQ(g_order, expected);
}
