/*
 * Registers the upgrade canvas type by name, with the fields of its panel base.
 */
#include "game/ui/upgrade/UpgradeCanvasController.h"

namespace Corvalis::Scripts::UI::Upgrade {

BK_REGISTER_TYPE(UpgradeCanvasController, "UpgradeCanvasController") { UpgradeCanvasController::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI::Upgrade
