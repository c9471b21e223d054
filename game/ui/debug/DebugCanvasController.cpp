#include "game/ui/debug/DebugCanvasController.h"

#include "engine/core/Fields.h"

namespace Corvalis::Scripts::UI {

void DebugCanvasController::OnStart() { ShowPanel(UpgradePanelType::Upgrade); }

BaseUIPanel* DebugCanvasController::GetPanel(UpgradePanelType panelType) const {
    switch (panelType) {
        case UpgradePanelType::Upgrade: return _upgradePanel.Get();
        case UpgradePanelType::Shop: return _shopPanel.Get();
        case UpgradePanelType::Debug: return _debugPanel.Get();
    }
    return nullptr;
}

void DebugCanvasController::ShowPanel(UpgradePanelType panelType) {
    BaseUIPanel* shown = GetPanel(panelType);
    if (!shown) return;
    for (UpgradePanelType each : {UpgradePanelType::Upgrade, UpgradePanelType::Shop, UpgradePanelType::Debug})
        if (BaseUIPanel* panel = GetPanel(each)) panel->HideInstant();
    shown->ShowInstant();
}

void DebugCanvasController::RegisterFields(Engine::TypeBuilder<DebugCanvasController>& t) {
    t.Field("_upgradePanel", &DebugCanvasController::_upgradePanel)
        .Field("_shopPanel", &DebugCanvasController::_shopPanel)
        .Field("_debugPanel", &DebugCanvasController::_debugPanel);
}

BK_REGISTER_TYPE(DebugCanvasController, "DebugCanvasController") { DebugCanvasController::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI
