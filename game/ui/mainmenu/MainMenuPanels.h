// The main menu's panels.
//
// MainPanel (MainMenuPanel) is the menu itself: play opens the main castle
// battle through its own scene loader, which writes the load's percentage
// into the loading screen's text (LoadingScreenProgress) while a loading
// progress controller is in the scene; upgrade and settings switch panels.
// The play load replaces the menu's scene, and the global manager's record of
// the current scene is left as it was.
//
// StorePanel goes back to the menu with its back button; SettingsPanel has no
// behaviour of its own. PanelSwitchButton is the way to the store and back
// from the upgrade and settings panels: a button that shows one authored
// panel type of the menu.
#pragma once

#include <memory>

#include "engine/core/Fwd.h"
#include "engine/ui/Button.h"
#include "game/ui/BaseUIPanel.h"
#include "game/ui/mainmenu/MainMenuCanvasController.h"

namespace Corvalis::Scripts::Utils {
class SceneLoader;
}

namespace Corvalis::Scripts::UI::MainMenuPanels {

class MainMenuPanel final : public Engine::Behaviour<MainMenuPanel, BaseUIPanel> {
public:
    MainMenuPanel();
    ~MainMenuPanel() override;

    // Loads "G_Main_Castle", replacing all scenes; completion and failure need nothing of the menu.
    void OnPlayClick();
    void OnUpgradeClick();
    void OnSettingsClick();
    // The panel's canvas controller as the main menu's, or none.
    [[nodiscard]] MainMenuCanvasController* _mainMenuCanvasController() const;
    [[nodiscard]] const Utils::SceneLoader* SceneLoader() const noexcept { return _sceneLoader.get(); }

    static void RegisterFields(Engine::TypeBuilder<MainMenuPanel>& t);

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    Engine::Ref<Engine::Button> _playButton;      // authored
    Engine::Ref<Engine::Button> _upgradeButton;   // authored
    Engine::Ref<Engine::Button> _settingsButton;  // authored
    std::unique_ptr<Utils::SceneLoader> _sceneLoader;  // made at creation, reused for every play
};

class StorePanel final : public Engine::Behaviour<StorePanel, BaseUIPanel> {
public:
    void OnBackClick();

    static void RegisterFields(Engine::TypeBuilder<StorePanel>& t);

protected:
    void OnStart() override;

private:
    Engine::Ref<Engine::Button> _backButton;  // authored
};

class SettingsPanel final : public Engine::Behaviour<SettingsPanel, BaseUIPanel> {};

class PanelSwitchButton final : public Engine::Behaviour<PanelSwitchButton> {
public:
    // Shows `_panelType` on the nearest main menu canvas controller above the button.
    void OnClick();

    static void RegisterFields(Engine::TypeBuilder<PanelSwitchButton>& t);

protected:
    void OnStart() override;

private:
    Engine::Ref<Engine::Button> _button;                  // authored; else the one on this object
    MainMenuPanelType _panelType = MainMenuPanelType::Main;  // the panel it opens
};

}  // namespace Corvalis::Scripts::UI::MainMenuPanels
