// MainMenuSO: what the main menu shows beside its panels: the unit models
// that stand on the fort (one per spawn point of the menu's manager) and the
// store's item pictures.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Fields.h"

namespace Corvalis::Scripts::Data {

class MainMenuSO final : public Engine::DataAsset {
public:
    [[nodiscard]] const std::vector<Engine::Template*>& DecorUnitPrefabs() const noexcept { return _decorUnitPrefabs; }
    [[nodiscard]] const std::vector<std::string>& ItemSprites() const noexcept { return itemSprites; }

    static void RegisterFields(Engine::TypeBuilder<MainMenuSO>& t);

    std::vector<std::string> itemSprites;  // sprite names of the store's items; no flow reads them yet

private:
    std::vector<Engine::Template*> _decorUnitPrefabs;  // object templates, in spawn-point order
};

}  // namespace Corvalis::Scripts::Data
