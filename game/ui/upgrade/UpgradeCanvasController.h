// UpgradeCanvasController: the upgrade canvas, one of its panels at a time.
//
// The panels are authored one field per type (`_upgradePanel`, `_shopPanel`,
// `_debugPanel`); at creation the authored ones fill `_panels`, and a type
// left empty is not registered. When first activated the canvas shows its
// upgrade panel. ShowPanel of an unregistered type does nothing; GetPanel of
// one reports the content mistake and returns none. A canvas with no panel
// at all is reported once, naming the object and the fields to fill.
#pragma once

#include <map>

#include "engine/core/Fwd.h"
#include "game/ui/BaseUIPanel.h"
#include "game/ui/UpgradePanelType.h"

namespace Corvalis::Scripts::UI::Upgrade {

class UpgradeCanvasController final : public Engine::Behaviour<UpgradeCanvasController, BaseCanvasController> {
public:
    // Hides every registered panel, then shows `panelType`'s at once; nothing when it is not registered.
    void ShowPanel(UpgradePanelType panelType);
    // The panel registered for the type; none (and an error) when it is not registered.
    [[nodiscard]] BaseUIPanel* GetPanel(UpgradePanelType panelType) const;

    static void RegisterFields(Engine::TypeBuilder<UpgradeCanvasController>& t);

protected:
    // Registers the authored panels.
    void OnCreate() override;
    // Shows the upgrade panel.
    void OnStart() override;

private:
    friend struct UpgradeCanvasControllerAuthoring;  // tests author panels on canvases built in code

    // ---- authored, each optional ----
    Engine::Ref<BaseUIPanel> _upgradePanel;
    Engine::Ref<BaseUIPanel> _shopPanel;
    Engine::Ref<BaseUIPanel> _debugPanel;
    // ---- live ----
    std::map<UpgradePanelType, Engine::Ref<BaseUIPanel>> _panels;  // the authored panels by type
};

}  // namespace Corvalis::Scripts::UI::Upgrade
