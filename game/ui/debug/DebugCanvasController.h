// DebugCanvasController: the debug canvas, which the global canvas controller
// shows on request in place of the battle canvas. It holds the canvas's
// panels by UpgradePanelType and shows one at a time (PanelTypeCanvasController);
// a type with no panel authored is simply not shown. When first activated it
// shows its Upgrade panel, if it has one; the debug panel itself is authored
// under Debug and shows as authored.
#pragma once

#include "game/ui/PanelTypeCanvasController.h"

namespace Corvalis::Scripts::UI {

class DebugCanvasController final : public Engine::Behaviour<DebugCanvasController, PanelTypeCanvasController> {
public:
    static void RegisterFields(Engine::TypeBuilder<DebugCanvasController>& t) { RegisterPanelFields(t); }
};

}  // namespace Corvalis::Scripts::UI
