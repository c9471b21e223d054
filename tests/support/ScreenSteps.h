// The shipped scenes as a player meets them, for tests that walk every screen:
// the four screen shapes we ship for, a stage that loads a scene the way a
// launch does (global managers first, stored settings in a temporary data dir),
// and for each scene the steps that bring up its screens in turn.
//
//   Testing::ScreenStage stage(shape);
//   ASSERT_TRUE(stage.Load("G_Ice_Castle", &error)) << error;
//   for (const auto& step : Testing::ScreenScenes()[1].steps) step.show(stage.h.world, ui);
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/assets/AssetLoaderSystem.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Screen.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/UITestDriver.h"
#include "game/ui/GameplayCanvasController.h"
#include "game/ui/GameplayPanels.h"
#include "game/ui/GlobalCanvasController.h"
#include "game/ui/mainmenu/MainMenuCanvasController.h"

namespace Testing {

struct ScreenShape {
    const char* name;
    int width, height;
    Engine::ScreenRect safe;  // the phone's notch and home bar stay out of it
};
inline const ScreenShape kScreenShapes[] = {
    {"9x19_5", 720, 1560, {0, 50, 720, 1560 - 50 - 90}},
    {"9x16", 720, 1280, {0, 0, 720, 1280}},
    {"3x4", 768, 1024, {0, 0, 768, 1024}},
    {"16x9", 1280, 720, {0, 0, 1280, 720}},
};

struct ScreenStep {
    const char* screen;  // what the step shows, for failure messages and file names
    std::function<void(Engine::World&, Engine::UITestDriver&)> show;
};

struct ScreenSceneCase {
    const char* scene;
    std::vector<ScreenStep> steps;
};

// A scene loaded as a launch loads it, at one screen shape.
class ScreenStage {
public:
    explicit ScreenStage(const ScreenShape& shape) {
        Engine::Screen::SetResolution(shape.width, shape.height);
        Engine::Screen::SetSafeArea(shape.safe);
        Engine::StoredSettings::Open(h.dataDir.path());
        Engine::ContentDatabase::Install(h.world);
        Engine::AssetLoaderSystem::Get().SetCacheDir(_cache.path());
    }
    // Loads the global managers, then `scene`, and steps `settleFrames` (by
    // default until the hand is built and every first layout has settled).
    bool Load(const char* scene, std::string* error, int settleFrames = 30) {
        if (!h.world.LoadSceneNow("GlobalManagers", Engine::LoadSceneMode::Single, error)) return false;
        if (!h.world.LoadSceneNow(scene, Engine::LoadSceneMode::Single, error)) return false;
        h.world.StepFrames(settleFrames);
        return true;
    }

    Harness h;

private:
    TempDir _cache;
};

namespace ScreenStepsDetail {

template <class T>
T* Find(Engine::World& world, const char* path) {
    Engine::SceneObject* o = world.Find(path);
    return o ? o->Get<T>() : nullptr;
}

inline void Click(Engine::UITestDriver& ui, const char* path) {
    std::string why;
    EXPECT_TRUE(ui.Click(path, &why)) << why;
}

inline void ShowCanvas(Corvalis::Scripts::UI::GameplayPanels::CanvasType type) {
    auto* canvases = Corvalis::Scripts::UI::GlobalCanvasController::Instance();
    ASSERT_TRUE(canvases);
    canvases->ShowCanvas(type);
}

inline void ShowBattlePanel(Engine::World& world, Corvalis::Scripts::UI::GameplayPanels::GameplayPanelType type) {
    auto* canvas = Find<Corvalis::Scripts::UI::GameplayCanvasController>(world, "HUD/Battle");
    ASSERT_TRUE(canvas);
    canvas->ShowPanel(type, 0);
}

inline void ShowMenuPanel(Engine::World& world, Corvalis::Scripts::UI::MainMenuPanels::MainMenuPanelType type) {
    auto* menu = Find<Corvalis::Scripts::UI::MainMenuCanvasController>(world, "Menu");
    ASSERT_TRUE(menu);
    menu->ShowPanel(type);
}

}  // namespace ScreenStepsDetail

inline std::vector<ScreenStep> BattleScreenSteps() {
    using namespace ScreenStepsDetail;
    using Corvalis::Scripts::UI::GameplayPanels::CanvasType;
    using Corvalis::Scripts::UI::GameplayPanels::GameplayPanelType;
    return {
        {"battle", [](Engine::World&, Engine::UITestDriver&) {}},
        {"pause", [](Engine::World&, Engine::UITestDriver& ui) { Click(ui, "HUD/Battle/Pause/PauseButton"); }},
        {"settings", [](Engine::World&, Engine::UITestDriver& ui) { Click(ui, "HUD/Battle/Pause/Overlay/SettingsButton"); }},
        {"back from the settings",
         [](Engine::World&, Engine::UITestDriver& ui) {
             Click(ui, "HUD/Battle/Pause/SettingsPanel/BackButton");
             Click(ui, "HUD/Battle/Pause/Overlay/ResumeButton");
         }},
        {"victory", [](Engine::World& w, Engine::UITestDriver&) { ShowBattlePanel(w, GameplayPanelType::LevelComplete); }},
        {"defeat", [](Engine::World& w, Engine::UITestDriver&) { ShowBattlePanel(w, GameplayPanelType::Defeat); }},
        {"upgrade",
         [](Engine::World& w, Engine::UITestDriver&) {
             ShowBattlePanel(w, GameplayPanelType::Gameplay);
             ShowCanvas(CanvasType::Upgrade);
         }},
        {"debug", [](Engine::World&, Engine::UITestDriver&) { ShowCanvas(CanvasType::Debug); }},
    };
}

inline std::vector<ScreenStep> MenuScreenSteps() {
    using namespace ScreenStepsDetail;
    using Corvalis::Scripts::UI::MainMenuPanels::MainMenuPanelType;
    return {
        {"main menu", [](Engine::World&, Engine::UITestDriver&) {}},
        {"store gems", [](Engine::World& w, Engine::UITestDriver&) { ShowMenuPanel(w, MainMenuPanelType::Store); }},
        {"store gold", [](Engine::World&, Engine::UITestDriver& ui) { Click(ui, "Menu/Store/Tabs/GoldTab"); }},
        {"upgrade", [](Engine::World& w, Engine::UITestDriver&) { ShowMenuPanel(w, MainMenuPanelType::Upgrade); }},
        {"settings", [](Engine::World& w, Engine::UITestDriver&) { ShowMenuPanel(w, MainMenuPanelType::Settings); }},
    };
}

// Every shipped scene a player sees, each with the steps to its screens.
inline const std::vector<ScreenSceneCase>& ScreenScenes() {
    static const std::vector<ScreenSceneCase> scenes = {
        {"Tutorial", BattleScreenSteps()},       {"G_Ice_Castle", BattleScreenSteps()}, {"G_Main_Castle", BattleScreenSteps()},
        {"G_Stone_Castle", BattleScreenSteps()}, {"MainMenu", MenuScreenSteps()},
    };
    return scenes;
}

}  // namespace Testing
