// GameplayManager: the match manager, the heart of a battle scene.
//
// It sets up every fighter that enters the field, keeps them in its registry
// by side and kind (PlaceableRegistry.h) and drives their behaviour from one
// per-frame loop (Update):
//
//   1. nothing once the match is over;
//   2. the stranded-field watch, once a second (below);
//   3. the merge tick (OnMergeValid every MergeTime seconds, breaks included);
//   4. every registered placeable by its state: Idle ones choose the closest
//      enemy (squared distance, earliest in the list on ties) and seek it,
//      Seeking ones start their attack in reach, Attacking ones start a blow
//      whenever their interval has passed;
//   5. projectiles in flight advance; those that arrive hurt their target if
//      it is still on the field and alive, and are destroyed;
//   6. the re-target flag of a card use is spent.
//
// The attack animations' events come back through OnPlaceableDealtDamage and
// OnProjectileFired. Every card use goes through UseCard and SetupPlaceable;
// every departure from the field through the death handler OnPlaceableDead.
// The code is split by concern: creation, the loop and queries in
// GameplayManager.cpp, card use and placement in GameplayManagerCardUse.cpp,
// deaths and waves in GameplayManagerDeaths.cpp.
//
// The public lists are read-only views of the registry; fighters come and go
// only through SetupPlaceable and the death and wave handlers. Obstacles are
// never registered. Deaths raised during the loop change the lists in place;
// the loop's walk keeps its place so that a removal skips no one.
//
// Damage lands only on placeables that are registered and not Dead, so a
// shot still flying when a wave is cleared never touches a castle between
// waves, and a blow whose target left the field does nothing.
//
// Set-up takes the scene's card, input, spawn and CPU managers, initialises
// them one frame later in that order and attaches UseCard to the spawn
// manager's and the CPU opponent's outlets. A wave is won by clearing once the
// CPU opponent has spawned its quota and no opponent unit is left.
//
// Every opponent unit that leaves through the death handler, killed or merged
// away, pays the player its gold and gems at the current wave. Once a castle
// has fallen nothing ends the wave or the match again.
//
// A won wave and the start of the next are reported to analytics, as is the
// tutorial's completion.
//
// A wave must always end. Once the opponent's quota is out, a field where
// neither the opponent's units nor a building that can fall have lost a hit
// point (nor an opponent unit left) for kStrandedSeconds is stranded: its opponents
// stand where nobody reaches them, or attackers wait on a target that walked
// out of their reach, and no card use comes to send them choosing again.
// Then every fighter chooses its enemy afresh and walks again (what a card
// use does), an agent off the surface is put back on it; if the field is
// still stranded after as long again, the opponent's remaining units are
// called off the field (no reward, no death) and the wave ends as usual.
// Fights that go on, however slowly, are never touched.
//
// A battle the player plays (`_fullBattle`, the default) must have every one
// of those managers, the unit and player stats managers and the global canvas
// controller; a missing one is reported at set-up. Test and bench fields
// without a hand or screens clear the flag and are set up without them.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "game/data/UnitType.h"
#include "game/foundations/BaseInstance.h"
#include "game/foundations/CustomAction.h"
#include "game/foundations/Fwd.h"
#include "game/managers/battle/PlaceableRegistry.h"
#include "game/managers/battle/TargetFinder.h"
#include "game/placeables/ThinkingPlaceable.h"

namespace Engine {
class MeshRenderer;
class NavSurface;
template <class T>
class TypeBuilder;
}
namespace Corvalis::Scripts {
class CPUOpponentManager;
class ParticlePool;
class Projectile;
}
namespace Corvalis::Scripts::Controllers {
class ParticleController;
}
namespace Corvalis::Scripts::Placeables {
class Unit;
}

namespace Corvalis::Scripts::UI {
class GlobalCanvasController;
}

namespace Corvalis::Scripts::Managers {

class CardManager;
class InputManager;
class PlayerStatsManager;
class SpawnManager;
class UnitStatsManager;

// What one opponent unit paid the player, and where it fell (the floating "+N" starts there).
struct KillReward {
    Engine::Vector3 position{0};  // world position of the unit as it left the field
    int64_t gold = 0;
    int64_t gems = 0;
};

class GameplayManager final : public Utils::BaseInstance<GameplayManager> {
    // First of the fields, so that the list views below refer to a registry already built.
    PlaceableRegistry _registry{*this};
    TargetFinder _targets;  // the loop's closest-target search over the registry's lists

public:
    using Placeable = Placeables::Placeable;
    using ThinkingPlaceable = Placeables::ThinkingPlaceable;
    using Faction = Placeable::Faction;
    using DeckType = Data::DeckType;
    using PlaceableList = PlaceableRegistry::PlaceableList;

    GameplayManager();
    ~GameplayManager() override;

    // ---- authored ----------------------------------------------------------------------
    bool autoStart = false;  // start the match as soon as set-up is done

    // ---- events ----------------------------------------------------------------------------
    // The two castles' objects, as authored; none when absent or gone.
    [[nodiscard]] Engine::SceneObject* PlayersCastle() const noexcept { return _playersCastle.Get(); }
    [[nodiscard]] Engine::SceneObject* OpponentCastle() const noexcept { return _opponentCastle.Get(); }
    Utils::CustomAction<Faction> OnCastleDestroyed;  // the side whose castle fell
    Utils::CustomAction<> OnWaveFinished;             // a wave was won
    Utils::CustomAction<> OnOpponentUnitsDied;        // a wave was won by clearing the opponent's units
    Utils::CustomAction<> OnMergeValid;               // the merge tick
    Utils::CustomAction<> OnCastSpellValid;           // never raised
    Utils::CustomAction<const KillReward&> OnKillRewardPaid;  // after an opponent unit's gold and gems are paid

    // ---- the registry, read-only ----------------------------------------------------------------
    const PlaceableList& playerUnits = _registry.PlayerUnits();
    const PlaceableList& opponentUnits = _registry.OpponentUnits();
    const PlaceableList& playerBuildings = _registry.PlayerBuildings();  // buildings and castle
    const PlaceableList& opponentBuildings = _registry.OpponentBuildings();
    const PlaceableList& allPlayers = _registry.AllPlayers();
    const PlaceableList& allOpponents = _registry.AllOpponents();
    const PlaceableList& allThinkingPlaceables = _registry.All();  // everything registered, in order; the loop walks it
    std::vector<Engine::Ref<Projectile>> allProjectiles;  // in flight, in order of firing

    // ---- properties and queries ----------------------------------------------------------------
    [[nodiscard]] bool IdleAutoSpawn() const noexcept { return true; }
    [[nodiscard]] Engine::MeshRenderer* ForbiddenAreaRenderer() const;
    // The wave effect template the upgrade screen clones; none when not authored.
    [[nodiscard]] Controllers::ParticleController* WaveVFX() const;
    [[nodiscard]] bool HasWaveCompleted() const noexcept { return _hasWaveCompleted; }
    [[nodiscard]] bool GameOver() const noexcept { return _gameOver; }
    [[nodiscard]] bool IsTutorialPassed() const noexcept { return _isTutorialPassed; }
    void SetIsTutorialPassed(bool value) noexcept { _isTutorialPassed = value; }
    [[nodiscard]] bool CanDrag() const noexcept { return _canDrag; }
    void SetCanDrag(bool value) noexcept { _canDrag = value; }
    [[nodiscard]] bool IsDragging() const noexcept { return _isDragging; }
    void SetIsDragging(bool value) noexcept { _isDragging = value; }

    // The settings (GameplayDataSO). Writes of 0 or less are ignored for the
    // increment, the merge time and the spell time; any wave limit is stored.
    [[nodiscard]] int MaxWaves() const;
    void SetMaxWaves(int value);
    [[nodiscard]] int MaxWavesIncrement() const;
    void SetMaxWavesIncrement(int value);
    [[nodiscard]] float MergeTime() const;
    void SetMergeTime(float value);
    [[nodiscard]] float SpellTime() const;
    void SetSpellTime(float value);
    [[nodiscard]] int GetMaxWaves() const { return MaxWaves(); }
    [[nodiscard]] int GetMaxWavesIncrement() const { return MaxWavesIncrement(); }
    // The authored settings asset, or the defaults when none is authored.
    [[nodiscard]] Data::GameplayDataSO& Settings() const noexcept;

    [[nodiscard]] int GetCurrentWave() const noexcept { return _currentWave; }
    void LockDrag() noexcept { _canDrag = false; }
    void UnlockDrag() noexcept { _canDrag = true; }

    // The unit whose collider the primary pointer went down on this frame (the
    // first hit on layer "Placeable"), or none; none too when the press does
    // not reach the field (InputManager::PressReachesField). One ray a frame,
    // however many units ask.
    [[nodiscard]] Placeables::Unit* UnitUnderPress();

    // The live unit list of a side; nullptr for side None.
    [[nodiscard]] const PlaceableList* GetUnitsByFaction(Faction faction) const;
    // A new list of that side's units as units.
    [[nodiscard]] std::vector<Placeables::Unit*> GetCastedUnits(Faction faction) const;
    // A new list of every registered placeable of either side, in registry order.
    [[nodiscard]] std::vector<ThinkingPlaceable*> GetAllUnits() const;
    // The live candidate list for a seeker of side `f` with target type `t`; nullptr for target None.
    [[nodiscard]] const PlaceableList* GetAttackList(Faction f, Placeable::PlaceableTarget t) const;
    // The closest entry of `list` to `p` by squared 3D distance (the earliest on
    // ties) in `t`; false and none for an empty or missing list. Looks at every
    // entry; the loop makes the same choice through its TargetFinder.
    static bool FindClosestInList(const Engine::Vector3& p, const PlaceableList* list, ThinkingPlaceable*& t);
    // After the tutorial: whether this wave is the limit wave, the one that has
    // reached the wave limit. Decided at the first call in a wave and kept for
    // the wave, so every opponent building set up in it gets the same answer;
    // a limit wave raises the limit by the increment once and stores it.
    bool IsMaxedWave();
    // The wave limit this match plays to, as the wave counter shows it: the
    // limit wave's own number while it is fought and once it has ended the
    // match (its set-up has already raised the stored limit for the future),
    // else the current limit.
    [[nodiscard]] int WaveLimitInPlay() const;

    // ---- the registry and the attack animations' events ----------------------------------------------
    // The registry's list step alone (no listeners, no bar): SetupPlaceable and the death handler enlist and discharge.
    void AddPlaceableToList(ThinkingPlaceable& p);
    void RemovePlaceableFromList(ThinkingPlaceable& p);
    // A ranged attacker released its shot: a projectile flies at its target.
    void OnProjectileFired(ThinkingPlaceable* p);
    // A melee attacker's blow landed: its target takes the damage.
    void OnPlaceableDealtDamage(ThinkingPlaceable* p);
    // Adds the frame time to the merge clock; true (and the clock restarts) once it reaches MergeTime.
    bool IsMergeAvailable();

    // ---- card use and placement ------------------------------------------------------------------------
    // One placeable per entry of the card, set up for `pFaction`; every placeable re-targets next frame.
    void UseCard(const Data::CardDataSO* cardDataSo, Engine::Vector3 position, Faction pFaction, DeckType deckType);
    // Activates `go` by its data's kind, registers it, gives it a bar and hooks the handlers.
    void SetupPlaceable(Engine::SceneObject* go, const Data::PlaceableDataSO* pDataSoRef, Faction pFaction, DeckType deckType,
                        const Data::CardDataSO* cardDataSo);

    // ---- deaths and waves ----------------------------------------------------------------------------------
    void StartMatch();
    // The death handler: every set-up placeable's OnDie listener.
    void OnPlaceableDead(Placeable* p);
    // A castle fell: the match is over.
    void OnCastleDead(Placeable* c);
    // Sets both castles up again and restarts the match for the next wave.
    void NextWave();
    // Starts the wave break and clears the field.
    void WaveComplete();
    // Destroys every unit, takes everything out of the registry; castles lose every OnDie listener.
    void RemoveAllUnits();
    void TutorialPassed();
    void OnWinnerCheck(Faction faction);

    // Content fills the authored fields through this.
    static void RegisterFields(Engine::TypeBuilder<GameplayManager>& t);

protected:
    void OnInstanceCreated() override;
    void OnStart() override;
    void Update() override;

private:
    // Content authors the private fields through the type registry; tests through this.
    friend struct GameplayManagerAuthoring;

    // The start routine, across frames.
    Engine::Routine Start();
    void SetupManager();
    Engine::Routine InitManagersDelayedRoutine();
    // Hooks the tutorial's completion to the victory panel's claim; reports a battle canvas without one.
    void HookVictoryPanel();
    Engine::Routine Dispose(Engine::Ref<Placeable> p);
    Engine::Routine RebuildNavmesh();

    // Loop steps.
    void ThinkAll();
    void Think(ThinkingPlaceable& p);
    void MoveProjectiles();
    // Damage from a blow or a shot, if `target` is still on the field and alive.
    bool ApplyDamage(ThinkingPlaceable* target, double amount);
    void RebuildNavmeshNow();
    // Both castles set up at once rebuild the surface once, not once each (a
    // rebuild is the longest piece of a wave's first frame): rebuilds asked
    // for between Hold and Release become one, at Release.
    void HoldNavRebuilds();
    void ReleaseNavRebuilds();
    // Wins the wave once the opponent's quota is out and its units are gone; never after the match ended or twice a wave.
    void EndOfWaveTest();
    // Sends every registered attacker of `gone` back to Idle, as its death would have.
    void TellAttackers(ThinkingPlaceable& gone);
    // The gold and gems of one opponent unit at the current wave.
    void PayKillReward(const Placeable& unit);
    // Watches for a stranded field once the quota is out (see the essay above); once a second.
    void WatchForStrandedField();
    // What changes while the wave or the match heads for its end (see the .cpp).
    [[nodiscard]] double FieldFingerprint() const;
    // The first remedy: every fighter chooses again; agents off the surface are put back on it.
    void SendEveryoneChoosingAgain();
    // The last remedy: the opponent's units leave the field without a death; the wave may end.
    void CallOffOpponentUnits();

    // ---- authored ----
    Engine::Ref<Engine::NavSurface> _navMesh;          // the field's walkable surface
    Engine::Ref<Engine::SceneObject> _playersCastle;    // the player's castle, in the scene
    Engine::Ref<Engine::SceneObject> _opponentCastle;   // the opponent's castle; may be absent
    Data::PlaceableDataSO* _castlePDataSo = nullptr;  // data of both castles
    Engine::Ref<Engine::MeshRenderer> _forbiddenAreaRenderer;
    Engine::Ref<ParticlePool> _appearEffectPool;             // played where a card puts each placeable; may be absent
    Engine::Ref<Controllers::ParticleController> _waveVFX;   // the wave effect template; may be absent
    Data::GameplayDataSO* _gameplayDataSO = nullptr;   // the tuning values
    bool _targetOpponentCastle = true;                 // set the opponent's castle up as a fighter at the start
    bool _fullBattle = true;                           // false: a test or bench field without hand, opponent or screens

    // ---- live ----
    // The scene's other managers, taken at set-up; absent ones are skipped.
    Engine::Ref<InputManager> _inputManager;
    Engine::Ref<CardManager> _cardManager;
    Engine::Ref<SpawnManager> _spawnManager;
    Engine::Ref<CPUOpponentManager> _cpuOpponentManager;
    Engine::Ref<UI::GlobalCanvasController> _globalCanvasController;
    Engine::Ref<UnitStatsManager> _unitStatsManager;
    Engine::Ref<PlayerStatsManager> _playerStatsManager;
    std::unique_ptr<Data::GameplayDataSO> _fallbackSettings;  // used when no settings asset is authored
    float _currentMergeTime = 0;    // seconds towards the next merge tick
    float _disposeSinkWait = 0;     // seconds, built once at set-up
    float _disposeDestroyWait = 0;  // seconds, built once at set-up
    int _currentWave = 1;
    bool _gameOver = false;
    bool _hasWaveCompleted = false;
    bool _updateAllPlaceables = false;
    bool _isTutorialPassed = false;
    bool _canDrag = true;
    bool _isDragging = false;
    int64_t _pressPickFrame = -1;               // the frame UnitUnderPress last cast its ray in
    Engine::Ref<Placeables::Unit> _pressPick;   // and what it found
    // The stranded-field watch: game seconds.
    static constexpr double kStrandedSeconds = 60;  // unchanged this long once the quota is out: stranded
    static constexpr double kWatchEverySeconds = 1;
    double _nextWatch = 0;             // when the watch looks next
    double _fingerprint = 0;           // FieldFingerprint() when it last changed
    double _unchangedSince = 0;        // and when that was
    int _remediesTried = 0;            // in this stretch: 0, 1 (all chose again), then the call-off
    bool _navRebuildsHeld = false;   // between HoldNavRebuilds and ReleaseNavRebuilds
    bool _navRebuildWanted = false;  // a rebuild was asked for meanwhile
    int _limitDecidedInWave = 0;  // the wave IsMaxedWave last decided for; 0 = none yet
    bool _isLimitWave = false;    // its answer for that wave
};

}  // namespace Corvalis::Scripts::Managers
