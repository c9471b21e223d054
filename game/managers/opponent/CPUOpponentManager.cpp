/*
 * Runs the opponent's waves with one repeating timer per active card. StartActing creates the
 * timers; each waits its card's cooldown, announces a card use and adds to a count shared by all
 * timers. When the count reaches the quota, the wave stops, the quota grows and OnMaxUnitsReached
 * is raised. Nothing here starts the next wave, so that is left to a caller of StartActing.
 */
#include "game/managers/opponent/CPUOpponentManager.h"

#include <string>

#include "engine/core/Fields.h"
#include "game/data/CardDataSO.h"
#include "game/data/DeckData.h"
#include "game/foundations/DebugX.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/cards/DeckLoader.h"
#include "game/managers/cards/DeckManager.h"

namespace Corvalis::Scripts {

using Managers::GameplayManager;
using Utils::DebugX;
using Faction = Placeables::Placeable::Faction;

namespace {
// Before the tutorial is passed every wave has this quota.
constexpr int kTutorialQuota = 5;
}  // namespace

void CPUOpponentManager::Init() {
    _gameplayManager = GameplayManager::Instance();
    _spawnManager = Managers::SpawnManager::Instance();
    if (const GameplayManager* match = _gameplayManager.Get(); match && !match->IsTutorialPassed()) {
        // Replaces both authored amounts, so with no growth each wave before the tutorial is
        // passed ends at 5 units.
        _maxUnitAmount = kTutorialQuota;
        _increaseEachWaveUnitAmount = 0;
    }
    if (GameplayManager* match = _gameplayManager.Get()) {
        match->OnMergeValid.RemoveListener<&CPUOpponentManager::OnMergeUnit>(this);  // a second Init attaches it once
        match->OnMergeValid.AddListener<&CPUOpponentManager::OnMergeUnit>(this);
    }
    LoadDeck();
}

void CPUOpponentManager::LoadDeck() {
    if (!_aiDeck) {
        DebugX::Error(gameObject()->Path() +
                      ": CPUOpponentManager: field \"_aiDeck\" is not set; no opponent deck is loaded");
        return;
    }
    auto* loader = gameObject()->AddComponent<DeckLoader>();
    // The listener is bound to this component: if the battle ends first, it is never called.
    loader->OnDeckLoaded.AddListener<&CPUOpponentManager::DeckLoaded>(this);
    loader->LoadDeck(_aiDeck);
}

void CPUOpponentManager::DeckLoaded() { DebugX::Track("AI deck loaded"); }

// ---- waves -------------------------------------------------------------------------------------------

void CPUOpponentManager::StartActing() {
    // The list is fetched once and kept. If it came back empty, the next StartActing tries again.
    if (_AICards.empty())
        if (const Managers::DeckManager* deck = Managers::DeckManager::Instance()) _AICards = deck->GetAllCards();
    // Set before any timer is created, because the timers loop only while it is true.
    act = true;
    _hasMaxUnitsReached = false;
    StopAllTimers();
    _spawnRoutines.clear();
    for (const Data::CardDataSO* card : _AICards)
        if (card->CardActiveLevel > 0) AddSpawnRoutine(card);
}

void CPUOpponentManager::StopActing() {
    act = false;
    StopAllTimers();  // the entries stay until the next StartActing
}

void CPUOpponentManager::StopAllTimers() {
    for (const auto& [id, routine] : _spawnRoutines) StopRoutine(routine);
}

void CPUOpponentManager::AddSpawnRoutine(const Data::CardDataSO* cardDataSo) {
    if (!cardDataSo) return;
    // Keeps one timer per CardID: adding a card again stops the old timer and starts its cooldown
    // afresh.
    if (auto it = _spawnRoutines.find(cardDataSo->CardID); it != _spawnRoutines.end()) {
        StopRoutine(it->second);
        _spawnRoutines.erase(it);
    }
    _spawnRoutines[cardDataSo->CardID] = StartRoutine(CreateRandomUnit(cardDataSo));
}

Engine::Routine CPUOpponentManager::CreateRandomUnit(const Data::CardDataSO* cardDataSo) {
    // The record is shared and lives for the run; its cooldown is read anew each turn.
    while (act) {
        // The wait comes before the spawn, so a cooldown of 3 seconds gives the first unit at 3,
        // then 6, then 9.
        co_await Engine::WaitSeconds(cardDataSo->SpawnCooldown);
        SpawnUnit(cardDataSo);
        CheckSpawnedUnitAmount();  // may stop this very timer: it ends when this turn returns
    }
}

void CPUOpponentManager::SpawnUnit(const Data::CardDataSO* cardDataSo) {
    const Managers::SpawnManager* spawn = _spawnManager.Get();
    // Returns before the count goes up, so a turn without a spawn manager does not bring the wave
    // nearer its quota.
    if (!spawn) {
        DebugX::Error("SpawnManager is null");
        return;
    }
    OnCardUsed.Invoke(cardDataSo, spawn->GetRandomPosInForbiddenArea(), Faction::Opponent, _deckType);
    ++_currentUnitAmount;
}

void CPUOpponentManager::CheckSpawnedUnitAmount() {
    if (_currentUnitAmount < _maxUnitAmount) return;
    // With a quota of 10 and an increase of 2, the tenth unit resets the count to 0 and makes the
    // next quota 12.
    _currentUnitAmount = 0;
    _maxUnitAmount += _increaseEachWaveUnitAmount;
    StopActing();
    _hasMaxUnitsReached = true;
    // Raised last, once the count, quota, timers and flag are settled. A listener may therefore
    // call StartActing directly, and nothing afterwards here overwrites the new wave's state.
    OnMaxUnitsReached.Invoke();
}

void CPUOpponentManager::RegisterFields(Engine::TypeBuilder<CPUOpponentManager>& t) {
    // The quota is tested only after a spawn, so 1 is the smallest wave that can occur, which is
    // where its range begins.
    t.Field("_aiDeck", &CPUOpponentManager::_aiDeck)
        .Field("_deckType", &CPUOpponentManager::_deckType)
        .Field("_maxUnitAmount", &CPUOpponentManager::_maxUnitAmount, Engine::Range{1, 1e6}, "units")
        .Field("_increaseEachWaveUnitAmount", &CPUOpponentManager::_increaseEachWaveUnitAmount, Engine::Range{0, 1e6},
               "units");
}

BK_REGISTER_TYPE(CPUOpponentManager, "CPUOpponentManager") { CPUOpponentManager::RegisterFields(t); }

}  // namespace Corvalis::Scripts
