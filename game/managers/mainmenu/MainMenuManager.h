// MainMenuManager: the main menu scene's manager.
//
// It takes the run's player stats, deck and unit stats managers when first
// activated (read-only for the menu's panels) and stands the decor units of
// its MainMenuSO on the fort: template i at spawn point i, each a child of its
// spot, whose object is renamed after the clone ("Warrior_SpawnPoint"). The
// templates and the spots must pair up one to one; when their counts differ
// it writes one error and places nothing.
#pragma once

#include <vector>

#include "engine/core/Fwd.h"
#include "game/foundations/BaseInstance.h"
#include "game/foundations/Fwd.h"

namespace Corvalis::Scripts::Utils {
class SpawnPointController;
}
namespace Engine {
class Template;
}

namespace Corvalis::Scripts::Managers {

class PlayerStatsManager;
class DeckManager;
class UnitStatsManager;

class MainMenuManager final : public Utils::BaseInstance<MainMenuManager> {
public:
    [[nodiscard]] Managers::PlayerStatsManager* PlayerStatsManager() const noexcept;
    [[nodiscard]] Managers::DeckManager* DeckManager() const noexcept;
    [[nodiscard]] Managers::UnitStatsManager* UnitStatsManager() const noexcept;
    [[nodiscard]] Data::MainMenuSO* MainMenuSO() const noexcept { return _mainMenuSO; }
    // The data asset's decor templates (none without an asset).
    [[nodiscard]] const std::vector<Engine::Template*>& UnitOnFortPrefabs() const noexcept;

    // Stands the decor units on the spawn points (above).
    void SetupMainMenu();

    static void RegisterFields(Engine::TypeBuilder<MainMenuManager>& t);

protected:
    void OnStart() override;

private:
    Engine::Ref<Managers::PlayerStatsManager> _playerStatsManager;  // taken when first activated
    Engine::Ref<Managers::DeckManager> _deckManager;                // taken when first activated
    Engine::Ref<Managers::UnitStatsManager> _unitStatsManager;      // taken when first activated
    Data::MainMenuSO* _mainMenuSO = nullptr;                        // authored: the decor templates
    std::vector<Engine::Ref<Utils::SpawnPointController>> _spawnPoint;  // authored: the fort's spots, in template order
};

}  // namespace Corvalis::Scripts::Managers
