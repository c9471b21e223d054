/*
 * Registers the debug canvas controller, with its inherited panel fields, by name.
 */
#include "game/ui/debug/DebugCanvasController.h"

namespace Corvalis::Scripts::UI {

BK_REGISTER_TYPE(DebugCanvasController, "DebugCanvasController") { DebugCanvasController::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI
