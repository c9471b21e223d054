/*
 * Caches the run-wide managers at start, then pairs decor templates with spawn points by index and
 * clones each template onto its spot. SetupMainMenu checks the counts first and each pair
 * afterwards, so a count mismatch stops everything while a hole costs one spot.
 */
#include "game/managers/mainmenu/MainMenuManager.h"

#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/data/MainMenuSO.h"
#include "game/foundations/SpawnPointController.h"
#include "game/managers/cards/DeckManager.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "game/managers/progression/UnitStatsManager.h"

namespace Corvalis::Scripts::Managers {

void MainMenuManager::OnStart() {
    _playerStatsManager = Managers::PlayerStatsManager::Instance();
    _deckManager = Managers::DeckManager::Instance();
    _unitStatsManager = Managers::UnitStatsManager::Instance();
    SetupMainMenu();
}

PlayerStatsManager* MainMenuManager::PlayerStatsManager() const noexcept { return _playerStatsManager.Get(); }
DeckManager* MainMenuManager::DeckManager() const noexcept { return _deckManager.Get(); }
UnitStatsManager* MainMenuManager::UnitStatsManager() const noexcept { return _unitStatsManager.Get(); }

const std::vector<Engine::Template*>& MainMenuManager::UnitOnFortPrefabs() const noexcept {
    // The getter returns a reference, so the no-asset case needs a list that outlives the call.
    static const std::vector<Engine::Template*> kNone;
    return _mainMenuSO ? _mainMenuSO->DecorUnitPrefabs() : kNone;
}

// Each call clones a new set and removes nothing, so one call per scene keeps one unit on each
// spot.
void MainMenuManager::SetupMainMenu() {
    const std::vector<Engine::Template*>& prefabs = UnitOnFortPrefabs();
    // With no asset the template list is empty: three spots then give 0 against 3 and the error,
    // while no spots at all match 0 against 0 and the loop does nothing.
    if (prefabs.size() != _spawnPoint.size()) {
        Engine::Log::Error("UnitOnFortPrefabs and SpawnPoint count are not equal");
        return;
    }
    for (size_t i = 0; i < prefabs.size(); ++i) {
        Utils::SpawnPointController* spot = _spawnPoint[i].Get();
        if (!prefabs[i] || !spot) {
            // A hole in either list: that spot stays empty, the others are placed.
            Engine::Log::Error("MainMenuManager: decor " + std::to_string(i) + " has no " + (spot ? "template" : "spawn point"));
            continue;
        }
        Engine::Transform& at = spot->transform();
        Engine::SceneObject* unit = Engine::World::Current().CloneObject(*prefabs[i], at.position(), at.rotation(), &at);
        // A failed clone leaves the spot's old name.
        if (unit) spot->gameObject()->name = unit->name + "_SpawnPoint";
    }
}

void MainMenuManager::RegisterFields(Engine::TypeBuilder<MainMenuManager>& t) {
    t.Field("_mainMenuSO", &MainMenuManager::_mainMenuSO).Field("_spawnPoint", &MainMenuManager::_spawnPoint);
}

BK_REGISTER_TYPE(MainMenuManager, "MainMenuManager") { MainMenuManager::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Managers
