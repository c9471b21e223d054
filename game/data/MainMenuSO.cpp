/*
 * Registers the menu's two content lists from a static member, since the template list is private.
 */
#include "game/data/MainMenuSO.h"

namespace Corvalis::Scripts::Data {

void MainMenuSO::RegisterFields(Engine::TypeBuilder<MainMenuSO>& t) {
    t.Field("_decorUnitPrefabs", &MainMenuSO::_decorUnitPrefabs).Field("itemSprites", &MainMenuSO::itemSprites);
}

BK_REGISTER_TYPE(MainMenuSO, "MainMenuSO") { MainMenuSO::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Data
