/*
 * Switches the battle scene between its canvases and keeps battlefield taps in step with the one
 * on screen. OnStart and the debug shortcut go through ShowCanvas, which resolves the type with
 * GetCanvas, records it, hides the canvases, sets the tap lock and shows the chosen one. The
 * currency display and tab bar are outside that cycle, so they stay up across switches.
 */
#include "game/ui/GlobalCanvasController.h"

#include <string>

#include "engine/core/Fields.h"
#include "game/foundations/DebugX.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/spawning/InputManager.h"
#include "game/ui/CanvasSwitchPanel.h"

namespace Corvalis::Scripts::UI {

namespace GameplayPanels {
std::string_view CanvasTypeName(CanvasType type) noexcept {
    switch (type) {
        case CanvasType::Shop: return "Shop";
        case CanvasType::Gameplay: return "Gameplay";
        case CanvasType::Upgrade: return "Upgrade";
        case CanvasType::Debug: return "Debug";
    }
    // Reached only by a value outside the enumerators, such as a cast integer. The names are
    // string literals, so the returned view stays valid.
    return "Unknown";
}
}  // namespace GameplayPanels

void GlobalCanvasController::OnStart() {
    if (BaseUIPanel* currency = _currencyPanel.Get()) currency->ShowInstant();
    if (BaseUIPanel* tabs = _canvasSwitchPanel.Get()) tabs->ShowInstant();
    ShowCanvas(CanvasType::Gameplay);
    _gameplayManager = Managers::GameplayManager::Instance();
}

// Returns null both for a canvas left empty and for a value outside the enumerators. ShowCanvas
// relies on this to refuse a switch before it changes any state.
BaseCanvasController* GlobalCanvasController::GetCanvas(CanvasType canvasType) const {
    switch (canvasType) {
        case CanvasType::Shop: return _shopCanvas.Get();
        case CanvasType::Gameplay: return _gameplayCanvas.Get();
        case CanvasType::Upgrade: return _upgradeCanvas.Get();
        case CanvasType::Debug: return _debugCanvas.Get();
    }
    return nullptr;
}

bool GlobalCanvasController::ShowCanvas(CanvasType canvasType) {
    BaseCanvasController* shown = GetCanvas(canvasType);
    if (!shown) {
        Utils::DebugX::Error("Current type: " + std::string(GameplayPanels::CanvasTypeName(canvasType)) + " not found!");
        return false;
    }
    _currentCanvasType = canvasType;
    // The chosen canvas is hidden here too and shown again below, so asking for the current canvas
    // runs a full hide and show.
    for (CanvasType type : {CanvasType::Shop, CanvasType::Gameplay, CanvasType::Upgrade, CanvasType::Debug})
        if (BaseCanvasController* canvas = GetCanvas(type)) canvas->HideInstant();
    // The battlefield takes taps only while the battle itself is on screen.
    if (Managers::InputManager* input = Managers::InputManager::Instance()) {
        if (canvasType == CanvasType::Gameplay)
            input->UnlockTap();
        else
            input->LockTap();
    }
    shown->ShowInstant();
    return true;
}

// The field holds the base panel type, so the cast gives null when the authored panel is of
// another class, as well as when none is authored.
SharedPanels::CanvasSwitchPanel* GlobalCanvasController::CanvasSwitchPanel() const {
    return dynamic_cast<SharedPanels::CanvasSwitchPanel*>(_canvasSwitchPanel.Get());
}

void GlobalCanvasController::RegisterFields(Engine::TypeBuilder<GlobalCanvasController>& t) {
    t.Field("_currencyPanel", &GlobalCanvasController::_currencyPanel)
        .Field("_canvasSwitchPanel", &GlobalCanvasController::_canvasSwitchPanel)
        .Field("_shopCanvas", &GlobalCanvasController::_shopCanvas)
        .Field("_gameplayCanvas", &GlobalCanvasController::_gameplayCanvas)
        .Field("_upgradeCanvas", &GlobalCanvasController::_upgradeCanvas)
        .Field("_debugCanvas", &GlobalCanvasController::_debugCanvas);
}

BK_REGISTER_TYPE(GlobalCanvasController, "GlobalCanvasController") { GlobalCanvasController::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI
