// Forward declarations of the managers and data records that headers name by
// pointer or reference, so a header says what it uses in one include instead
// of repeating the declarations.
#pragma once

namespace Corvalis::Scripts::Managers {
class CardManager;         // game/managers/cards/CardManager.h
class GameplayManager;     // game/managers/battle/GameplayManager.h
class GlobalManager;       // game/app/GlobalManager.h
class PlaceableRegistry;   // game/managers/battle/PlaceableRegistry.h
class PlayerStatsManager;  // game/managers/progression/PlayerStatsManager.h
class SpawnManager;        // game/managers/spawning/SpawnManager.h
class UnitStatsManager;    // game/managers/progression/UnitStatsManager.h
}  // namespace Corvalis::Scripts::Managers

namespace Corvalis::Scripts::Data {
class CardDataSO;       // game/data/CardDataSO.h
class DeckData;         // game/data/DeckData.h
class GameplayDataSO;   // game/data/GameplayDataSO.h
class MainMenuSO;       // game/data/MainMenuSO.h
class PlaceableDataSO;  // game/data/PlaceableDataSO.h
}  // namespace Corvalis::Scripts::Data
