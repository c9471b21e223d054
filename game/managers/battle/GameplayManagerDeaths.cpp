// GameplayManager: deaths, waves, victory and defeat.
#include "engine/core/FrameProfile.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/navigation/NavAgent.h"
#include "engine/navigation/NavSurface.h"
#include "engine/tween/TransformTweens.h"
#include "game/analytics/BrightkeepEvents.h"
#include "game/foundations/RunStats.h"
#include "game/data/GameplayDataSO.h"
#include "game/effects/SoundCues.h"
#include "game/foundations/DebugX.h"
#include "game/foundations/PrefsCenter.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/opponent/CPUOpponentManager.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "game/managers/progression/UnitStatsManager.h"
#include "game/managers/spawning/SpawnManager.h"
#include "game/placeables/Building.h"
#include "game/placeables/Unit.h"

#include <algorithm>
#include <string>

namespace Corvalis::Scripts::Managers {

using ApplicationCore::RunStats;
using Placeables::Building;
using Placeables::Unit;
using Utils::DebugX;
using Utils::PrefsCenter;
using States = Placeables::ThinkingPlaceable::States;
using PlaceableType = Data::PlaceableType;

namespace {

// How far a sinking corpse goes down, world units, and over how long.
constexpr float kSinkDepth = 1;
constexpr float kSinkSeconds = 0.9f;

bool IsBuildingKind(PlaceableType t) { return t == PlaceableType::Building || t == PlaceableType::Castle; }

}  // namespace

void GameplayManager::StartMatch() {
    _gameOver = false;
    RunStats::Get().WaveStarted(_currentWave, Engine::Time::time());
    if (CPUOpponentManager* cpu = _cpuOpponentManager.Get()) cpu->StartActing();
}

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
        // Reported again after it left the field (a merge or a clean-up in the same frame): no second reward or sinking.
        if (!fighter->IsRegistered()) return;
        // A unit that leaves without dying (merged away) raised no OnDie: its attackers hear of it here.
        const bool leftAlive = fighter->state != States::Dead;
        if (auto* unit = dynamic_cast<Unit*>(fighter)) {
            unit->SetIsDead(true);
            unit->DisableEffects(*unit);  // a corpse is no merge partner and wears no highlight
        }
        _registry.Discharge(*fighter);
        if (leftAlive) TellAttackers(*fighter);
        else SoundCues::Play(SoundCue::Death, p->dieAudioClip);
        if (fighter->faction == Faction::Opponent) PayKillReward(*fighter);
        StartRoutine(Dispose(p));
        EndOfWaveTest();
        return;
    }
    if (IsBuildingKind(kind)) {
        _registry.Discharge(*fighter);
        if (auto* building = dynamic_cast<Building*>(fighter)) building->StopCarving();  // the rebuild below sees its spot free
        StartRoutine(RebuildNavmesh());
        if (kind != PlaceableType::Castle) {
            SoundCues::Play(SoundCue::Death, p->dieAudioClip);  // the castle's fall has a sound of its own
            StartRoutine(Dispose(p));                           // a fallen castle stays
        }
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
    if (_navRebuildsHeld) {
        _navRebuildWanted = true;
        return;
    }
    if (Engine::NavSurface* surface = _navMesh.Get()) surface->BuildNavMesh();
}

void GameplayManager::HoldNavRebuilds() { _navRebuildsHeld = true; }

void GameplayManager::ReleaseNavRebuilds() {
    _navRebuildsHeld = false;
    if (!_navRebuildWanted) return;
    _navRebuildWanted = false;
    RebuildNavmeshNow();
}

void GameplayManager::TellAttackers(ThinkingPlaceable& gone) {
    _registry.Walk([&gone](ThinkingPlaceable& p) {
        if (p.target.Get() == &gone) p.TargetIsDead(&gone);
    });
}

void GameplayManager::PayKillReward(const Placeable& unit) {
    UnitStatsManager* stats = UnitStatsManager::Instance();
    PlayerStatsManager* wallet = PlayerStatsManager::Instance();
    if (!stats || !wallet) {
        DebugX::Error(gameObject()->Path() + ": an opponent unit fell but there is no " + (stats ? "PlayerStatsManager" : "UnitStatsManager") +
                      "; its gold and gems are not paid");
        return;
    }
    const KillReward reward{unit.transform().position(), stats->CalculateGoldDrop(_currentWave),
                            stats->CalculateGemDrop(_currentWave)};
    wallet->AddGold(reward.gold);
    wallet->AddGems(reward.gems);
    OnKillRewardPaid.Invoke(reward);
}

void GameplayManager::EndOfWaveTest() {
    // An ended match stays ended, and a won wave is won once: late blows and
    // removals during the break change nothing.
    if (_gameOver || _hasWaveCompleted) return;
    const CPUOpponentManager* cpu = _cpuOpponentManager.Get();
    if (_currentWave >= MaxWaves() || !cpu || !cpu->HasMaxUnitsReached() || !opponentUnits.empty()) return;
    ++_currentWave;
    PrefsCenter::SetWave(_currentWave);
    WaveComplete();
    OnOpponentUnitsDied.Invoke();
}

// ---- a stranded field ------------------------------------------------------------------------------

void GameplayManager::WatchForStrandedField() {
    const double now = Engine::Time::time();
    if (now < _nextWatch) return;
    _nextWatch = now + kWatchEverySeconds;
    // An opponent unit destroyed without leaving through the death handler
    // would keep the wave open for ever as an empty entry.
    if (std::any_of(opponentUnits.begin(), opponentUnits.end(), [](const Engine::Ref<ThinkingPlaceable>& r) { return !r; })) {
        _registry.DropDestroyed();
        EndOfWaveTest();
    }
    const CPUOpponentManager* cpu = _cpuOpponentManager.Get();
    const bool watching = !_gameOver && !_hasWaveCompleted && cpu && cpu->HasMaxUnitsReached() && !opponentUnits.empty();
    const double fingerprint = watching ? FieldFingerprint() : 0;
    if (!watching || fingerprint != _fingerprint) {
        _fingerprint = fingerprint;
        _unchangedSince = now;
        _remediesTried = 0;
        return;
    }
    if (now - _unchangedSince < kStrandedSeconds * (_remediesTried + 1)) return;
    if (_remediesTried == 0) {
        SendEveryoneChoosingAgain();
        _remediesTried = 1;
        return;
    }
    CallOffOpponentUnits();
    _remediesTried = 0;
    _unchangedSince = now;
}

double GameplayManager::FieldFingerprint() const {
    // What can end the wave or the match: hit points the opponent's units
    // lost (a fresh unit has lost none), their number, and the hit points of
    // buildings that can fall. The player's units are left out: a fortified
    // castle that shoots player after player, or a player who keeps placing
    // units, must not hide a stranded opponent.
    double fingerprint = static_cast<double>(opponentUnits.size());
    for (const Engine::Ref<ThinkingPlaceable>& r : opponentUnits)
        if (const ThinkingPlaceable* p = r.Get()) fingerprint += p->MaxHitPoints() - p->hitPoints;
    for (const auto* buildings : {&playerBuildings, &opponentBuildings})
        for (const Engine::Ref<ThinkingPlaceable>& r : *buildings) {
            const auto* building = dynamic_cast<const Building*>(r.Get());
            if (building && !building->IsFortified()) fingerprint -= building->hitPoints;
        }
    return fingerprint;
}

void GameplayManager::SendEveryoneChoosingAgain() {
    DebugX::Warning(gameObject()->Path() + ": wave " + std::to_string(_currentWave) + ": nobody was hurt for " +
                    std::to_string(static_cast<int>(kStrandedSeconds)) + " s with " + std::to_string(opponentUnits.size()) +
                    " opponent units left; every fighter chooses its enemy again");
    ++RunStats::Get().strandedFieldsRestarted;
    _registry.Walk([](ThinkingPlaceable& p) {
        auto* unit = dynamic_cast<Unit*>(&p);
        Engine::NavAgent* agent = unit ? unit->Agent() : nullptr;
        // Enabled again, an agent is put on the walkable point nearest where it stands.
        if (agent && agent->isEnabledInScene() && !agent->isOnNavMesh()) {
            agent->SetEnabled(false);
            agent->SetEnabled(true);
        }
    });
    _updateAllPlaceables = true;  // as after a card use: this frame's loop sends everyone choosing
}

void GameplayManager::CallOffOpponentUnits() {
    const std::vector<Engine::Ref<ThinkingPlaceable>> stranded(opponentUnits);
    for (const Engine::Ref<ThinkingPlaceable>& r : stranded) {
        ThinkingPlaceable* p = r.Get();
        if (!p) continue;
        const Engine::Vector3 at = p->transform().position();
        DebugX::Warning(p->gameObject()->Path() + " at (" + std::to_string(at.x) + ", " + std::to_string(at.z) +
                        ") stayed out of every fight; it is called off the field so that wave " + std::to_string(_currentWave) +
                        " can end");
        TellAttackers(*p);
        if (auto* unit = dynamic_cast<Unit*>(p)) {
            unit->SetIsDead(true);
            unit->DisableEffects(*unit);
        }
        _registry.Discharge(*p);
        Engine::World::Current().Destroy(p->gameObject());
        ++RunStats::Get().strandedUnitsCalledOff;
    }
    EndOfWaveTest();
}

void GameplayManager::OnCastleDead(Placeable* c) {
    // The first castle to fall decides the match; a late blow on the other changes nothing.
    if (!c || _gameOver) return;
    const bool opponentsCastle = _opponentCastle && _opponentCastle.Get() == c->gameObject();
    if (opponentsCastle) {
        ++_currentWave;
        PrefsCenter::SetWave(_currentWave);
    }
    SoundCues::Play(SoundCue::CastleFalls);
    RunStats::Get().WaveEnded(Engine::Time::time());
    OnCastleDestroyed.Invoke(c->faction);
    _gameOver = true;
    if (CPUOpponentManager* cpu = _cpuOpponentManager.Get()) cpu->StopActing();
    ++(opponentsCastle ? RunStats::Get().matchesWon : RunStats::Get().matchesLost);
}

void GameplayManager::NextWave() {
    Engine::SceneObject* opponentCastle = _opponentCastle.Get();
    Engine::SceneObject* playersCastle = _playersCastle.Get();
    if (!opponentCastle || !playersCastle || !opponentCastle->Get<Building>() || !playersCastle->Get<Building>()) return;
    HoldNavRebuilds();
    SetupPlaceable(opponentCastle, _castlePDataSo, Faction::Opponent, DeckType::None, nullptr);
    SetupPlaceable(playersCastle, _castlePDataSo, Faction::Player, DeckType::None, nullptr);
    ReleaseNavRebuilds();
    _hasWaveCompleted = false;
    StartMatch();
    if (SpawnManager* spawn = _spawnManager.Get()) spawn->StartIdleSpawn();
    BrightkeepEvents::OnNextWave(_currentWave);
}

void GameplayManager::WaveComplete() {
    _hasWaveCompleted = true;
    ++RunStats::Get().wavesWon;
    RunStats::Get().WaveEnded(Engine::Time::time());
    BrightkeepEvents::OnWaveComplete(_currentWave);  // already the coming wave's number
    OnWaveFinished.Invoke();
    RemoveAllUnits();
}

void GameplayManager::RemoveAllUnits() {
    const Engine::WorkScope work("wave clear");
    _registry.Walk([this](ThinkingPlaceable& p) {
        if (p.GetPlaceableType() == PlaceableType::Unit) Engine::World::Current().Destroy(p.gameObject());
        if (p.GetPlaceableType() == PlaceableType::Castle) p.OnDie.RemoveAllListeners();
        _registry.Discharge(p);
    });
    // Entries whose objects were destroyed without a death would otherwise stay as empty handles.
    _registry.DropDestroyed();
    // A unit destroyed here mid-drag never sees its release: taps would stay refused.
    _isDragging = false;
}

void GameplayManager::TutorialPassed() {
    _isTutorialPassed = true;
    PrefsCenter::SetTutorialPassed(true);
    BrightkeepEvents::OnTutorialPassed();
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

int GameplayManager::WaveLimitInPlay() const {
    if (_isLimitWave && _limitDecidedInWave > 0) {
        // The fall of the opponent's castle counts the won limit wave on by one.
        const bool fighting = _currentWave == _limitDecidedInWave;
        const bool wonIt = _gameOver && _currentWave == _limitDecidedInWave + 1;
        if (fighting || wonIt) return _limitDecidedInWave;
    }
    return MaxWaves();
}

}  // namespace Corvalis::Scripts::Managers
