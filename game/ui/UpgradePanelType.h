// UpgradePanelType: the panel keys of the upgrade canvas and the debug canvas.
#pragma once

namespace Corvalis::Scripts::UI {

enum class UpgradePanelType { Upgrade = 0, Shop = 1, Debug = 2 };

}  // namespace Corvalis::Scripts::UI
