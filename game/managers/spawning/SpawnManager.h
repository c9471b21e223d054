// SpawnManager: where and when the player's warriors appear.
//
// It owns the battlefield's two ground areas: the placement area, where the
// player may put warriors, and the forbidden area, where the player may not
// and where the opponent's units appear. It turns an accepted tap (the input
// manager's OnPlacementAreaTap) into one use of a random unlocked card of the
// hand, paid with one mana; it runs one repeating timer for every unlocked
// card of the player's deck with an idle level above 0; and it hands out
// random ground points inside either area.
//
// It never creates a unit itself: every spawn leaves through OnCardUsed, to
// which the match manager attaches UseCard. The deck type sent decides the
// level the unit gets: Active for a tap, `_autoSpawnDeckType` (Idle) for a
// timer.
//
// Timers run from Init until the wave is won (OnWaveFinished stops them all)
// and start again from zero at the next wave. A timer's first spawn comes one
// full cooldown after it starts, never at once; a timer ends by itself only
// when it finds the match over. The timer map holds routine handles only; the
// routines belong to this component and end with it.
//
// Each area is a box volume laid flat: its object's local Y runs along world
// Z, so the ground extent is (scale x × size x) by (scale y × size y) around
// the object's position, at the object's height.
#pragma once

#include <map>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/data/UnitType.h"
#include "game/foundations/BaseInstance.h"
#include "game/foundations/CustomAction.h"
#include "game/data/UnitType.h"
#include "game/placeables/Placeable.h"
#include "game/foundations/Fwd.h"

namespace Engine {
class BoxCollider;
template <class T>
class TypeBuilder;
}  // namespace Engine

namespace Corvalis::Scripts::Managers {

class CardManager;
class GameplayManager;
class InputManager;
class ManaManager;

// The outlet of the spawn manager and the CPU opponent: one call per card use.
using CardUsedList =
    Utils::ListenerList<const Data::CardDataSO*, Engine::Vector3, Placeables::Placeable::Faction, Data::DeckType>;

class SpawnManager : public Utils::BaseInstance<SpawnManager> {
public:
    CardUsedList OnCardUsed;                                                  // one call per card use
    Utils::CustomAction<const Data::CardDataSO*> OnCardIdleSpawnInitialized;  // a card's timer began a new wait

    // Starts the idle timers and takes taps (the match manager's delayed
    // set-up, after the card and input managers' Init).
    void Init();
    // One tap placement: a random unlocked hand card at the hit point plus the
    // offset, then one mana spent. Nothing while a unit is dragged or when no
    // card is unlocked.
    void PlacePlayerUnit(Engine::RayHit hit);
    // (Re)starts the timers of every eligible card; at set-up and at each new wave.
    void StartIdleSpawn();
    // Stops every timer; also the listener of the match manager's OnWaveFinished.
    void StopSpawnRoutines();
    // (Re)starts one card's timer from the beginning of its cooldown; no checks.
    void AddSpawnRoutine(const Data::CardDataSO* cardDataSo);

    // A uniform ground point of the area ((0, 0, 0) when it has none).
    [[nodiscard]] Engine::Vector3 GetRandomPosInPlacementArea() const;
    [[nodiscard]] Engine::Vector3 GetRandomPosInForbiddenArea() const;

    // The placement area's ground extent: its centre, and its width (x) and depth (z).
    [[nodiscard]] Engine::Vector3 PlacementAreaCenter() const noexcept { return _placement.center; }
    [[nodiscard]] Engine::Vector3 PlacementAreaSize() const noexcept { return _placement.size; }

    // Whether a timer runs for that card ID (tests, the debug panel).
    [[nodiscard]] bool HasSpawnRoutine(int cardId) const { return _spawnRoutines.count(cardId) > 0; }
    [[nodiscard]] size_t SpawnRoutineCount() const noexcept { return _spawnRoutines.size(); }

    static void RegisterFields(Engine::TypeBuilder<SpawnManager>& t);

protected:
    void OnStart() override;

private:
    friend struct SpawnManagerAuthoring;

    struct Area {
        Engine::Vector3 size{0, 0, 0};    // x = width along world X, z = depth along world Z, y = 0
        Engine::Vector3 center{0, 0, 0};  // world position of the area's object
    };

    Engine::Routine UnitSpawnRoutine(const Data::CardDataSO* card);
    void SetupPlacementArea();
    void SetupForbiddenArea();
    static void SetupArea(Engine::Ref<Engine::BoxCollider>& volume, const char* tag, Area& area);
    [[nodiscard]] static Engine::Vector3 RandomPointIn(const Area& area);

    // ---- taken when first activated ----
    Engine::Ref<GameplayManager> _gameplayManager;
    Engine::Ref<InputManager> _inputManager;
    Engine::Ref<CardManager> _cardManager;
    Engine::Ref<ManaManager> _manaManager;

    // ---- live ----
    std::map<int, Engine::RoutineHandle> _spawnRoutines;  // card ID → its timer; at most one each

    // ---- authored (the volumes are found by tag when not assigned) ----
    Engine::Ref<Engine::BoxCollider> _placementArea;
    Area _placement;
    Engine::Ref<Engine::BoxCollider> _forbiddenArea;
    Area _forbidden;
    Data::DeckType _autoSpawnDeckType = Data::DeckType::Idle;  // sent with timer spawns
    Engine::Vector3 _inputCreationOffset{0, 0, 1};             // world units, added to the tapped point
};

}  // namespace Corvalis::Scripts::Managers
