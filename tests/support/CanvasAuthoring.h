// Canvases a test adds to the battle's global canvas controller where the
// battle scene has none of that type yet, set through the friend it names.
#pragma once

#include "game/ui/GlobalCanvasController.h"

namespace Corvalis::Scripts::UI {

struct GlobalCanvasControllerAuthoring {
    static void SetUpgradeCanvas(GlobalCanvasController& c, BaseCanvasController* canvas) { c._upgradeCanvas = canvas; }
    static void SetDebugCanvas(GlobalCanvasController& c, BaseCanvasController* canvas) { c._debugCanvas = canvas; }
};

}  // namespace Corvalis::Scripts::UI
