// CanvasSwitchPanel: the tab bar at the bottom of the battle scene.
//
// Each tab asks the global canvas controller for its canvas; only a switch
// that happened slides the focus marker under the tab (0.2 s by default). A
// new click starts a new slide without stopping one still running, so the
// marker ends under the last tab clicked.
#pragma once

#include "engine/core/Fwd.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIRect.h"
#include "game/ui/BaseUIPanel.h"

namespace Corvalis::Scripts::UI {
class GlobalCanvasController;
}

namespace Corvalis::Scripts::UI::SharedPanels {

class CanvasSwitchPanel final : public Engine::Behaviour<CanvasSwitchPanel, BaseUIPanel> {
public:
    // Takes the canvas controller and attaches the three tabs (once, however often shown).
    void Init() override;
    void ShopButtonClick();
    void GameplayButtonClick();
    void UpgradeButtonClick();
    [[nodiscard]] Engine::Button* UpgradeButton() const { return _upgradeButton.Get(); }
    [[nodiscard]] Engine::Button* GameplayButton() const { return _gameplayButton.Get(); }
    // Sizes the marker to `target`'s width and slides it to its x (at once when `instant`).
    void SetFocus(Engine::UIRect* target, bool instant);

    static void RegisterFields(Engine::TypeBuilder<CanvasSwitchPanel>& t);

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    Engine::Routine FocusBattleTabNextFrame();
    void Switch(int canvasType, Engine::Button* tab);

    Engine::Ref<GlobalCanvasController> _globalCanvasController;  // taken in Init
    Engine::Ref<Engine::Button> _shopButton;                      // authored
    Engine::Ref<Engine::Button> _gameplayButton;                  // authored
    Engine::Ref<Engine::Button> _upgradeButton;                   // authored
    Engine::Ref<Engine::UIRect> _focus;                    // authored: the marker under the chosen tab
    float _switchTime = 0.2f;                                     // seconds, >= 0: the marker's slide
};

}  // namespace Corvalis::Scripts::UI::SharedPanels
