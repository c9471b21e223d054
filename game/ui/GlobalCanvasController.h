// GlobalCanvasController: the battle scene's screens, one visible at a time.
//
// The scene's canvases (shop, battle, upgrade, debug) each have a canvas
// controller; ShowCanvas hides them all and shows the chosen one. Tapping the
// battlefield is allowed only while the battle canvas is shown: every switch
// locks or unlocks the input manager's taps. When first activated it shows
// the currency display and the tab bar, then the battle canvas.
//
// The canvases are authored one field per type; a type left empty is not
// registered, and switching to it reports so and changes nothing.
#pragma once

#include <string_view>

#include "engine/core/Fwd.h"
#include "game/foundations/BaseInstance.h"
#include "game/foundations/Fwd.h"
#include "game/ui/BaseUIPanel.h"

namespace Corvalis::Scripts::UI::GameplayPanels {
enum class CanvasType { Shop = 0, Gameplay = 1, Upgrade = 2, Debug = 3 };
[[nodiscard]] std::string_view CanvasTypeName(CanvasType type) noexcept;
}  // namespace Corvalis::Scripts::UI::GameplayPanels

namespace Corvalis::Scripts::UI::SharedPanels {
class CanvasSwitchPanel;
}

namespace Corvalis::Scripts::UI {

class CurrencyPanel;

class GlobalCanvasController final : public Utils::BaseInstance<GlobalCanvasController> {
public:
    using CanvasType = GameplayPanels::CanvasType;

    // Hides every canvas and shows `canvasType`'s; taps on the field only on the battle canvas.
    // False (and an error, nothing changed) when no controller is authored for the type.
    bool ShowCanvas(CanvasType canvasType);
    // The controller authored for the type, or none.
    [[nodiscard]] BaseCanvasController* GetCanvas(CanvasType canvasType) const;
    [[nodiscard]] CanvasType GetCurrentCanvas() const noexcept { return _currentCanvasType; }
    void ShowDebugPanel() { ShowCanvas(CanvasType::Debug); }
    [[nodiscard]] SharedPanels::CanvasSwitchPanel* CanvasSwitchPanel() const;

    static void RegisterFields(Engine::TypeBuilder<GlobalCanvasController>& t);

protected:
    void OnStart() override;

private:
    friend struct GlobalCanvasControllerAuthoring;  // tests author canvases the battle scene does not have yet

    Engine::Ref<Managers::GameplayManager> _gameplayManager;     // taken when first activated
    Engine::Ref<BaseUIPanel> _currencyPanel;                     // authored: gold and gems
    Engine::Ref<BaseUIPanel> _canvasSwitchPanel;                 // authored: the tab bar
    Engine::Ref<BaseCanvasController> _shopCanvas;               // authored, each optional
    Engine::Ref<BaseCanvasController> _gameplayCanvas;
    Engine::Ref<BaseCanvasController> _upgradeCanvas;
    Engine::Ref<BaseCanvasController> _debugCanvas;
    CanvasType _currentCanvasType = CanvasType::Shop;            // the canvas shown last
};

}  // namespace Corvalis::Scripts::UI
