#include "game/managers/battle/GameplayManager.h"

#include <limits>

#include "engine/core/Fields.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/navigation/NavSurface.h"
#include "engine/physics/Camera.h"
#include "engine/physics/Physics.h"  // the registration refers to the authored surface
#include "engine/render/MaterialTweens.h"
#include "engine/render/MeshRenderer.h"
#include "game/foundations/RunStats.h"
#include "game/data/GameplayDataSO.h"
#include "game/data/PlaceableDataSO.h"
#include "game/effects/ParticleController.h"  // the registration refers to the authored effects
#include "game/effects/ParticlePool.h"
#include "game/effects/SoundCues.h"
#include "game/foundations/Constants.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/foundations/DebugX.h"
#include "game/foundations/PrefsCenter.h"
#include "game/managers/cards/CardManager.h"
#include "game/managers/cards/DeckManager.h"
#include "game/managers/opponent/CPUOpponentManager.h"
#include "game/managers/spawning/InputManager.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "game/managers/progression/UnitStatsManager.h"
#include "game/managers/spawning/SpawnManager.h"
#include "game/ui/GameplayCanvasController.h"
#include "game/ui/GameplayPanels.h"
#include "game/ui/GlobalCanvasController.h"
#include "game/placeables/Projectile.h"
#include "game/placeables/Unit.h"
#include "game/ui/HealthBar.h"
#include "game/ui/UIManager.h"

namespace Corvalis::Scripts::Managers {

using ApplicationCore::RunStats;
using Placeables::CountForSide;
using Placeables::Unit;
using Utils::DebugX;
using Utils::PrefsCenter;
using PlaceableType = Placeables::Placeable::PlaceableType;
using PlaceableTarget = Placeables::Placeable::PlaceableTarget;
using States = Placeables::ThinkingPlaceable::States;

namespace {

// Before the tutorial is passed a match has this many waves, whatever is stored.
constexpr int kTutorialMaxWaves = 3;
// The height every shot aims at when it leaves the spawn point.
constexpr float kShotAimHeight = 1.5f;
// Shorter than this, world units, the firing direction gives no facing.
constexpr float kMinShotDirection = 0.00001f;

// Castles and gates sound as stone when struck.
bool IsWall(const Placeables::ThinkingPlaceable& p) {
    const PlaceableType t = p.GetPlaceableType();
    return t == PlaceableType::Castle || t == PlaceableType::Building;
}

}  // namespace

// ---- creation ----------------------------------------------------------------------------------

GameplayManager::GameplayManager() : _fallbackSettings(std::make_unique<Data::GameplayDataSO>()) {}

GameplayManager::~GameplayManager() {
    // A battle left mid-wave: that wave's length so far still counts.
    RunStats::Get().WaveEnded(Engine::Time::time());
}

void GameplayManager::OnInstanceCreated() {
    auto* bars = Get<UI::UIManager>();
    _registry.SetHealthBars(bars);
    if (!bars) DebugX::Error(gameObject()->Path() + ": GameplayManager needs a UIManager on its object; fighters get no health bars");
    if (!_gameplayDataSO) DebugX::Error(gameObject()->Path() + ": GameplayManager has no _gameplayDataSO; the default tuning values are used");
    _isTutorialPassed = PrefsCenter::TutorialPassed();
}

void GameplayManager::OnStart() { StartRoutine(Start()); }

// ---- the start routine ----------------------------------------------------------------------------

Engine::Routine GameplayManager::Start() {
    SetupManager();
    co_await InitManagersDelayedRoutine();
    HoldNavRebuilds();
    SetupPlaceable(_playersCastle.Get(), _castlePDataSo, Faction::Player, DeckType::None, nullptr);
    if (_opponentCastle && _targetOpponentCastle)
        SetupPlaceable(_opponentCastle.Get(), _castlePDataSo, Faction::Opponent, DeckType::None, nullptr);
    ReleaseNavRebuilds();
    if (autoStart) StartMatch();
}

void GameplayManager::SetupManager() {
    // Each of these may come back empty in a reduced scene, so later uses test the handle first.
    _inputManager = InputManager::Instance();
    _cardManager = CardManager::Instance();
    _spawnManager = SpawnManager::Instance();
    _cpuOpponentManager = CPUOpponentManager::Instance();
    // Looked up only in a full battle, as HookVictoryPanel, its user here, is called only then.
    _globalCanvasController = _fullBattle ? UI::GlobalCanvasController::Instance() : nullptr;
    // The forbidden area stays invisible until a tap on it flashes it.
    if (Engine::MeshRenderer* forbidden = _forbiddenAreaRenderer.Get())
        if (Engine::Material* material = forbidden->material()) Engine::Tweens::Fade(*material, 0, 0);
    _currentWave = 1;
    // The tutorial limit overrides the stored one only in the settings record. A stored 6 becomes
    // 3 for this match and is still 6 in the preferences.
    SetMaxWaves(PrefsCenter::MaxWave());
    if (!_isTutorialPassed) SetMaxWaves(kTutorialMaxWaves);
    // Read once at the start; later changes of the settings record do not reach these two copies.
    _disposeSinkWait = Settings().DisposeSinkTime();
    _disposeDestroyWait = Settings().DisposeDestroyTime();
    _unitStatsManager = UnitStatsManager::Instance();
    _playerStatsManager = PlayerStatsManager::Instance();
    // Reports and carries on. Outside a full battle a missing manager is a normal case and stays
    // silent.
    if (_fullBattle && (!_inputManager || !_cardManager || !_spawnManager || !_cpuOpponentManager || !_unitStatsManager ||
                        !_playerStatsManager))
        DebugX::Error("ONE OF MANAGERS IS NULL");
}

Engine::Routine GameplayManager::InitManagersDelayedRoutine() {
    // One frame, so that every manager of the scene has finished its own creation.
    co_await Engine::NextFrame();
    // The hand and the idle timers are built once, from the player's deck: a
    // battle opened before the deck arrived would keep an empty hand.
    if (_cardManager) {
        // Without a deck manager there is nothing to wait for, and the routine goes straight on.
        Engine::Ref<DeckManager> decks = DeckManager::Instance();
        // The condition holds its own copy of the handle, because it is asked again over later
        // frames. It also ends when the deck manager is destroyed; otherwise the battle would wait
        // for ever.
        if (decks && !decks->IsDeckLoaded()) co_await Engine::WaitUntil([decks] { return !decks || decks->IsDeckLoaded(); });
    }
    // The cards come first, now that the deck is there, and the managers that follow are
    // initialised after the hand has been built.
    if (CardManager* cards = _cardManager.Get()) cards->Init();
    if (InputManager* input = _inputManager.Get()) input->Init();
    if (SpawnManager* spawn = _spawnManager.Get()) spawn->Init();
    if (CPUOpponentManager* cpu = _cpuOpponentManager.Get()) cpu->Init();
    if (_fullBattle) HookVictoryPanel();
    // The first timer spawn comes a full cooldown after Init, so none is lost before this.
    if (SpawnManager* spawn = _spawnManager.Get()) spawn->OnCardUsed.AddListener<&GameplayManager::UseCard>(this);
    // Player and CPU cards arrive at the same UseCard, so both sides are placed by the same rules.
    if (CPUOpponentManager* cpu = _cpuOpponentManager.Get()) cpu->OnCardUsed.AddListener<&GameplayManager::UseCard>(this);
}

void GameplayManager::HookVictoryPanel() {
    using UI::GameplayPanels::GameplayLevelCompletePanel;
    // Each step passes on null if the one before found nothing, or found a canvas or panel of
    // another class, so one test at the end covers the whole chain.
    const UI::GlobalCanvasController* canvases = _globalCanvasController.Get();
    auto* battleCanvas = canvases ? dynamic_cast<UI::GameplayCanvasController*>(
                                        canvases->GetCanvas(UI::GameplayPanels::CanvasType::Gameplay))
                                  : nullptr;
    auto* victory = battleCanvas ? dynamic_cast<GameplayLevelCompletePanel*>(
                                       battleCanvas->GetPanel(UI::GameplayPanels::GameplayPanelType::LevelComplete))
                                 : nullptr;
    // The battle still runs without it; only its end has no screen.
    if (!victory) {
        DebugX::Error(gameObject()->Path() +
                      ": no GlobalCanvasController with a battle canvas and its victory panel; author them in the scene");
        return;
    }
    // Connected only while the tutorial is still open; later claims have nothing to record.
    if (!_isTutorialPassed) victory->OnClaimButtonClicked.AddListener<&GameplayManager::TutorialPassed>(this);
}

// ---- the per-frame loop ------------------------------------------------------------------------------

void GameplayManager::Update() {
    if (_gameOver) return;
    const Engine::WorkScope work("battle loop");
    WatchForStrandedField();                        // a wave always ends
    if (IsMergeAvailable()) OnMergeValid.Invoke();  // the opponent merges on this tick
    ThinkAll();                                     // every fighter by its state
    MoveProjectiles();                              // shots fly; arrivals hurt
    _updateAllPlaceables = false;                   // a card use's re-target is spent
}

bool GameplayManager::IsMergeAvailable() {
    _currentMergeTime += Engine::Time::frameDelta();
    if (_currentMergeTime < MergeTime()) return false;
    DebugX::Success("Merge is available");
    _currentMergeTime = 0;  // the overshoot is dropped
    return true;
}

void GameplayManager::ThinkAll() {
    // Deaths raised meanwhile remove entries in place; the walk keeps its place.
    _targets.NewFrame();
    // The registry does the walking, because Think can lead to a death and so to a removal in the
    // middle of the pass.
    _registry.Walk([this](ThinkingPlaceable& p) { Think(p); });
}

void GameplayManager::Think(ThinkingPlaceable& p) {
    // A corpse is never sent back to Idle: it would fight on and die twice.
    if (_updateAllPlaceables && p.state != States::Dead) p.state = States::Idle;
    switch (p.state) {
        case States::Idle: {
            // Must stand before GetAttackList, which logs an error for a fighter without a target
            // type.
            if (p.targetType == PlaceableTarget::None) return;
            // The pointer also serves as the key for the list's stamp and for the note of a failed
            // search, so the same one is used in all three places.
            const PlaceableList* candidates = GetAttackList(p.faction, p.targetType);
            ThinkingPlaceable* found =
                candidates ? _targets.FindClosest(p.transform().position(), *candidates, _registry.Stamp(candidates))
                           : nullptr;
            if (!found) {
                // Once per seeker and change of its list: it asks again every frame.
                if (_registry.IsNewMiss(p, candidates)) Engine::Log::Error("No more targets!");
                // The old target is cleared and the state stays Idle, so the search repeats on the
                // next tick and the fighter reacts when enemies appear.
                p.SetTarget(nullptr);
                return;
            }
            p.SetTarget(found);
            p.Seek();
            return;
        }
        case States::Seeking:
            // The attack begins on this tick, but the first blow can fall only on a later one,
            // when the state is Attacking.
            if (p.IsTargetInRange()) p.StartAttack();
            return;
        case States::Attacking:
            // The pause is measured from the last blow in game time: after a blow at 20 with
            // attackRatio 0.8, the next is possible from 20.8. While the target is out of range no
            // blow is dealt, however long ago the last one was.
            if (p.IsTargetInRange() && static_cast<float>(Engine::Time::time()) >= p.lastBlowTime + p.attackRatio) p.DealBlow();
            return;
        case States::Dead:
            DebugX::Error("A dead ThinkingPlaceable shouldn't be in this loop");
            return;
        case States::Dragged:
            return;
    }
}

void GameplayManager::MoveProjectiles() {
    // Kept projectiles are packed towards the front as the walk goes; each is visited once.
    size_t kept = 0;
    for (size_t i = 0; i < allProjectiles.size(); ++i) {
        Projectile* projectile = allProjectiles[i].Get();
        if (projectile && projectile->Move() < 1.0f) {
            if (kept != i) allProjectiles[kept] = std::move(allProjectiles[i]);
            ++kept;
            continue;
        }
        if (!projectile) continue;  // its object is gone: dropped
        ThinkingPlaceable* struck = projectile->target.Get();
        if (ApplyDamage(struck, projectile->damage)) SoundCues::Play(IsWall(*struck) ? SoundCue::CastleHit : SoundCue::ArrowHit);
        Engine::World::Current().Destroy(projectile->gameObject());
    }
    allProjectiles.erase(allProjectiles.begin() + static_cast<std::ptrdiff_t>(kept), allProjectiles.end());
}

bool GameplayManager::ApplyDamage(ThinkingPlaceable* target, double amount) {
    // Three ways to be out of reach: the object is gone, the fighter has left the registry, or it
    // is dead. False tells the caller not to count the hit.
    if (!target || !target->IsRegistered() || target->state == States::Dead) return false;
    const double newHP = target->SufferDamage(amount);
    // A target that died of it has already lost its bar to the death handler.
    if (UI::HealthBar* bar = target->healthBar.Get()) bar->SetHealth(newHP);
    return true;
}

// ---- the attack animations' events ---------------------------------------------------------------------

void GameplayManager::OnPlaceableDealtDamage(ThinkingPlaceable* p) {
    if (!p) return;
    ThinkingPlaceable* struck = p->target.Get();
    if (!ApplyDamage(struck, p->damage)) return;
    CountForSide(RunStats::Get().blowsDealt, p->faction);
    SoundCues::Play(SoundCue::MeleeBlow, p->attackAudioClip);
    if (IsWall(*struck)) SoundCues::Play(SoundCue::CastleHit);
}

void GameplayManager::OnProjectileFired(ThinkingPlaceable* p) {
    if (!p) return;
    // The target may have been killed between the blow's start and this release: no shot then.
    ThinkingPlaceable* target = p->target.Get();
    if (!target) return;
    if (!p->projectilePrefab) {
        DebugX::Error(p->gameObject()->Path() + ": fires a shot but has no projectilePrefab");
        return;
    }
    Engine::SceneObject* spawnPoint = p->projectileSpawnPoint.Get();
    if (!spawnPoint) {
        DebugX::Error(p->gameObject()->Path() + ": fires a shot but has no projectileSpawnPoint");
        return;
    }
    const Engine::Vector3 s = spawnPoint->transform().position();
    const Engine::Vector3 aim = target->transform().position();
    const Engine::Vector3 direction(aim.x - s.x, kShotAimHeight - s.y, aim.z - s.z);
    // A target right under a spawn point at the aim height gives no direction: the shot keeps its template's turn.
    const Engine::Quaternion rotation = glm::dot(direction, direction) >= kMinShotDirection * kMinShotDirection
                                            ? Engine::LookRotation(direction)
                                            : p->projectilePrefab->root().transform().localRotation;
    Engine::SceneObject* clone = Engine::World::Current().CloneObject(*p->projectilePrefab, s, rotation);
    auto* projectile = clone->Get<Projectile>();
    if (!projectile) {
        DebugX::Error(p->gameObject()->Path() + ": its projectilePrefab has no Projectile component");
        Engine::World::Current().Destroy(clone);
        return;
    }
    projectile->SetTarget(target);
    projectile->damage = p->damage;
    allProjectiles.emplace_back(projectile);
    CountForSide(RunStats::Get().projectilesFired, p->faction);
    SoundCues::Play(SoundCue::ArrowShot, p->attackAudioClip);
}

// ---- the registry ------------------------------------------------------------------------------------------

void GameplayManager::AddPlaceableToList(ThinkingPlaceable& p) { _registry.Add(p); }

// Goes through the registry because a removal may happen during its walk, which has to keep its
// place.
void GameplayManager::RemovePlaceableFromList(ThinkingPlaceable& p) { _registry.Remove(p); }

// ---- queries ------------------------------------------------------------------------------------------------

const GameplayManager::PlaceableList* GameplayManager::GetUnitsByFaction(Faction faction) const { return _registry.Units(faction); }

Unit* GameplayManager::UnitUnderPress() {
    if (_pressPickFrame == Engine::Time::frameCount()) return _pressPick.Get();
    _pressPickFrame = Engine::Time::frameCount();
    _pressPick.Reset();
    // Behind another screen, under the pause screen or on a control, the press is not the field's.
    const InputManager* input = InputManager::Instance();
    if (input && !input->PressReachesField()) return nullptr;
    Engine::Camera* camera = Engine::Camera::main();
    if (!camera) return nullptr;
    static const int placeables = Engine::Layers::MaskOfNames({ApplicationCore::Constants::LayerNames::Placeable});
    // Unit capsules are triggers. A fallen unit lies on the field a while: the
    // press goes to the nearest living unit along the ray, never to the dead.
    constexpr int kHits = 16;
    Engine::RayHit hits[kHits];
    const int n = Engine::Physics::Raycast(camera->RayThroughScreenPoint(Engine::Input::mousePosition()), hits, kHits,
                                           Engine::Physics::kInfinity, placeables, Engine::TriggerHits::Include);
    for (int i = 0; i < n; ++i) {
        Unit* unit = Utils::CorvalisExtensions::GetComponentNoAlloc<Unit>(hits[i].gameObject());
        if (unit && (unit->IsDead() || unit->state == States::Dead)) continue;
        _pressPick = unit;
        break;
    }
    return _pressPick.Get();
}

// A snapshot for callers that need the Unit type. It does not follow later changes of the
// registry, and its pointers do not protect the units from being destroyed.
std::vector<Unit*> GameplayManager::GetCastedUnits(Faction faction) const {
    std::vector<Unit*> units;
    const PlaceableList* list = _registry.Units(faction);
    if (!list) return units;
    for (const auto& r : *list)
        if (auto* u = dynamic_cast<Unit*>(r.Get())) units.push_back(u);
    return units;
}

// Takes in buildings and castles too, as the only tests are a live object and a real side.
std::vector<Placeables::ThinkingPlaceable*> GameplayManager::GetAllUnits() const {
    std::vector<ThinkingPlaceable*> all;
    for (const auto& r : allThinkingPlaceables)
        if (ThinkingPlaceable* p = r.Get(); p && (p->faction == Faction::Player || p->faction == Faction::Opponent)) all.push_back(p);
    return all;
}

// Turns the seeker's side round and asks the registry for the other one. A seeker without a side
// is handled like an opponent and is sent against the player.
const GameplayManager::PlaceableList* GameplayManager::GetAttackList(Faction f, PlaceableTarget t) const {
    switch (t) {
        case PlaceableTarget::OnlyBuildings: return _registry.Buildings(f == Faction::Player ? Faction::Opponent : Faction::Player);
        case PlaceableTarget::Both: return _registry.Side(f == Faction::Player ? Faction::Opponent : Faction::Player);
        case PlaceableTarget::None: break;
    }
    DebugX::Error("What faction is this?? Not Player nor Opponent.");
    return nullptr;
}

// A plain search over the whole list without any stored state. An empty or missing list gives
// false and a null result.
bool GameplayManager::FindClosestInList(const Engine::Vector3& p, const PlaceableList* list, ThinkingPlaceable*& t) {
    t = nullptr;
    if (!list) return false;
    float best = std::numeric_limits<float>::infinity();
    for (const Engine::Ref<ThinkingPlaceable>& entry : *list) {
        ThinkingPlaceable* candidate = entry.Get();
        if (!candidate) continue;
        const Engine::Vector3 d = candidate->transform().position() - p;
        // Squared distances suffice for finding the smallest: offsets of 2 and 3 units compare as
        // 4 and 9.
        const float squared = glm::dot(d, d);
        if (squared < best) {  // strictly: the earliest of equally close ones wins
            best = squared;
            t = candidate;
        }
    }
    return t != nullptr;
}

// ---- settings -------------------------------------------------------------------------------------------------

Data::GameplayDataSO& GameplayManager::Settings() const noexcept {
    // Getters and setters share this one choice, so a value set without an authored record is read
    // back from the fallback.
    return _gameplayDataSO ? *_gameplayDataSO : *_fallbackSettings;
}

int GameplayManager::MaxWaves() const { return Settings().MaxWaves(); }
void GameplayManager::SetMaxWaves(int value) { Settings().SetMaxWaves(value); }
int GameplayManager::MaxWavesIncrement() const { return Settings().WaveIncrement(); }
void GameplayManager::SetMaxWavesIncrement(int value) {
    if (value > 0) Settings().SetWaveIncrement(value);
}
float GameplayManager::MergeTime() const { return Settings().MergeTime(); }
// Only positive times are taken; at zero the merge would be due on every tick.
void GameplayManager::SetMergeTime(float value) {
    if (value > 0) Settings().SetMergeTime(value);
}
float GameplayManager::SpellTime() const { return Settings().SpellTime(); }
void GameplayManager::SetSpellTime(float value) {
    if (value > 0) Settings().SetSpellTime(value);
}

// May be null when the scene has no such renderer, or after it was destroyed, so callers must test
// it.
Engine::MeshRenderer* GameplayManager::ForbiddenAreaRenderer() const { return _forbiddenAreaRenderer.Get(); }
Controllers::ParticleController* GameplayManager::WaveVFX() const { return _waveVFX.Get(); }

// ---- registration --------------------------------------------------------------------------------------------------

void GameplayManager::RegisterFields(Engine::TypeBuilder<GameplayManager>& t) {
    // The strings are the names under which a scene's values are found, so renaming a member
    // leaves authored scenes intact as long as its string stays the same.
    t.Field("autoStart", &GameplayManager::autoStart)
        .Field("_navMesh", &GameplayManager::_navMesh)
        .Field("_playersCastle", &GameplayManager::_playersCastle)
        .Field("_opponentCastle", &GameplayManager::_opponentCastle)
        .Field("_castlePDataSo", &GameplayManager::_castlePDataSo)
        .Field("_forbiddenAreaRenderer", &GameplayManager::_forbiddenAreaRenderer)
        .Field("_appearEffectPool", &GameplayManager::_appearEffectPool)
        .Field("_waveVFX", &GameplayManager::_waveVFX)
        .Field("_gameplayDataSO", &GameplayManager::_gameplayDataSO)
        .Field("_targetOpponentCastle", &GameplayManager::_targetOpponentCastle)
        .Field("_fullBattle", &GameplayManager::_fullBattle);
}

BK_REGISTER_TYPE(GameplayManager, "GameplayManager") { GameplayManager::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Managers
