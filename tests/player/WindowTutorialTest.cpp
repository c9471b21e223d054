// A new player's first launch in a real window, played with the mouse: SDL
// button and motion events, pushed as a person's hand would make them, follow
// the tutorial's pointing hand through its four lessons, tap the field between
// them, and claim the victory, which passes the tutorial and opens the ice
// castle.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Harness.h"
#include "PlayedReport.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/physics/Camera.h"
#include "engine/platform/Window.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIRect.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/spawning/InputManager.h"
#include "game/managers/spawning/SpawnManager.h"
#include "game/tutorial/TutorialFinger.h"
#include "game/tutorial/TutorialMode.h"
#include "game/ui/CanvasSwitchPanel.h"
#include "game/ui/GameplayPanels.h"
#include "game/ui/GlobalCanvasController.h"
#include "player/Play.h"

namespace {

using namespace Corvalis::Scripts;
using Lesson = Managers::TutorialMode::Lesson;
using CanvasType = UI::GameplayPanels::CanvasType;

// Steps a drawn frame plays (the window's most): four times fewer frames to draw.
constexpr double kFrameSeconds = 4.0 / 60;
constexpr int kHoldSteps = 8;    // between a button's down and up: two drawn frames
constexpr int kMoveSteps = 4;    // between motion events of a drag: one drawn frame
constexpr int kFieldTapSteps = 60;

// A left-button or motion event at a screen point (origin bottom-left), as SDL reports it (origin top-left).
void PushMouse(Uint32 type, const Engine::Vector2& screen) {
    SDL_Event e{};
    e.type = type;
    const auto x = static_cast<Sint32>(screen.x);
    const auto y = static_cast<Sint32>(static_cast<float>(Engine::Screen::height()) - screen.y);
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

// The player's hand: kept across scenes, it looks at the screen every step and queues what a person would do.
struct Hand : Engine::Behaviour<Hand> {
    struct Act {
        int atStep;
        Uint32 type;
        Engine::Vector2 where;
    };
    std::deque<Act> acts;
    int step = 0;
    int lastFieldTap = 0;
    std::vector<Lesson>* lessons = nullptr;  // each lesson the hand followed, in order (the test's, outliving the world)
    bool* claimed = nullptr;
    bool quit = false;
    // The merge lesson's finger: where it pressed and whether it is pressing.
    bool fingerWasTouching = false;
    Engine::Vector2 dragFrom{0};

    void Update() override {
        ++step;
        while (!acts.empty() && acts.front().atStep <= step) {
            if (acts.front().type != 0) PushMouse(acts.front().type, acts.front().where);  // 0: only a pause
            acts.pop_front();
        }
        if (*claimed) {
            // The claim opened the ice castle: the player closes the window.
            const Engine::Scene* active = Engine::World::Current().GetActiveScene();
            if (active && active->name() == "G_Ice_Castle" && !quit) {
                SDL_Event e{};
                e.type = SDL_QUIT;
                SDL_PushEvent(&e);
                quit = true;
            }
            return;
        }
        if (acts.empty()) Look();
    }

    void Tap(const Engine::Vector2& at) {
        acts.push_back({step + 1, SDL_MOUSEBUTTONDOWN, at});
        acts.push_back({step + 1 + kHoldSteps, SDL_MOUSEBUTTONUP, at});
        acts.push_back({step + 1 + 3 * kHoldSteps, 0, at});
    }
    void Drag(const Engine::Vector2& from, const Engine::Vector2& to) {
        int at = step + 1;
        acts.push_back({at, SDL_MOUSEBUTTONDOWN, from});
        for (int i = 1; i <= 12; ++i) acts.push_back({at += kMoveSteps, SDL_MOUSEMOTION, glm::mix(from, to, float(i) / 12)});
        acts.push_back({at += kHoldSteps, SDL_MOUSEBUTTONUP, to});
        acts.push_back({at + 3 * kHoldSteps, 0, to});
    }
    void Follow(Lesson lesson) {
        if (lessons->empty() || lessons->back() != lesson) lessons->push_back(lesson);
    }

    void Look() {
        Engine::World& world = Engine::World::Current();
        if (const auto* victory = world.FindFirst<UI::GameplayPanels::GameplayLevelCompletePanel>()) {
            if (Engine::Button* claim = victory->ClaimButton(); claim && claim->gameObject()->activeInTree()) {
                Tap(claim->gameObject()->Get<Engine::UIRect>()->ScreenCenter());
                *claimed = true;
                return;
            }
        }
        auto* tutorial = world.FindFirst<Managers::TutorialMode>();
        if (!tutorial) return;
        Managers::TutorialFinger* finger = tutorial->Finger();
        const Engine::Vector3 f = finger->UIRectOf()->transform().position();
        const Engine::Vector2 pointed{f.x, f.y};
        switch (const Lesson lesson = tutorial->TaughtLesson()) {
            case Lesson::Tap:
            case Lesson::ActiveCard:
            case Lesson::UpgradePanel:
                Follow(lesson);
                Tap(pointed);
                return;
            case Lesson::Merge:
                // Watch the finger press, slide and let go; then do the same.
                Follow(lesson);
                if (finger->IsTouching() && !fingerWasTouching) dragFrom = pointed;
                if (!finger->IsTouching() && fingerWasTouching) Drag(dragFrom, pointed);
                fingerWasTouching = finger->IsTouching();
                return;
            case Lesson::None:
                break;
        }
        fingerWasTouching = false;
        // Back from the upgrade screen the last lesson opened; then taps on the field.
        auto* canvases = UI::GlobalCanvasController::Instance();
        if (canvases && canvases->GetCurrentCanvas() == CanvasType::Upgrade) {
            Tap(canvases->CanvasSwitchPanel()->GameplayButton()->gameObject()->Get<Engine::UIRect>()->ScreenCenter());
            return;
        }
        const auto* input = Managers::InputManager::Instance();
        const auto* spawn = Managers::SpawnManager::Instance();
        if (input && spawn && input->CanTap() && step - lastFieldTap >= kFieldTapSteps) {
            lastFieldTap = step;
            const Engine::Vector3 s = Engine::Camera::main()->ScreenPointOf(spawn->PlacementAreaCenter());
            Tap({s.x, s.y});
        }
    }
};

TEST(WindowTutorial, MouseEventsThatFollowThePointingHandPlayTheTutorialToItsVictory) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string why;
    if (!Engine::Window::DisplayAvailable(why)) GTEST_SKIP() << why;

    Player::Options options;  // a first launch: the boot opens the tutorial
    options.seconds = 200.0;
    options.seed = 5;
    std::vector<Lesson> lessons;
    bool claimed = false;
    Player::PlayHooks hooks;
    hooks.frameSeconds = [] { return kFrameSeconds; };
    hooks.afterBoot = [&](Engine::World& world) {
        Engine::SceneObject* o = world.CreateObject("Hand");
        world.KeepAcrossScenes(o);
        Hand* hand = o->AddComponent<Hand>();
        hand->lessons = &lessons;
        hand->claimed = &claimed;
    };
    const nlohmann::json report = Testing::PlayedReport(options, hooks);
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(lessons, (std::vector<Lesson>{Lesson::Tap, Lesson::Merge, Lesson::ActiveCard, Lesson::UpgradePanel}))
        << "the hand followed every lesson, in order";
    EXPECT_TRUE(claimed);

    EXPECT_EQ(report["matches"]["won"], 1) << report.dump(2);
    EXPECT_EQ(report["matches"]["lost"], 0);
    EXPECT_EQ(report["storedSettings"]["TutorialPassed"], 1);
    EXPECT_EQ(report["scenes"], (nlohmann::json{"Boot", "GlobalManagers", "Tutorial", "G_Ice_Castle"}))
        << "one tutorial, won; its claim opens the ice castle";
    EXPECT_GE(report["merges"]["player"], 1);
    EXPECT_GE(report["spawned"]["player"]["tap"], 2);
    EXPECT_EQ(report["errorsLogged"], 0);
}

}  // namespace
