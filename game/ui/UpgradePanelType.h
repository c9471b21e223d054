// UpgradePanelType: the panel keys of the upgrade canvas and the debug canvas.
#pragma once

#include <string_view>

namespace Corvalis::Scripts::UI {

enum class UpgradePanelType { Upgrade = 0, Shop = 1, Debug = 2 };

[[nodiscard]] constexpr std::string_view UpgradePanelTypeName(UpgradePanelType type) noexcept {
    switch (type) {
        case UpgradePanelType::Upgrade:
            return "Upgrade";
        case UpgradePanelType::Shop:
            return "Shop";
        case UpgradePanelType::Debug:
            return "Debug";
    }
    return "Unknown";
}

}  // namespace Corvalis::Scripts::UI
