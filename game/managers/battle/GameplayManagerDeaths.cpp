// GameplayManager: deaths, waves, victory and defeat.
#include "engine/core/World.h"
#include "engine/navigation/NavSurface.h"
#include "engine/tween/TransformTweens.h"
#include "game/app/RunStats.h"
#include "game/data/GameplayDataSO.h"
#include "game/foundations/PrefsCenter.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/placeables/Building.h"
#include "game/placeables/Unit.h"

namespace Corvalis::Scripts::Managers {

using ApplicationCore::RunStats;
using Placeables::Building;
using Placeables::Unit;
using Utils::PrefsCenter;
using PlaceableType = Data::PlaceableType;

namespace {

// How far a sinking corpse goes down, world units, and over how long.
constexpr float kSinkDepth = 1;
constexpr float kSinkSeconds = 0.9f;

bool IsBuildingKind(PlaceableType t) { return t == PlaceableType::Building || t == PlaceableType::Castle; }

}  // namespace

void GameplayManager::StartMatch() { _gameOver = false; }

void GameplayManager::OnPlaceableDead(Placeable* p) {
    if (!p) return;
    p->OnDie.RemoveListener<&GameplayManager::OnPlaceableDead>(this);
    const PlaceableType kind = p->GetPlaceableType();
    if (kind == PlaceableType::Obstacle) {
        StartRoutine(RebuildNavmesh());
        return;
    }
    if (kind == PlaceableType::Spell) return;
    auto* fighter = dynamic_cast<ThinkingPlaceable*>(p);
    if (!fighter) return;

    if (kind == PlaceableType::Unit) {
        if (auto* unit = dynamic_cast<Unit*>(fighter)) unit->SetIsDead(true);
        _registry.Discharge(*fighter);
        StartRoutine(Dispose(p));
        return;
    }
    if (IsBuildingKind(kind)) {
        _registry.Discharge(*fighter);
        if (auto* building = dynamic_cast<Building*>(fighter)) building->StopCarving();  // the rebuild below sees its spot free
        StartRoutine(RebuildNavmesh());
        if (kind != PlaceableType::Castle) StartRoutine(Dispose(p));  // a fallen castle stays
    }
}

Engine::Routine GameplayManager::Dispose(Engine::Ref<Placeable> p) {
    co_await Engine::WaitSeconds(_disposeSinkWait);
    if (Placeable* live = p.Get()) Engine::Tweens::BlendableLocalMoveBy(live->transform(), Engine::Vector3(0, -kSinkDepth, 0), kSinkSeconds);
    co_await Engine::WaitSeconds(_disposeDestroyWait);
    if (Placeable* live = p.Get()) Engine::World::Current().Destroy(live->gameObject());
}

Engine::Routine GameplayManager::RebuildNavmesh() {
    co_await Engine::EndOfFrame();  // objects destroyed in this frame are gone by then
    RebuildNavmeshNow();
}

void GameplayManager::RebuildNavmeshNow() {
    if (Engine::NavSurface* surface = _navMesh.Get()) surface->BuildNavMesh();
}

void GameplayManager::OnCastleDead(Placeable* c) {
    if (!c) return;
    const bool opponentsCastle = _opponentCastle && _opponentCastle.Get() == c->gameObject();
    if (opponentsCastle) {
        ++_currentWave;
        PrefsCenter::SetWave(_currentWave);
    }
    OnCastleDestroyed.Invoke(c->faction);
    _gameOver = true;
    ++(opponentsCastle ? RunStats::Get().matchesWon : RunStats::Get().matchesLost);
}

void GameplayManager::NextWave() {
    Engine::GameObject* opponentCastle = _opponentCastle.Get();
    Engine::GameObject* playersCastle = _playersCastle.Get();
    if (!opponentCastle || !playersCastle || !opponentCastle->GetComponent<Building>() || !playersCastle->GetComponent<Building>()) return;
    SetupPlaceable(opponentCastle, _castlePDataSo, Faction::Opponent, DeckType::None, nullptr);
    SetupPlaceable(playersCastle, _castlePDataSo, Faction::Player, DeckType::None, nullptr);
    _hasWaveCompleted = false;
    StartMatch();
}

void GameplayManager::WaveComplete() {
    _hasWaveCompleted = true;
    ++RunStats::Get().wavesWon;
    OnWaveFinished.Invoke();
    RemoveAllUnits();
}

void GameplayManager::RemoveAllUnits() {
    _registry.Walk([this](ThinkingPlaceable& p) {
        if (p.GetPlaceableType() == PlaceableType::Unit) Engine::World::Current().Destroy(p.gameObject());
        if (p.GetPlaceableType() == PlaceableType::Castle) p.OnDie.RemoveAllListeners();
        _registry.Discharge(p);
    });
    // Entries whose objects were destroyed without a death would otherwise stay as empty handles.
    _registry.DropDestroyed();
}

void GameplayManager::TutorialPassed() {
    _isTutorialPassed = true;
    PrefsCenter::SetTutorialPassed(true);
}

void GameplayManager::OnWinnerCheck(Faction faction) {
    if (faction != Faction::Player) return;
    ++_currentWave;
    PrefsCenter::SetWave(_currentWave);
}

bool GameplayManager::IsMaxedWave() {
    if (!_isTutorialPassed) return false;
    // Decided once per wave: raising the limit must not turn the wave's later
    // buildings (a gate after the castle) back into fortified ones.
    if (_limitDecidedInWave == _currentWave) return _isLimitWave;
    _limitDecidedInWave = _currentWave;
    _isLimitWave = _currentWave >= MaxWaves();
    if (_isLimitWave) {
        SetMaxWaves(MaxWaves() + Settings().WaveIncrement());
        PrefsCenter::SetMaxWave(MaxWaves());
    }
    return _isLimitWave;
}

}  // namespace Corvalis::Scripts::Managers
