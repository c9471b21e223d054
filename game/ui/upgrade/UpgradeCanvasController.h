// UpgradeCanvasController: the upgrade canvas, one of its panels at a time
// (PanelTypeCanvasController); when first activated it shows the upgrade panel.
#pragma once

#include "game/ui/PanelTypeCanvasController.h"

namespace Corvalis::Scripts::UI::Upgrade {

class UpgradeCanvasController final : public Engine::Behaviour<UpgradeCanvasController, PanelTypeCanvasController> {
public:
    static void RegisterFields(Engine::TypeBuilder<UpgradeCanvasController>& t) { RegisterPanelFields(t); }
};

}  // namespace Corvalis::Scripts::UI::Upgrade
