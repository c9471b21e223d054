// PanelTypeCanvasController: a canvas controller whose panels are keyed by
// UpgradePanelType, one shown at a time (the upgrade and the debug canvas).
//
// The panels are authored one field per type (`_upgradePanel`, `_shopPanel`,
// `_debugPanel`); at creation the authored ones fill `_panels`, and a type
// left empty is not registered. When first activated the canvas shows its
// Upgrade panel, if it has one. ShowPanel of an unregistered type does
// nothing; GetPanel of one reports the content mistake and returns none. A
// canvas with no panel at all is reported once, naming the object and the
// fields to fill.
#pragma once

#include <map>

#include "engine/core/Fields.h"
#include "game/ui/BaseUIPanel.h"
#include "game/ui/UpgradePanelType.h"

namespace Corvalis::Scripts::UI {

class PanelTypeCanvasController : public BaseCanvasController {
public:
    // Hides every registered panel, then shows `panelType`'s at once; nothing when it is not registered.
    void ShowPanel(UpgradePanelType panelType);
    // The panel registered for the type; none (and an error) when it is not registered.
    [[nodiscard]] BaseUIPanel* GetPanel(UpgradePanelType panelType) const;

    // Registers the three panel fields on a derived controller.
    template <class T>
    static void RegisterPanelFields(Engine::TypeBuilder<T>& t) {
        t.Field("_upgradePanel", &PanelTypeCanvasController::_upgradePanel)
            .Field("_shopPanel", &PanelTypeCanvasController::_shopPanel)
            .Field("_debugPanel", &PanelTypeCanvasController::_debugPanel);
    }

protected:
    // Registers the authored panels.
    void OnCreate() override;
    // Shows the Upgrade panel.
    void OnStart() override;

private:
    friend struct PanelTypeCanvasControllerAuthoring;  // tests author panels on canvases built in code

    // ---- authored, each optional ----
    Engine::Ref<BaseUIPanel> _upgradePanel;
    Engine::Ref<BaseUIPanel> _shopPanel;
    Engine::Ref<BaseUIPanel> _debugPanel;
    // ---- live ----
    std::map<UpgradePanelType, Engine::Ref<BaseUIPanel>> _panels;  // the authored panels by type
};

}  // namespace Corvalis::Scripts::UI
