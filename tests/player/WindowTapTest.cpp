// Mouse presses in a window reach the battlefield the way scripted taps do
// headless: a press on the placement area places a warrior and pays a mana,
// a press on the forbidden area places nothing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "Harness.h"
#include "PlayedReport.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Camera.h"
#include "engine/platform/Window.h"
#include "player/Play.h"

namespace {

using Testing::PlayedReport;

// Where the pointer goes, and in which frames after boot it presses.
constexpr int kFirstPress = 60;   // set-up done, the hand built, one mana in the bar
constexpr int kSecondPress = 90;  // the bar is nearly empty again: this one is refused either way
const Engine::Vector3 kOnPlacementArea{2, 0, -8};
const Engine::Vector3 kOnForbiddenArea{-2, 0, 8};

Engine::Vector2 ScreenPointOf(const Engine::Vector3& ground) {
    const Engine::Vector3 s = Engine::Camera::main()->ScreenPointOf(ground);
    return {s.x, s.y};
}

// Calls `act(frame)` in every frame from boot on.
struct EachFrame : Engine::Behaviour<EachFrame> {
    std::function<void(int)> act;
    int frame = 0;
    void Update() override { act(frame++); }
};

void Install(Engine::World& world, std::function<void(int)> act) {
    Engine::SceneObject* o = world.CreateObject("Presser");
    o->AddComponent<EachFrame>()->act = std::move(act);
}

// A left-button event at a screen point (origin bottom-left), as SDL reports it (origin top-left).
void PushMouse(Uint32 type, const Engine::Vector2& screen) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<Sint32>(screen.x);
    e.button.y = static_cast<Sint32>(static_cast<float>(Engine::Screen::height()) - screen.y);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

TEST(WindowTaps, MousePressesOnTheFieldSpawnAndSpendManaAsScriptedTapsDoHeadless) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string why;
    if (!Engine::Window::DisplayAvailable(why)) GTEST_SKIP() << why;

    Player::Options options;
    options.scene = "TapBattle";
    options.seconds = 3.0;
    options.seed = 4;

    Player::PlayHooks mouse;
    mouse.frameSeconds = [] { return 1.0 / 60; };
    mouse.afterBoot = [](Engine::World& world) {
        Install(world, [](int frame) {
            // Pushed in this frame's update, read at the start of the next: one frame later than a script.
            if (frame == kFirstPress - 1) PushMouse(SDL_MOUSEBUTTONDOWN, ScreenPointOf(kOnPlacementArea));
            if (frame == kFirstPress + 1) PushMouse(SDL_MOUSEBUTTONUP, ScreenPointOf(kOnPlacementArea));
            if (frame == kSecondPress - 1) PushMouse(SDL_MOUSEBUTTONDOWN, ScreenPointOf(kOnForbiddenArea));
            if (frame == kSecondPress + 1) PushMouse(SDL_MOUSEBUTTONUP, ScreenPointOf(kOnForbiddenArea));
        });
    };
    const nlohmann::json windowed = PlayedReport(options, mouse);

    Player::PlayHooks script;
    script.afterBoot = [](Engine::World& world) {
        Install(world, [](int frame) {
            if (frame == kFirstPress - 1) Engine::InputSystem::Get().Tap(ScreenPointOf(kOnPlacementArea));
            if (frame == kSecondPress - 1) Engine::InputSystem::Get().Tap(ScreenPointOf(kOnForbiddenArea));
        });
    };
    options.headless = true;
    const nlohmann::json headless = PlayedReport(options, script);

    for (const nlohmann::json* r : {&windowed, &headless}) {
        ASSERT_TRUE(r->is_object());
        EXPECT_EQ((*r)["spawned"]["player"]["tap"], 1) << r->dump(2);
        EXPECT_EQ((*r)["mana"]["spent"], 1.0);
        EXPECT_EQ((*r)["taps"]["accepted"], 1);
        EXPECT_EQ((*r)["taps"]["refused"], 1);
        EXPECT_EQ((*r)["errorsLogged"], 0);
    }
}

}  // namespace
