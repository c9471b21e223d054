#include "game/ui/upgrade/UpgradeCanvasController.h"

#include <string>

#include "engine/core/Fields.h"
#include "game/foundations/DebugX.h"

namespace Corvalis::Scripts::UI::Upgrade {

using Utils::DebugX;

void UpgradeCanvasController::OnCreate() {
    _panels.clear();
    const std::pair<UpgradePanelType, const Engine::Ref<BaseUIPanel>*> authored[] = {
        {UpgradePanelType::Upgrade, &_upgradePanel},
        {UpgradePanelType::Shop, &_shopPanel},
        {UpgradePanelType::Debug, &_debugPanel}};
    for (const auto& [type, panel] : authored)
        if (panel->Get()) _panels.emplace(type, *panel);
}

void UpgradeCanvasController::OnStart() {
    if (_panels.empty())
        DebugX::Error(
            gameObject()->Path() +
            ": UpgradeCanvasController has no panel: author \"_upgradePanel\" (or \"_shopPanel\", \"_debugPanel\")");
    ShowPanel(UpgradePanelType::Upgrade);
}

void UpgradeCanvasController::ShowPanel(UpgradePanelType panelType) {
    const auto found = _panels.find(panelType);
    if (found == _panels.end() || !found->second.Get()) return;
    for (const auto& [type, panel] : _panels)
        if (BaseUIPanel* p = panel.Get()) p->HideInstant();
    found->second->ShowInstant();
}

BaseUIPanel* UpgradeCanvasController::GetPanel(UpgradePanelType panelType) const {
    const auto found = _panels.find(panelType);
    BaseUIPanel* panel = found == _panels.end() ? nullptr : found->second.Get();
    if (!panel)
        DebugX::Error(gameObject()->Path() + ": UpgradeCanvasController has no panel of type " +
                      std::string(UpgradePanelTypeName(panelType)));
    return panel;
}

void UpgradeCanvasController::RegisterFields(Engine::TypeBuilder<UpgradeCanvasController>& t) {
    t.Field("_upgradePanel", &UpgradeCanvasController::_upgradePanel)
        .Field("_shopPanel", &UpgradeCanvasController::_shopPanel)
        .Field("_debugPanel", &UpgradeCanvasController::_debugPanel);
}

BK_REGISTER_TYPE(UpgradeCanvasController, "UpgradeCanvasController") { UpgradeCanvasController::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI::Upgrade
