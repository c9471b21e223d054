// Where a frame's wall time went: each step of the frame and the named work
// inside it, kept for the last frame stepped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "Harness.h"
#include "engine/core/FrameProfile.h"

using namespace Engine;
using Testing::Harness;

namespace {

using namespace std::chrono_literals;

// Sleeps in the MoveAgents step inside a named piece of work, when asked to.
class SlowStep : public System {
public:
    std::chrono::milliseconds sleep{0};
    int pieces = 1;
    [[nodiscard]] std::vector<FrameStep> Steps() const override { return {FrameStep::MoveAgents}; }
    void Run(FrameStep) override {
        for (int i = 0; i < pieces; ++i) {
            // Needs a variable name: an unnamed scope would end on this line and leave the sleep
            // outside it.
            const WorkScope work("navmesh build");
            // With 6 ms and 3 pieces each sleep is 2 ms. The division is in whole milliseconds, so
            // 4 pieces would get 1 ms each and sleep 4 ms in total.
            std::this_thread::sleep_for(sleep / pieces);
        }
    }
};

// Compares the text of the names, not their pointers, and looks no further than workCount. The
// result points into f and is null when the name is absent.
const FrameProfile::Work* WorkNamed(const FrameProfile& f, const char* name) {
    for (int i = 0; i < f.workCount; ++i)
        if (std::strcmp(f.work[static_cast<size_t>(i)].name, name) == 0) return &f.work[static_cast<size_t>(i)];
    return nullptr;
}

TEST(FrameProfile, TheLastFrameSaysWhichStepAndWhichWorkTookItsTime) {
    Harness h;
    auto& slow = h.world.GetSystem<SlowStep>();
    h.world.StepFrames(2);
    slow.sleep = 6ms;
    slow.pieces = 3;
    h.world.Step();
    const FrameProfile& f = h.world.LastFrame();
    EXPECT_EQ(f.frame, Time::frameCount());
    EXPECT_EQ(f.SlowestStep(), FrameStep::MoveAgents);
    // sleep_for blocks for at least the time asked, so three sleeps of 2 ms give a firm lower
    // bound.
    EXPECT_GE(f.stepMs[static_cast<size_t>(FrameStep::MoveAgents)], 6.0);
    EXPECT_GE(f.ms, f.stepMs[static_cast<size_t>(FrameStep::MoveAgents)]);
    EXPECT_GE(f.cpuMs, 0);
    EXPECT_LT(f.cpuMs, 3.0) << "asleep, the thread used next to no processor time";
    double steps = 0;
    for (double ms : f.stepMs) steps += ms;
    // The small margin absorbs rounding from adding up the doubles.
    EXPECT_LE(steps, f.ms + 1e-9) << "the steps add up to the frame";
    const FrameProfile::Work* build = WorkNamed(f, "navmesh build");
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->count, 3) << "one piece of work, three scopes";
    EXPECT_GE(build->ms, 6.0);

    slow.sleep = 0ms;
    h.world.Step();
    // Still 3 and not 6: pieces is unchanged, and the count of the frame before is not carried
    // over.
    EXPECT_EQ(WorkNamed(h.world.LastFrame(), "navmesh build")->count, 3) << "the scopes still run";
    EXPECT_LT(h.world.LastFrame().stepMs[static_cast<size_t>(FrameStep::MoveAgents)], 6.0) << "a new frame starts afresh";
}

TEST(FrameProfile, WorkOutsideAFrameOrOnAnotherThreadIsNotCounted) {
    Harness h;
    h.world.Step();
    const int64_t frame = h.world.LastFrame().frame;
    { const WorkScope between("scene load"); }
    // Joined at once, so the other thread's scope has ended before the checks below.
    std::thread([] { const WorkScope elsewhere("settings flush"); }).join();
    EXPECT_EQ(h.world.LastFrame().frame, frame);
    EXPECT_EQ(h.world.LastFrame().workCount, 0);
    EXPECT_EQ(h.world.FrameBeingStepped(), nullptr);
}

TEST(FrameProfile, NamesBeyondItsRoomAddUpAsOtherWork) {
    FrameProfile f;
    static const std::string names[FrameProfile::kMostWork + 4] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j",
                                                                   "k", "l", "m", "n", "o", "p", "q", "r", "s", "t"};
    // The names outnumber the entries by 4, and the last entry is given to "other work". With room
    // for 16, say, a to o take 15 entries and p to t share the last, giving a count of 5 and 5 ms.
    for (const std::string& n : names) f.AddWork(n.c_str(), 1);
    // A name that already has an entry still adds to it when the table is full: 1 + 1 = 2.
    f.AddWork("a", 1);
    EXPECT_EQ(f.workCount, FrameProfile::kMostWork);
    EXPECT_DOUBLE_EQ(WorkNamed(f, "a")->ms, 2);
    const FrameProfile::Work* other = WorkNamed(f, "other work");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->count, 5);
    EXPECT_DOUBLE_EQ(other->ms, 5);
}

}  // namespace
