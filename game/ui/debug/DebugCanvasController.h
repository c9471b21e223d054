// DebugCanvasController: the debug canvas, which the global canvas controller
// shows on request in place of the battle canvas. It holds the canvas's
// panels by UpgradePanelType and shows one at a time; a type with no panel
// authored is simply not shown. When first activated it shows its Upgrade
// panel, if it has one; the debug panel itself is authored under Debug and
// shows as authored.
//
// The panels are authored one field per type.
#pragma once

#include "engine/core/Fwd.h"
#include "game/ui/BaseUIPanel.h"
#include "game/ui/UpgradePanelType.h"

namespace Corvalis::Scripts::UI {

class DebugCanvasController final : public Engine::Behaviour<DebugCanvasController, BaseCanvasController> {
public:
    // Nothing without a panel of that type; otherwise hides every panel at once and shows that one.
    void ShowPanel(UpgradePanelType panelType);
    // The panel authored for the type, or none.
    [[nodiscard]] BaseUIPanel* GetPanel(UpgradePanelType panelType) const;

    static void RegisterFields(Engine::TypeBuilder<DebugCanvasController>& t);

protected:
    void OnStart() override;

private:
    Engine::Ref<BaseUIPanel> _upgradePanel;  // authored, each optional
    Engine::Ref<BaseUIPanel> _shopPanel;
    Engine::Ref<BaseUIPanel> _debugPanel;
};

}  // namespace Corvalis::Scripts::UI
