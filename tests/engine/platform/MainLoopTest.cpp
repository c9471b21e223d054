/*
 * Checks when a window is thought possible, how the main loop turns frame time into fixed steps,
 * and what the performance overlay shows. The display checks change the environment, so they run
 * in forked children that report by exit code. The loop tests share a fixture that opens a window,
 * under the offscreen driver unless the environment names another, and passes it with a harness
 * world to RunMainLoop. They then compare the LoopResult with the counters in Time. Screen is
 * global too, so the fixture resets it after each test.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "Harness.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/PerformanceMonitor.h"
#include "engine/platform/Window.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTestScene.h"
#include "engine/ui/Text.h"

namespace {

using namespace Engine;

// Runs `fn` in a child process with a clean SDL; returns its exit status.
template <class Fn>
int InChild(Fn fn) {
    // _exit ends the child at once, without exit handlers or static destructors, so the copied
    // test program never runs on into later tests. A child killed by a signal gives 100, well
    // apart from the small codes the lambdas return.
    const pid_t pid = fork();
    if (pid == 0) _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(DisplayCheck, WithoutADisplayOrTheOffscreenDriverThereIsNoWindow) {
    const int code = InChild([] {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        std::string why;
        if (Window::DisplayAvailable(why)) return 1;
        if (why.find("no display") == std::string::npos) return 2;
        std::string error;
        return Window::Open({}, error) == nullptr && error == why ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << "1: a window was thought possible, 2: unclear reason, 3: Open disagreed";
}

TEST(DisplayCheck, TheOffscreenDriverAskedForByNameCounts) {
    const int code = InChild([] {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string why;
        return Window::DisplayAvailable(why) ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
}

class Loop : public ::testing::Test {
protected:
    Testing::Harness h;
    std::unique_ptr<Window> window;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        WindowOptions o;
        o.vsync = false;
        window = Window::Open(o, error);
        // A skip leaves out the test body but still runs TearDown, which therefore has to work
        // with a null window.
        if (!window) GTEST_SKIP() << "no OpenGL context can be created here: " << error;
    }
    void TearDown() override {
        // As a member the world outlives the window, so its renderer is dropped here, while the
        // window is still open.
        h.world.GetSystem<RenderSystem>().SetRenderer(nullptr);
        window.reset();
        Screen::Reset();
    }
};

TEST_F(Loop, RunsOnTheFixedStepWritesTheScreenshotAndStopsAtItsLimit) {
    Testing::BuildBattleScene(h.world, 8);
    EXPECT_EQ(Screen::width(), 720);
    EXPECT_EQ(Screen::height(), 1280);
    LoopOptions o;
    o.maxFrames = 5;
    o.screenshotFile = h.dataDir.str() + "/frame.png";
    o.screenshotAt = 0;
    const LoopResult r = RunMainLoop(h.world, *window, o);
    EXPECT_EQ(r.frames, 5);
    EXPECT_TRUE(r.screenshotWritten) << r.error;
    EXPECT_TRUE(std::filesystem::file_size(o.screenshotFile) > 10000) << "a drawn frame, not an empty image";
    EXPECT_NEAR(Time::time(), 5 * static_cast<double>(Time::fixedStep), 1e-9) << "five fixed steps, whatever the wall clock did";
    EXPECT_GT(r.drawCalls, 5);
    EXPECT_FALSE(r.closedByUser);
}

TEST_F(Loop, FrameTimesDecideHowManyFixedStepsRunNotHowLongTheyAre) {
    Testing::BuildBattleScene(h.world, 4);
    struct Case {
        double frameSeconds;
        // The first frame pays for one step, leaving 59/60 s, or 0.983 s. At 7 ms that takes 140.5
        // frames, so 141, and 142 in all; at 0.5 s the cap of four gives 59 / 4, so 15 more frames
        // and 16 in all.
        int64_t drawnFramesForOneSecond;  // 60 steps of 1/60 s
    };
    // The first frame steps at once; then each frame steps what its time pays for (a 7 ms
    // frame often none, and draws the latest state again), never more than four.
    const Case cases[] = {{0.007, 142}, {1.0 / 60, 60}, {0.033, 31}, {0.050, 21}, {0.500, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameSeconds);
        const int64_t startFrames = Time::frameCount();
        LoopOptions o;
        // The limit counts fixed steps, not drawn frames, so each case simulates the same second.
        o.maxFrames = 60;
        o.frameSeconds = [&] { return c.frameSeconds; };
        bool everyStepFixed = true;
        o.afterStep = [&](World&, double) {
            everyStepFixed = everyStepFixed && Time::unscaledFrameDelta() == Time::fixedStep;
            return true;
        };
        const LoopResult r = RunMainLoop(h.world, *window, o);
        EXPECT_EQ(r.frames, 60);
        EXPECT_EQ(Time::frameCount() - startFrames, 60);
        EXPECT_TRUE(everyStepFixed);
        EXPECT_EQ(r.drawnFrames, c.drawnFramesForOneSecond);
    }
}

TEST_F(Loop, ClosingTheWindowEndsTheLoopCleanly) {
    Testing::BuildBattleScene(h.world, 1);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Queued before the loop starts, so the close is seen ahead of the first step and none of the
    // 1000 allowed frames runs.
    SDL_PushEvent(&quit);
    LoopOptions o;
    o.maxFrames = 1000;
    const LoopResult r = RunMainLoop(h.world, *window, o);
    EXPECT_TRUE(r.closedByUser);
    EXPECT_EQ(r.frames, 0);
}

TEST(PerformanceMonitor, ShowsFrameTimeAndRateOnAnOverlay) {
    Testing::Harness h;
    h.world.CreateScene("Monitor");
    PerformanceMonitor* m = PerformanceMonitor::Show(h.world);
    EXPECT_EQ(PerformanceMonitor::Show(h.world), m) << "one monitor per world";
    h.world.StepFrames(40);  // 0.67 s at the fixed step
    // 1000 / 60 = 16.67, shown with one decimal. The numbers follow the fixed step, as no window
    // or main loop runs here.
    EXPECT_NE(m->label().find("16.7 ms"), std::string::npos) << m->label();
    EXPECT_NE(m->label().find("60 fps"), std::string::npos) << m->label();
    Text* text = m->gameObject()->GetInChildren<Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, m->label());
}

}  // namespace
