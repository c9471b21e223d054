/*
 * Collects the authored panels into a map at creation, after which showing and looking up a panel
 * go through that map and no longer through the fields.
 */
#include "game/ui/PanelTypeCanvasController.h"

#include <string>
#include <utility>

#include "game/foundations/DebugX.h"

namespace Corvalis::Scripts::UI {

using Utils::DebugX;

void PanelTypeCanvasController::OnCreate() {
    _panels.clear();
    // The table points at the fields instead of copying them; only references that resolve to a
    // panel are copied into the map.
    const std::pair<UpgradePanelType, const Engine::Ref<BaseUIPanel>*> authored[] = {
        {UpgradePanelType::Upgrade, &_upgradePanel},
        {UpgradePanelType::Shop, &_shopPanel},
        {UpgradePanelType::Debug, &_debugPanel}};
    for (const auto& [type, panel] : authored)
        if (panel->Get()) _panels.emplace(type, *panel);
}

void PanelTypeCanvasController::OnStart() {
    if (_panels.empty())
        DebugX::Error(gameObject()->Path() + ": " + TypeName() +
                      " has no panel: author \"_upgradePanel\" (or \"_shopPanel\", \"_debugPanel\")");
    ShowPanel(UpgradePanelType::Upgrade);
}

void PanelTypeCanvasController::ShowPanel(UpgradePanelType panelType) {
    const auto found = _panels.find(panelType);
    // A registered panel may have been destroyed since creation, so the reference is checked as
    // well. Returning before the loop keeps the current panel visible when the requested one
    // cannot be shown.
    if (found == _panels.end() || !found->second.Get()) return;
    for (const auto& [type, panel] : _panels)
        if (BaseUIPanel* p = panel.Get()) p->HideInstant();
    found->second->ShowInstant();
}

BaseUIPanel* PanelTypeCanvasController::GetPanel(UpgradePanelType panelType) const {
    const auto found = _panels.find(panelType);
    BaseUIPanel* panel = found == _panels.end() ? nullptr : found->second.Get();
    if (!panel)
        DebugX::Error(gameObject()->Path() + ": " + TypeName() + " has no panel of type " +
                      std::string(UpgradePanelTypeName(panelType)));
    return panel;
}

}  // namespace Corvalis::Scripts::UI
