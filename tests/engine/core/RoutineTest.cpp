/*
 * Runs coroutines in a world stepped by hand and checks on which frame each one resumes. Runner
 * holds the coroutine bodies, which append a label and the current frame number to marks; the
 * tests read that list between steps. StartRoutine carries a body to its first wait, and later
 * steps resume it once that wait is over. Expected frame numbers count from the creation of the
 * test's own harness.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Harness.h"

using namespace Engine;

namespace {

struct Runner : Behaviour<Runner> {
    std::vector<std::pair<std::string, int64_t>> marks;
    void Mark(const std::string& m) { marks.emplace_back(m, Time::frameCount()); }

    Routine Seconds(double s) {
        Mark("begin");
        co_await WaitSeconds(s);
        Mark("after");
    }
    Routine Unscaled(double s) {
        co_await WaitSecondsUnscaled(s);
        Mark("unscaled");
    }
    Routine Frames() {
        co_await NextFrame();
        Mark("f1");
        co_await NextFrame();
        Mark("f2");
    }
    Routine Child() {
        Mark("child-begin");
        co_await NextFrame();
        Mark("child-end");
    }
    Routine Parent() {
        Mark("parent-begin");
        co_await Child();
        Mark("parent-end");
    }
    bool flag = false;
    Routine Until() {
        // Captures the Runner, not the flag's value, so a change made between steps is seen at the
        // next check.
        co_await WaitUntil([this] { return flag; });
        Mark("until");
    }
    // The coroutine keeps its own copy of both arguments, but the bool behind goneAtEnd must
    // outlive the wait.
    Routine End(Ref<SceneObject> watched, bool* goneAtEnd) {
        co_await EndOfFrame();
        *goneAtEnd = !watched;
        Mark("end");
    }
    Routine Forever() {
        for (;;) {
            co_await NextFrame();
            Mark("tick");
        }
    }
};

}  // namespace

TEST(Routines, RunToFirstWaitAtOnceAndResumeInLaterFrames) {
    Testing::Harness h;
    h.world.CreateScene("T");
    auto* r = h.world.CreateObject("R")->AddComponent<Runner>();
    h.world.Step();  // frame 1
    // Started after frame 1, so f1 falls in frame 2. If the body only began with the next step, f1
    // would fall in frame 3.
    r->StartRoutine(r->Frames());
    EXPECT_TRUE(r->marks.empty());
    h.world.Step();
    h.world.Step();
    ASSERT_EQ(r->marks.size(), 2u);
    EXPECT_EQ(r->marks[0].second, 2);
    EXPECT_EQ(r->marks[1].second, 3);
}

TEST(Routines, GameSecondsFollowTimeScaleAndUnscaledDoNot) {
    Testing::Harness h;
    h.world.CreateScene("T");
    auto* r = h.world.CreateObject("R")->AddComponent<Runner>();
    r->StartRoutine(r->Seconds(1.0));
    r->StartRoutine(r->Unscaled(1.0));
    // Set before the first step, so 90 frames add no game time, while the unscaled second is over
    // after 60 frames of 1/60 s.
    Time::timeScale = 0;
    h.world.StepFrames(90);
    ASSERT_EQ(r->marks.size(), 2u);  // begin + unscaled
    EXPECT_EQ(r->marks[1].first, "unscaled");
    EXPECT_EQ(r->marks[1].second, 60);
    // Frames 91 to 120 give 30 / 60 * 2 = 1 game second, which ends the scaled wait in frame 120.
    Time::timeScale = 2;
    h.world.StepFrames(30);
    ASSERT_EQ(r->marks.size(), 3u);
    EXPECT_EQ(r->marks[2].first, "after");
    EXPECT_EQ(r->marks[2].second, 120);
}

TEST(Routines, AwaitingAnotherRoutineRunsItToItsEnd) {
    Testing::Harness h;
    h.world.CreateScene("T");
    auto* r = h.world.CreateObject("R")->AddComponent<Runner>();
    r->StartRoutine(r->Parent());
    h.world.StepFrames(2);
    std::vector<std::string> names;
    for (auto& m : r->marks) names.push_back(m.first);
    EXPECT_EQ(names, (std::vector<std::string>{"parent-begin", "child-begin", "child-end", "parent-end"}));
    // Equal frames show that the parent goes on in the very frame its child ends.
    EXPECT_EQ(r->marks[2].second, r->marks[3].second);
}

TEST(Routines, WaitUntilAndEndOfFrameSeeDestroyedObjectsGone) {
    Testing::Harness h;
    h.world.CreateScene("T");
    auto* r = h.world.CreateObject("R")->AddComponent<Runner>();
    SceneObject* victim = h.world.CreateObject("V");
    bool gone = false;
    r->StartRoutine(r->Until());
    h.world.StepFrames(3);
    EXPECT_TRUE(r->marks.empty());
    r->flag = true;
    h.world.Destroy(victim);
    // Started after the Destroy call and before the step, so this one frame must remove the victim
    // before it resumes the end-of-frame waits.
    r->StartRoutine(r->End(Ref<SceneObject>(victim), &gone));
    h.world.Step();
    ASSERT_EQ(r->marks.size(), 2u);
    EXPECT_TRUE(gone);
}

TEST(Routines, EndWithTheirComponentAndWithDeactivation) {
    Testing::Harness h;
    h.world.CreateScene("T");
    SceneObject* o = h.world.CreateObject("R");
    auto* r = o->AddComponent<Runner>();
    r->StartRoutine(r->Forever());
    h.world.StepFrames(2);
    EXPECT_EQ(r->marks.size(), 2u);
    o->SetActiveFlag(false);
    // Reactivating does not revive the routine: the count stays at 2, and only the one started
    // afterwards is active.
    o->SetActiveFlag(true);
    h.world.StepFrames(2);
    EXPECT_EQ(r->marks.size(), 2u);
    r->StartRoutine(r->Forever());
    EXPECT_EQ(h.world.ActiveRoutineCount(), 1u);
    h.world.Destroy(o);
    h.world.StepFrames(2);
    EXPECT_EQ(h.world.ActiveRoutineCount(), 0u);
}

TEST(Routines, StartingOnAnInactiveObjectIsAnErrorNotACrash) {
    Testing::Harness h;
    h.world.CreateScene("T");
    SceneObject* o = h.world.CreateObject("R");
    auto* r = o->AddComponent<Runner>();
    o->SetActiveFlag(false);
    EXPECT_FALSE(r->StartRoutine(r->Frames()).Valid());
    EXPECT_TRUE(h.log.Contains("is inactive"));
}
