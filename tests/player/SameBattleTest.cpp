// One seed and one script of taps play the same battle in a window, whatever
// its frame times, as headless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "Harness.h"
#include "PlayedReport.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Window.h"
#include "player/Play.h"

namespace {

using Testing::PlayedReport;

// Taps over both halves of the field, the same frames in every run.
void ScriptTaps(Engine::World&) {
    auto& input = Engine::InputSystem::Get();
    input.Wait(90);
    input.Tap({360, 420});
    input.Wait(200);
    input.Tap({200, 900});
    input.Wait(300);
    input.Swipe({360, 500}, {380, 700}, 10);
}

TEST(SameBattle, TheWindowAtAnyFrameTimeAndHeadlessGiveTheSameReport) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string why;
    if (!Engine::Window::DisplayAvailable(why)) GTEST_SKIP() << why;

    Player::Options options;
    options.scene = "TestBattle";
    options.seconds = 20.0;
    options.seed = 11;
    options.headless = true;
    Player::PlayHooks headlessHooks;
    headlessHooks.afterBoot = ScriptTaps;
    const nlohmann::json headless = PlayedReport(options, headlessHooks);
    ASSERT_TRUE(headless.is_object());
    ASSERT_GT(headless["blowsDealt"]["player"].get<int>() + headless["blowsDealt"]["opponent"].get<int>(), 0)
        << "the battle fought, so there is something to compare";
    EXPECT_EQ(headless["frames"], 1200);

    // Frame times of a fast screen, a 60 Hz one, a slow one and a late one, in turn.
    const double frameTimes[] = {0.007, 0.016, 0.033, 0.050};
    size_t next = 0;
    Player::PlayHooks window;
    window.afterBoot = ScriptTaps;
    window.frameSeconds = [&] { return frameTimes[next++ % std::size(frameTimes)]; };
    options.headless = false;
    const nlohmann::json windowed = PlayedReport(options, window);
    ASSERT_TRUE(windowed.is_object());
    EXPECT_GT(next, 600u) << "the window drew frames of every length";
    EXPECT_EQ(windowed, headless) << "window:\n" << windowed.dump(2) << "\nheadless:\n" << headless.dump(2);
}

}  // namespace
