// CPUOpponentManager: the opponent's side of a battle.
//
// It decides only when and what to spawn; its units choose targets and fight
// on their own. For every card of its list it runs a timer that sends one
// opponent unit of that card every SpawnCooldown seconds to a random point of
// the forbidden area, through OnCardUsed (the match manager's UseCard). Each
// wave has a quota: once that many units are out it stops every timer, marks
// the quota reached (the match manager's end-of-wave test reads it), raises
// OnMaxUnitsReached and grows the quota for the next wave. One card use counts
// as one unit, however many placeables the card makes.
//
// The card list is the player's deck, taken once at the first StartActing;
// a card spawns while its record's active level is above 0. An opponent
// unit's level comes from the wave number, not from the card. Init also loads
// the opponent's own deck asset; a loader destroyed before the load completes
// (the battle left early) calls no one.
//
// It merges its units on the match manager's merge tick (OnMergeValid),
// attached in Init, whether spawning or not, until it is destroyed.
//
// Idle → acting at StartActing → idle again when the quota is reached or a
// castle falls (StopActing). Timers are routines of this component; the map
// holds their handles only.
#pragma once

#include <map>
#include <vector>

#include "engine/core/Fwd.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/foundations/BaseInstance.h"
#include "game/foundations/CustomAction.h"
#include "game/foundations/Fwd.h"
#include "game/managers/spawning/SpawnManager.h"

namespace Corvalis::Scripts {

class CPUOpponentManager : public Utils::BaseInstance<CPUOpponentManager> {
public:
    Managers::CardUsedList OnCardUsed;        // one call per opponent spawn
    Utils::CustomAction<> OnMaxUnitsReached;  // the wave's quota is out

    bool act = false;  // spawning

    // Takes the managers, sets the tutorial's quota, loads the opponent's deck
    // (the match manager's delayed set-up, after the spawn manager's Init).
    void Init();
    void LoadDeck();
    // The opponent's deck loader finished.
    void DeckLoaded();
    // Starts the wave: every eligible card's timer from the start of its cooldown.
    void StartActing();
    // Stops every timer.
    void StopActing();
    // (Re)starts one card's timer.
    void AddSpawnRoutine(const Data::CardDataSO* cardDataSo);
    // One opponent spawn of that card at a random point of the forbidden area.
    void SpawnUnit(const Data::CardDataSO* cardDataSo);
    // Ends the wave's spawning once the quota is out.
    void CheckSpawnedUnitAmount();
    [[nodiscard]] bool HasMaxUnitsReached() const noexcept { return _hasMaxUnitsReached; }

    [[nodiscard]] int MaxUnitAmount() const noexcept { return _maxUnitAmount; }
    [[nodiscard]] int CurrentUnitAmount() const noexcept { return _currentUnitAmount; }
    [[nodiscard]] const std::vector<Data::CardDataSO*>& AICards() const noexcept { return _AICards; }

    // The merge tick's handler (CPUOpponentMerges.cpp): one of its units, picked at
    // random, merges into an equal one nearby and leaves the field as if it had
    // died (its reward paid, the end of the wave tested). One attempt a tick.
    void OnMergeUnit();

    static void RegisterFields(Engine::TypeBuilder<CPUOpponentManager>& t);

protected:
    // Detaches the merge handler from a match manager still there.
    void OnInstanceDestroyed() override;

private:
    friend struct CPUOpponentManagerAuthoring;

    Engine::Routine CreateRandomUnit(const Data::CardDataSO* cardDataSo);
    void StopAllTimers();

    // ---- taken in Init ----
    Engine::Ref<Managers::GameplayManager> _gameplayManager;
    Engine::Ref<Managers::SpawnManager> _spawnManager;

    // ---- authored ----
    Data::DeckData* _aiDeck = nullptr;                // the opponent's deck asset (shared)
    Data::DeckType _deckType = Data::DeckType::Idle;  // sent with every spawn
    int _maxUnitAmount = 10;                          // units, >= 1: the current wave's quota
    int _increaseEachWaveUnitAmount = 10;             // units, >= 0: added each time the quota is out

    // ---- live ----
    bool _hasMaxUnitsReached = false;
    std::map<int, Engine::RoutineHandle> _spawnRoutines;  // card ID → its timer
    std::vector<Data::CardDataSO*> _AICards;              // filled once per battle (shared records)
    int _currentUnitAmount = 0;                           // spawned toward the current quota
};

}  // namespace Corvalis::Scripts
