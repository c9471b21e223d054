// A window's start: it draws from its first frame on, loads a --scene while
// drawing however long the load takes, and holds --frames, --seconds and
// --at as a headless run does; headless runs draw (and lay out to draw) nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "Harness.h"
#include "PlayedReport.h"
#include "engine/assets/AssetLoaderSystem.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/ui/UISystem.h"
#include "player/Play.h"

namespace {

using Testing::PlayedReport;

bool WindowCanOpen() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string why;
    return Engine::Window::DisplayAvailable(why);
}

// Records the largest UI draw list of any frame from boot on.
struct DrawListWatch : Engine::Behaviour<DrawListWatch> {
    size_t* most = nullptr;
    void Update() override { *most = std::max(*most, Engine::UISystem::Get().drawList().quads.size()); }
};

TEST(WindowStart, ASceneWhoseDownloadTakesSecondsLoadsWhileTheWindowDraws) {
    if (!WindowCanOpen()) GTEST_SKIP() << "no display";
    Player::Options options;
    options.scene = "G_Ice_Castle";
    options.frames = 120;
    options.seed = 2;
    Player::PlayHooks hooks;
    // Frames as fast as they come (nothing is paced), four steps each, and
    // a copy slowed to take over a second of wall time.
    hooks.frameSeconds = [] { return 4.0 / 60.0; };
    hooks.beforeBoot = [](Engine::World&) {
        auto& loader = Engine::AssetLoaderSystem::Get();
        loader.SetChunkSize(1024);
        loader.SetChunkDelay(std::chrono::microseconds(12000));
    };
    const auto start = std::chrono::steady_clock::now();
    const nlohmann::json report = PlayedReport(options, hooks);
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["scenes"].back(), "G_Ice_Castle");
    EXPECT_GE(report["frames"].get<int64_t>(), 120);
    EXPECT_EQ(report["errorsLogged"], 0);
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the copy was slow";
}

TEST(WindowStart, FramesSecondsAndTheScreenshotHoldInAWindowAsHeadless) {
    if (!WindowCanOpen()) GTEST_SKIP() << "no display";
    struct Case {
        const char* name;
        std::optional<int64_t> frames;
        std::optional<double> seconds;
        int64_t expectFrames;
    } cases[] = {{"frames", 90, std::nullopt, 90}, {"seconds", std::nullopt, 2.5, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player::Options options;
        options.scene = "TestBattle";
        options.frames = c.frames;
        options.seconds = c.seconds;
        options.seed = 4;
        Testing::TempDir shots;
        options.screenshotFile = (shots.path() / "at1.png").string();
        options.screenshotAt = 1.0;
        Player::PlayHooks hooks;
        hooks.frameSeconds = [] { return 0.033; };
        const nlohmann::json windowed = PlayedReport(options, hooks);
        ASSERT_TRUE(windowed.is_object());
        EXPECT_EQ(windowed["frames"], c.expectFrames);
        EXPECT_TRUE(std::filesystem::exists(options.screenshotFile));
        options.headless = true;
        options.screenshotFile = (shots.path() / "headless.png").string();
        EXPECT_EQ(PlayedReport(options, {}), windowed);
        EXPECT_TRUE(std::filesystem::exists(options.screenshotFile));
    }
}

// The tutorial's first lesson holds game time still until the player taps;
// --at reads the clock --seconds reads, so a picture of the lesson can be taken.
TEST(WindowStart, AScreenshotIsTakenWhileALessonHoldsTheGameStill) {
    if (!WindowCanOpen()) GTEST_SKIP() << "no display";
    Testing::TempDir dir;
    Player::Options options;  // a fresh player: the tutorial
    options.seconds = 2.0;
    options.screenshotFile = (dir.path() / "lesson.png").string();
    options.screenshotAt = 1.5;
    options.dataDir = (dir.path() / "data").string();
    Player::PlayHooks hooks;
    hooks.frameSeconds = [] { return 1.0 / 60.0; };
    EXPECT_EQ(Player::Play(options, hooks), 0);
    EXPECT_TRUE(std::filesystem::exists(options.screenshotFile));
}

TEST(WindowStart, AWindowRunThatEndsBeforeItsScreenshotFails) {
    if (!WindowCanOpen()) GTEST_SKIP() << "no display";
    Testing::TempDir dir;
    Player::Options options;
    options.scene = "TestBattle";
    options.frames = 30;
    options.screenshotFile = (dir.path() / "late.png").string();
    options.screenshotAt = 5.0;
    options.dataDir = (dir.path() / "data").string();
    Player::PlayHooks hooks;
    hooks.frameSeconds = [] { return 1.0 / 60.0; };
    EXPECT_EQ(Player::Play(options, hooks), 1);
    EXPECT_FALSE(std::filesystem::exists(options.screenshotFile));
}

TEST(WindowStart, OnlyAWindowBuildsTheUIDrawList) {
    if (!WindowCanOpen()) GTEST_SKIP() << "no display";
    for (const bool headless : {true, false}) {
        SCOPED_TRACE(headless ? "headless" : "window");
        size_t most = 0;
        Player::Options options;
        options.scene = "TestBattle";
        options.seconds = 8.0;  // past the boot's frames
        options.headless = headless;
        Player::PlayHooks hooks;
        hooks.frameSeconds = [] { return 1.0 / 60.0; };
        hooks.afterBoot = [&most](Engine::World& world) {
            world.CreateObject("Watch")->AddComponent<DrawListWatch>()->most = &most;
        };
        ASSERT_TRUE(PlayedReport(options, hooks).is_object());
        if (headless) EXPECT_EQ(most, 0u);
        else EXPECT_GT(most, 0u) << "the battle's interface is drawn";
    }
}

}  // namespace
