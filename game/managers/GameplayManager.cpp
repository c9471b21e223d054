/*
 * Runs a battle: a card use or castle setup turns a scene object into a registered fighter, and
 * Update lets the fighters pick targets, attack and lose health until a castle falls.
 * SetupPlaceable connects a fighter's events to the handlers here, so blows, shots and deaths come
 * back as calls that may change the lists Update is walking. Start comes first, as it reads the
 * stored wave limit and sets up the castles. After a castle falls Update stands still until
 * StartMatch. Between waves WaveComplete empties the registry and NextWave registers the castles
 * again.
 */
#include "game/managers/GameplayManager.h"

#include <algorithm>
#include <limits>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/navigation/NavSurface.h"
#include "engine/render/MaterialTweens.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/TransformTweens.h"
#include "game/app/RunStats.h"
#include "game/data/CardDataSO.h"
#include "game/data/GameplayDataSO.h"
#include "game/data/PlaceableDataSO.h"
#include "game/foundations/DebugX.h"
#include "game/foundations/PrefsCenter.h"
#include "game/placeables/Building.h"
#include "game/placeables/Projectile.h"
#include "game/placeables/Unit.h"
#include "game/ui/HealthBar.h"

namespace Corvalis::Scripts::Managers {

using ApplicationCore::RunStats;
using Placeables::Building;
using Placeables::CountForSide;
using Placeables::Obstacle;
using Placeables::Unit;
using Utils::DebugX;
using Utils::PrefsCenter;
using PlaceableType = Placeables::Placeable::PlaceableType;
using PlaceableTarget = Placeables::Placeable::PlaceableTarget;
using States = Placeables::ThinkingPlaceable::States;

namespace {

// Before the tutorial is passed a match has this many waves, whatever is stored.
constexpr int kTutorialMaxWaves = 3;
// How far a sinking corpse goes down, world units, and over how long.
constexpr float kSinkDepth = 1;
constexpr float kSinkSeconds = 0.9f;
// The height every shot aims at when it leaves the spawn point.
constexpr float kShotAimHeight = 1.5f;
// Shorter than this, world units, the firing direction gives no facing.
constexpr float kMinShotDirection = 0.00001f;

// Compares by address and removes one entry, keeping the order of the rest. An item that is not in
// the list changes nothing and gives false, so removing a fighter a second time does no harm to
// the lists.
template <class List, class T>
bool EraseFirst(List& list, const T* item) {
    auto it = std::find_if(list.begin(), list.end(), [item](const auto& r) { return r.Get() == item; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// Drops the handles whose object no longer exists. EraseFirst cannot find these, because an empty
// handle matches no live fighter's address.
template <class List>
void EraseDestroyed(List& list) {
    std::erase_if(list, [](const auto& r) { return !r; });
}

// A castle counts as a building here, just as AddPlaceableToList files it among the buildings.
bool IsBuildingKind(PlaceableType t) { return t == PlaceableType::Building || t == PlaceableType::Castle; }

}  // namespace

// ---- creation ---------------------------------------------------------------------------------

GameplayManager::GameplayManager() : _fallbackSettings(std::make_unique<Data::GameplayDataSO>()) {}

// Defined here, where GameplayDataSO is a complete type, because destroying the owned fallback
// settings needs its full definition.
GameplayManager::~GameplayManager() = default;

// A missing part is logged but does not stop the battle: bars are skipped wherever _uiManager is
// empty, and Settings falls back to the default record. The tutorial flag is read this early
// because SetupManager chooses the wave limit by it.
void GameplayManager::OnInstanceCreated() {
    _uiManager = GetComponent<UI::UIManager>();
    if (!_uiManager) DebugX::Error(gameObject()->Path() + ": GameplayManager needs a UIManager on its object; fighters get no health bars");
    if (!_gameplayDataSO) DebugX::Error(gameObject()->Path() + ": GameplayManager has no _gameplayDataSO; the default tuning values are used");
    _isTutorialPassed = PrefsCenter::TutorialPassed();
}

void GameplayManager::OnStart() { StartRoutine(Start()); }

// ---- the start routine ----------------------------------------------------------------------------

Engine::Routine GameplayManager::Start() {
    // The order matters: the wave limit and dispose times are in place before the wait, and the
    // castles are set up after it, when the other managers of the scene exist.
    SetupManager();
    co_await InitManagersDelayedRoutine();
    SetupPlaceable(_playersCastle.Get(), _castlePDataSo, Faction::Player, DeckType::None, nullptr);
    // The opponent's castle joins only if it is both present and switched on by the flag. The
    // player's castle has no such test, so a missing one is reported by SetupPlaceable.
    if (_opponentCastle && _targetOpponentCastle)
        SetupPlaceable(_opponentCastle.Get(), _castlePDataSo, Faction::Opponent, DeckType::None, nullptr);
    // Without autoStart the castles stand ready, and the match waits for a call of StartMatch.
    if (autoStart) StartMatch();
}

void GameplayManager::SetupManager() {
    // The forbidden area stays invisible until a tap on it flashes it.
    if (Engine::MeshRenderer* forbidden = _forbiddenAreaRenderer.Get())
        if (Engine::Material* material = forbidden->material()) Engine::Tweens::Fade(*material, 0, 0);
    // The count begins at 1 on each start; the stored wave number is written by this class but not
    // read back here.
    _currentWave = 1;
    // The stored limit goes in first and the tutorial limit then replaces it. With 8 stored and
    // the tutorial not passed, the match runs with 3, and the stored 8 is left as it was.
    SetMaxWaves(PrefsCenter::MaxWave());
    if (!_isTutorialPassed) SetMaxWaves(kTutorialMaxWaves);
    // These two times are copied once, so a later change of the settings record does not alter how
    // long corpses stay in this run.
    _disposeSinkWait = Settings().DisposeSinkTime();
    _disposeDestroyWait = Settings().DisposeDestroyTime();
}

Engine::Routine GameplayManager::InitManagersDelayedRoutine() {
    // One frame, so that every manager of the scene has finished its own creation.
    co_await Engine::NextFrame();
}

// ---- the per-frame loop ------------------------------------------------------------------------------

void GameplayManager::Update() {
    // A finished match freezes as a whole: the merge clock stops, fighters no longer think and
    // shots hang where they are. _updateAllPlaceables is not cleared meanwhile, so a card used in
    // the pause makes the fighters choose again on the first tick after StartMatch.
    if (_gameOver) return;
    if (IsMergeAvailable()) OnMergeValid.Invoke();  // the opponent merges on this tick
    ThinkAll();                                     // every fighter by its state
    MoveProjectiles();                              // shots fly; arrivals hurt
    _updateAllPlaceables = false;                   // a card use's re-target is spent
}

// Asking also advances the clock, so it must be called once per tick; a second call would count
// the same frame time twice. With a merge time of 5, a clock at 4.99 and a frame of 0.02 it
// reaches 5.01, answers true and starts again from 0.
bool GameplayManager::IsMergeAvailable() {
    _currentMergeTime += Engine::Time::deltaTime();
    if (_currentMergeTime < MergeTime()) return false;
    DebugX::Success("Merge is available");
    _currentMergeTime = 0;  // the overshoot is dropped
    return true;
}

void GameplayManager::ThinkAll() {
    // Deaths raised meanwhile remove entries in place; RemovePlaceableFromList
    // moves _walkIndex back so the entry that slid into this slot is not skipped.
    for (_walkIndex = 0; _walkIndex < static_cast<std::ptrdiff_t>(allThinkingPlaceables.size()); ++_walkIndex)
        if (ThinkingPlaceable* p = allThinkingPlaceables[static_cast<size_t>(_walkIndex)].Get()) Think(*p);
    // Outside a walk the index is -1, which tells RemovePlaceableFromList that there is no
    // position to correct.
    _walkIndex = -1;
}

void GameplayManager::Think(ThinkingPlaceable& p) {
    // A corpse is never sent back to Idle: it would fight on and die twice.
    if (_updateAllPlaceables && p.state != States::Dead) p.state = States::Idle;
    // One step per fighter and tick. An idle fighter that finds a target is sent off at once, but
    // its range is first tested on a later tick, under Seeking.
    switch (p.state) {
        case States::Idle: {
            // A fighter that attacks nothing stays idle and never reaches the search, so it causes
            // no error message.
            if (p.targetType == PlaceableTarget::None) return;
            ThinkingPlaceable* found = nullptr;
            // A failed search leaves the fighter idle without a target, so it searches again on
            // the next tick and picks up an enemy as soon as one is registered.
            if (!FindClosestInList(p.transform().position(), GetAttackList(p.faction, p.targetType), found)) {
                Engine::Log::Error("No more targets!");
                p.SetTarget(nullptr);
                return;
            }
            p.SetTarget(found);
            p.Seek();
            return;
        }
        case States::Seeking:
            if (p.IsTargetInRange()) p.StartAttack();
            return;
        case States::Attacking:
            // Both conditions are needed: the target in range and attackRatio seconds passed since
            // the last blow. With lastBlowTime 10 and attackRatio 1.5, the next blow can start
            // from 11.5. The damage itself comes later, through OnPlaceableDealtDamage or a
            // projectile.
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
    // Take four shots of which the second arrives: the first stays in slot 0, the third moves to
    // slot 1, the fourth to slot 2, and the final erase cuts the list to three. Erasing inside the
    // loop would shift the entries and could skip one.
    for (size_t i = 0; i < allProjectiles.size(); ++i) {
        Projectile* projectile = allProjectiles[i].Get();
        // Move both advances the shot and returns its progress, so it is called once per tick; 1
        // or more means arrival.
        if (projectile && projectile->Move() < 1.0f) {
            if (kept != i) allProjectiles[kept] = std::move(allProjectiles[i]);
            ++kept;
            continue;
        }
        if (!projectile) continue;  // its object is gone: dropped
        // The target may have died while the shot was in the air. ApplyDamage then refuses, and
        // the shot is still destroyed.
        ApplyDamage(projectile->target.Get(), projectile->damage);
        Engine::World::Current().Destroy(projectile->gameObject());
    }
    allProjectiles.erase(allProjectiles.begin() + static_cast<std::ptrdiff_t>(kept), allProjectiles.end());
}

// The single way by which blows and shots take health. It returns true only if damage was really
// dealt, which OnPlaceableDealtDamage uses for its count.
bool GameplayManager::ApplyDamage(ThinkingPlaceable* target, double amount) {
    // The registration test also covers fighters cleared away at the end of a wave: they did not
    // die, but must not be hurt any more.
    if (!target || !target->IsRegistered() || target->state == States::Dead) return false;
    // This call can bring about the target's death, and the death handlers then change the
    // registry before the next line runs.
    const double newHP = target->SufferDamage(amount);
    // A target that died of it has already lost its bar to the death handler.
    if (UI::HealthBar* bar = target->healthBar.Get()) bar->SetHealth(newHP);
    return true;
}

// ---- the attack animations' events ---------------------------------------------------------------------

void GameplayManager::OnPlaceableDealtDamage(ThinkingPlaceable* p) {
    if (!p) return;
    // The damage goes to the target held when the event comes, not to the one held when the blow
    // began. A blow on a fighter that is already dead is not counted.
    if (ApplyDamage(p->target.Get(), p->damage)) CountForSide(RunStats::Get().blowsDealt, p->faction);
}

void GameplayManager::OnProjectileFired(ThinkingPlaceable* p) {
    if (!p) return;
    // The target may have been killed between the blow's start and this release: no shot then.
    ThinkingPlaceable* target = p->target.Get();
    // A missing target is a normal case and passes silently, while a missing prefab or spawn point
    // is an authoring mistake and is logged.
    if (!target) return;
    if (!p->projectilePrefab) {
        DebugX::Error(p->gameObject()->Path() + ": fires a shot but has no projectilePrefab");
        return;
    }
    Engine::GameObject* spawnPoint = p->projectileSpawnPoint.Get();
    if (!spawnPoint) {
        DebugX::Error(p->gameObject()->Path() + ": fires a shot but has no projectileSpawnPoint");
        return;
    }
    // The height comes from the constant and not from the target. From a spawn point at (0, 2, 0)
    // towards a target at (4, 0, 0) the direction is (4, -0.5, 0). It only sets the first facing.
    const Engine::Vector3 s = spawnPoint->transform().position();
    const Engine::Vector3 aim = target->transform().position();
    const Engine::Vector3 direction(aim.x - s.x, kShotAimHeight - s.y, aim.z - s.z);
    // A target right under a spawn point at the aim height gives no direction: the shot keeps its template's turn.
    const Engine::Quaternion rotation = glm::dot(direction, direction) >= kMinShotDirection * kMinShotDirection
                                            ? Engine::LookRotation(direction)
                                            : p->projectilePrefab->root().transform().localRotation;
    Engine::GameObject* clone = Engine::World::Current().Instantiate(*p->projectilePrefab, s, rotation);
    auto* projectile = clone->GetComponent<Projectile>();
    if (!projectile) {
        DebugX::Error(p->gameObject()->Path() + ": its projectilePrefab has no Projectile component");
        // Without the component nothing would move the clone or remove it, so it would stay in the
        // scene.
        Engine::World::Current().Destroy(clone);
        return;
    }
    // Target and damage are filled in before the shot enters the list, because MoveProjectiles
    // moves it on its next pass and reads both on arrival. The damage is a copy, so a later change
    // of the shooter does not affect a shot in the air.
    projectile->target = target;
    projectile->damage = p->damage;
    allProjectiles.emplace_back(projectile);
    // Counted when it leaves, whether or not it will hurt anyone; blowsDealt counts only hits that
    // took effect.
    CountForSide(RunStats::Get().projectilesFired, p->faction);
}

// ---- the registry ------------------------------------------------------------------------------------------

void GameplayManager::AddPlaceableToList(ThinkingPlaceable& p) {
    // A fighter of either side stands in three lists: the full one, its side's list, and its
    // side's units or buildings. RemovePlaceableFromList must take it out of the same three, so
    // its faction and type must not change in between. An addition during ThinkAll goes to the end
    // and is still reached by that walk.
    allThinkingPlaceables.emplace_back(&p);
    p._registered = true;
    RunStats::Get().PlaceableRegistered();
    // Whatever is not a unit goes to the buildings, castles included, so a fighter that attacks
    // only buildings also goes for the castle.
    const bool isUnit = p.GetPlaceableType() == PlaceableType::Unit;
    switch (p.faction) {
        case Faction::Opponent:
            allOpponents.emplace_back(&p);
            (isUnit ? opponentUnits : opponentBuildings).emplace_back(&p);
            return;
        case Faction::Player:
            allPlayers.emplace_back(&p);
            (isUnit ? playerUnits : playerBuildings).emplace_back(&p);
            return;
        case Faction::None:
            break;
    }
    // Only a fighter without a side gets here. It is already in the full list and marked
    // registered, so it thinks, but the side lists from which targets are chosen do not hold it.
    DebugX::Error("Error in adding a Placeable in one of the player/opponent lists");
}

void GameplayManager::RemovePlaceableFromList(ThinkingPlaceable& p) {
    auto it = std::find_if(allThinkingPlaceables.begin(), allThinkingPlaceables.end(),
                           [&p](const Engine::Ref<ThinkingPlaceable>& r) { return r.Get() == &p; });
    // The statistics change only if an entry was found, so a second removal does not count the
    // fighter twice.
    if (it != allThinkingPlaceables.end()) {
        const std::ptrdiff_t index = it - allThinkingPlaceables.begin();
        allThinkingPlaceables.erase(it);
        // At walk position 3, removing entry 1 sets the position to 2, and the loop's step leads
        // to 3, where the former entry 4 now stands. Removing entry 5 changes nothing. Removing
        // entry 0 at position 0 gives -1, which is why the index is signed.
        if (_walkIndex >= 0 && index <= _walkIndex) --_walkIndex;
        RunStats::Get().PlaceableUnregistered();
    }
    const bool isUnit = p.GetPlaceableType() == PlaceableType::Unit;
    switch (p.faction) {
        case Faction::Opponent:
            EraseFirst(allOpponents, &p);
            EraseFirst(isUnit ? opponentUnits : opponentBuildings, &p);
            break;
        case Faction::Player:
            EraseFirst(allPlayers, &p);
            EraseFirst(isUnit ? playerUnits : playerBuildings, &p);
            break;
        case Faction::None:
            DebugX::Error("Error in removing a Placeable from one of the player/opponent lists");
            break;
    }
    // Registered twice by a misconfigured scene, it stays registered until its last entry goes.
    p._registered = std::any_of(allThinkingPlaceables.begin(), allThinkingPlaceables.end(),
                                [&p](const Engine::Ref<ThinkingPlaceable>& r) { return r.Get() == &p; });
}

// ---- queries ------------------------------------------------------------------------------------------------

GameplayManager::PlaceableList* GameplayManager::GetUnitsByFaction(Faction faction) {
    // Hands out the live list, not a copy: it changes with later registrations and deaths, and it
    // can contain empty handles. Faction None gives null, which callers must test.
    switch (faction) {
        case Faction::Player: return &playerUnits;
        case Faction::Opponent: return &opponentUnits;
        case Faction::None: break;
    }
    return nullptr;
}

// Builds a new list of plain pointers, valid only as long as the units live. Empty handles and
// entries that are not a Unit fail the cast and are left out; a side of None gives an empty list.
std::vector<Unit*> GameplayManager::GetCastedUnits(Faction faction) const {
    std::vector<Unit*> units;
    const PlaceableList* list = faction == Faction::Player ? &playerUnits : faction == Faction::Opponent ? &opponentUnits : nullptr;
    if (!list) return units;
    for (const auto& r : *list)
        if (auto* u = dynamic_cast<Unit*>(r.Get())) units.push_back(u);
    return units;
}

// Returns buildings and castles as well as units, in order of registration. Fighters without a
// side and empty handles are left out.
std::vector<Placeables::ThinkingPlaceable*> GameplayManager::GetAllUnits() const {
    std::vector<ThinkingPlaceable*> all;
    for (const auto& r : allThinkingPlaceables)
        if (ThinkingPlaceable* p = r.Get(); p && (p->faction == Faction::Player || p->faction == Faction::Opponent)) all.push_back(p);
    return all;
}

// Chooses the enemy's list by the seeker's own side. Any side other than Player is treated as the
// opponent and gets the player's lists.
const GameplayManager::PlaceableList* GameplayManager::GetAttackList(Faction f, PlaceableTarget t) const {
    switch (t) {
        case PlaceableTarget::OnlyBuildings: return f == Faction::Player ? &opponentBuildings : &playerBuildings;
        case PlaceableTarget::Both: return f == Faction::Player ? &allOpponents : &allPlayers;
        case PlaceableTarget::None: break;
    }
    DebugX::Error("What faction is this?? Not Player nor Opponent.");
    return nullptr;
}

bool GameplayManager::FindClosestInList(const Engine::Vector3& p, const PlaceableList* list, ThinkingPlaceable*& t) {
    // Cleared first, so that the caller sees null after a missing list, an empty one or one with
    // only empty handles.
    t = nullptr;
    if (!list) return false;
    float best = std::numeric_limits<float>::infinity();
    for (const Engine::Ref<ThinkingPlaceable>& entry : *list) {
        ThinkingPlaceable* candidate = entry.Get();
        if (!candidate) continue;
        const Engine::Vector3 d = candidate->transform().position() - p;
        // Comparing squares gives the same order as comparing distances and saves the root: an
        // offset of (3, 0, 4) gives 25 and loses against one of (0, 0, 2) with 4.
        const float squared = glm::dot(d, d);
        if (squared < best) {  // strictly: the earliest of equally close ones wins
            best = squared;
            t = candidate;
        }
    }
    return t != nullptr;
}

bool GameplayManager::IsMaxedWave() {
    // During the tutorial the limit is not raised, whatever the current wave is.
    if (!_isTutorialPassed) return false;
    if (_currentWave < MaxWaves()) return false;
    // Several opponent buildings set up in one wave see one limit: it rises once.
    if (_waveLimitRaisedInWave == _currentWave) return true;
    SetMaxWaves(MaxWaves() + Settings().WaveIncrement());
    // The raised limit is stored as well, and SetupManager takes it up at the next start.
    PrefsCenter::SetMaxWave(MaxWaves());
    _waveLimitRaisedInWave = _currentWave;
    return true;
}

// ---- settings -------------------------------------------------------------------------------------------------

Data::GameplayDataSO& GameplayManager::Settings() const noexcept {
    // The setters below write into the record returned here. With an authored record, whoever else
    // reads that record sees the change; the fallback belongs to this manager and ends with it.
    return _gameplayDataSO ? *_gameplayDataSO : *_fallbackSettings;
}

int GameplayManager::MaxWaves() const { return Settings().MaxWaves(); }
void GameplayManager::SetMaxWaves(int value) { Settings().SetMaxWaves(value); }
int GameplayManager::MaxWavesIncrement() const { return Settings().WaveIncrement(); }
// Zero and negative values are ignored and the old value stays. An increment of zero would leave
// the wave limit where it is.
void GameplayManager::SetMaxWavesIncrement(int value) {
    if (value > 0) Settings().SetWaveIncrement(value);
}
float GameplayManager::MergeTime() const { return Settings().MergeTime(); }
// A merge time of zero or less is refused, because IsMergeAvailable would then answer true on
// every tick.
void GameplayManager::SetMergeTime(float value) {
    if (value > 0) Settings().SetMergeTime(value);
}
float GameplayManager::SpellTime() const { return Settings().SpellTime(); }
void GameplayManager::SetSpellTime(float value) {
    if (value > 0) Settings().SetSpellTime(value);
}

Engine::MeshRenderer* GameplayManager::ForbiddenAreaRenderer() const { return _forbiddenAreaRenderer.Get(); }

// ---- card use and placement --------------------------------------------------------------------------------------

void GameplayManager::UseCard(const Data::CardDataSO* cardDataSo, Engine::Vector3 position, Faction pFaction, DeckType deckType) {
    if (!cardDataSo) {
        DebugX::Error("UseCard: no card record given; nothing is placed");
        return;
    }
    // The opponent's placeables turn half a turn to face the player.
    const Engine::Quaternion rotation =
        pFaction == Faction::Player ? Engine::Quaternion(1, 0, 0, 0) : Engine::EulerDegrees(Engine::Vector3(0, 180, 0));
    // The index i joins two lists: entry i of PlaceablesData is placed at entry i of
    // RelativeOffsets. A skipped entry therefore does not shift the offsets of those behind it.
    const auto& entries = cardDataSo->PlaceablesData;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Data::PlaceableDataSO* data = entries[i];
        if (!data) {
            DebugX::Error(cardDataSo->assetPath + ": PlaceablesData entry " + std::to_string(i) + " is empty");
            continue;
        }
        Engine::Template* prefab = data->associatedPrefab;
        // Only a side other than the player's uses the alternate prefab, and without one it takes
        // the common prefab.
        if (pFaction != Faction::Player && data->alternatePrefab) prefab = data->alternatePrefab;
        if (!prefab) {
            DebugX::Error(data->assetPath + ": no associatedPrefab to place");
            continue;
        }
        Engine::Vector3 offset{0, 0, 0};
        if (i < cardDataSo->RelativeOffsets.size()) offset = cardDataSo->RelativeOffsets[i];
        else DebugX::Error(cardDataSo->assetPath + ": RelativeOffsets has no entry " + std::to_string(i) + "; placed at the use position");
        // The offset is added along the world axes and is not turned with the opponent's rotation,
        // so both sides get the same formation relative to the use position.
        Engine::GameObject* clone = Engine::World::Current().Instantiate(*prefab, position + offset, rotation);
        SetupPlaceable(clone, data, pFaction, deckType, cardDataSo);

        RunStats& stats = RunStats::Get();
        // A player's card from deck None falls through all three tests and is not counted.
        if (pFaction == Faction::Opponent) ++stats.spawnedOpponent;
        else if (pFaction == Faction::Player && deckType == DeckType::Active) ++stats.spawnedPlayerTap;
        else if (pFaction == Faction::Player && deckType == DeckType::Idle) ++stats.spawnedPlayerIdle;
    }
    // Makes the fighters choose their targets anew on the next tick, since one of the new ones may
    // be closer. It is set once per card, after the last entry.
    _updateAllPlaceables = true;
}

// Turns an object already in the scene into a working part of the battle, both for card clones and
// for castles. An early return means that nothing was registered and no death handler was added.
void GameplayManager::SetupPlaceable(Engine::GameObject* go, const Data::PlaceableDataSO* pDataSoRef, Faction pFaction, DeckType deckType,
                                     const Data::CardDataSO* cardDataSo) {
    if (!go) {
        DebugX::Error(gameObject()->Path() + ": SetupPlaceable was given no object (is a castle missing from the scene?)");
        return;
    }
    if (!pDataSoRef) {
        DebugX::Error(go->Path() + ": SetupPlaceable was given no placeable data (is _castlePDataSo authored?)");
        return;
    }
    // The data record decides the kind, and the object must carry the matching component.
    switch (pDataSoRef->pType) {
        case PlaceableType::Unit: {
            auto* unit = go->GetComponent<Unit>();
            if (!unit) {
                DebugX::Error(go->Path() + ": its data says Unit but it has no Unit component");
                return;
            }
            // Activation comes before registration, because it receives the side and
            // AddPlaceableToList files the fighter by its own faction field.
            unit->Activate(pFaction, cardDataSo, *pDataSoRef, deckType, *this);
            unit->OnDealDamage.AddListener<&GameplayManager::OnPlaceableDealtDamage>(this);
            unit->OnProjectileFired.AddListener<&GameplayManager::OnProjectileFired>(this);
            AddPlaceableToList(*unit);
            if (UI::UIManager* ui = _uiManager.Get()) ui->AddHealthUI(*unit);
            go->tag = Placeables::FactionTag(pFaction);
            break;
        }
        case PlaceableType::Obstacle: {
            auto* obstacle = go->GetComponent<Obstacle>();
            if (!obstacle) {
                DebugX::Error(go->Path() + ": its data says Obstacle but it has no Obstacle component");
                return;
            }
            obstacle->Activate(*pDataSoRef);
            // An obstacle is no fighter: it joins no list and gets no bar, but it changes the
            // walkable ground.
            RebuildNavmeshNow();
            break;
        }
        case PlaceableType::Building:
        case PlaceableType::Castle: {
            auto* building = go->GetComponent<Building>();
            if (!building) {
                DebugX::Error(go->Path() + ": its data says Building or Castle but it has no Building component");
                return;
            }
            building->Activate(pFaction, *pDataSoRef, *this);
            building->OnDealDamage.AddListener<&GameplayManager::OnPlaceableDealtDamage>(this);
            building->OnProjectileFired.AddListener<&GameplayManager::OnProjectileFired>(this);
            AddPlaceableToList(*building);
            if (UI::UIManager* ui = _uiManager.Get()) ui->AddHealthUI(*building);
            // A castle gets this handler in addition to the common one below: this one decides the
            // match, the other clears the fighter from the registry.
            if (pDataSoRef->pType == PlaceableType::Castle) building->OnDie.AddListener<&GameplayManager::OnCastleDead>(this);
            RebuildNavmeshNow();
            break;
        }
        case PlaceableType::Spell:
            break;
    }
    // Shared by all kinds, spells included, which get nothing else here.
    if (auto* placeable = go->GetComponent<Placeable>()) placeable->OnDie.AddListener<&GameplayManager::OnPlaceableDead>(this);
}

// ---- deaths and waves ---------------------------------------------------------------------------------------------

void GameplayManager::StartMatch() { _gameOver = false; }

// Undoes the two connections SetupPlaceable made for attacks. The death handler is not among them;
// OnPlaceableDead takes itself off.
void GameplayManager::RemoveHandlers(ThinkingPlaceable& p) {
    p.OnDealDamage.RemoveListener<&GameplayManager::OnPlaceableDealtDamage>(this);
    p.OnProjectileFired.RemoveListener<&GameplayManager::OnProjectileFired>(this);
}

void GameplayManager::OnPlaceableDead(Placeable* p) {
    if (!p) return;
    // Taken off at once, so this handler answers a death once, and a castle set up again in
    // NextWave starts without the old connection.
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
        // The corpse stays in the scene until Dispose is done, so it must leave the lists now, or
        // others would go on choosing it as a target.
        RemovePlaceableFromList(*fighter);
        RemoveHandlers(*fighter);
        if (UI::UIManager* ui = _uiManager.Get()) ui->RemoveHealthUI(*fighter);
        StartRoutine(Dispose(p));
        return;
    }
    if (IsBuildingKind(kind)) {
        RemovePlaceableFromList(*fighter);
        if (UI::UIManager* ui = _uiManager.Get()) ui->RemoveHealthUI(*fighter);
        RemoveHandlers(*fighter);
        // The rebuild is put off to the end of the frame, whereas SetupPlaceable rebuilds at once
        // for a new building.
        StartRoutine(RebuildNavmesh());
        // NextWave needs the same castle object again, so it must not be destroyed.
        if (kind != PlaceableType::Castle) StartRoutine(Dispose(p));  // a fallen castle stays
    }
}

// Holds a handle and not a plain pointer, because the object may be destroyed during either wait;
// each step looks it up again.
Engine::Routine GameplayManager::Dispose(Engine::Ref<Placeable> p) {
    co_await Engine::WaitSeconds(_disposeSinkWait);
    if (Placeable* live = p.Get()) Engine::Tweens::BlendableLocalMoveBy(live->transform(), Engine::Vector3(0, -kSinkDepth, 0), kSinkSeconds);
    // Counted from the start of the sinking, not its end. With waits of 2 and 1 seconds the corpse
    // sinks from 2 to 2.9 and goes at 3; a second wait below 0.9 cuts the sinking short.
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
    // The castle is recognised by its object and not by its faction. Any other castle counts as
    // the player's, and so as a lost match.
    const bool opponentsCastle = _opponentCastle && _opponentCastle.Get() == c->gameObject();
    if (opponentsCastle) {
        // The wave number is raised and stored before the event, so that listeners already read
        // the new one.
        ++_currentWave;
        PrefsCenter::SetWave(_currentWave);
    }
    OnCastleDestroyed.Invoke(c->faction);
    // Set after the listeners have run, so a StartMatch called from one of them would be undone
    // here. The next wave has to be started later.
    _gameOver = true;
    ++(opponentsCastle ? RunStats::Get().matchesWon : RunStats::Get().matchesLost);
}

void GameplayManager::NextWave() {
    Engine::GameObject* opponentCastle = _opponentCastle.Get();
    Engine::GameObject* playersCastle = _playersCastle.Get();
    // Both castles are checked before either is touched, so a wave is set up completely or not at
    // all.
    if (!opponentCastle || !playersCastle || !opponentCastle->GetComponent<Building>() || !playersCastle->GetComponent<Building>()) return;
    // Expects the castles to be out of the registry, as WaveComplete leaves them; otherwise they
    // would be entered twice.
    SetupPlaceable(opponentCastle, _castlePDataSo, Faction::Opponent, DeckType::None, nullptr);
    SetupPlaceable(playersCastle, _castlePDataSo, Faction::Player, DeckType::None, nullptr);
    _hasWaveCompleted = false;
    StartMatch();
}

void GameplayManager::WaveComplete() {
    _hasWaveCompleted = true;
    ++RunStats::Get().wavesWon;
    // Listeners run before the clearing, so they can still look at the surviving fighters.
    OnWaveFinished.Invoke();
    RemoveAllUnits();
}

void GameplayManager::RemoveAllUnits() {
    // A fighter entered twice also comes up twice in this copy, and each pass takes out one of its
    // entries.
    const PlaceableList registered = allThinkingPlaceables;  // the real lists change during the walk
    for (const Engine::Ref<ThinkingPlaceable>& entry : registered) {
        ThinkingPlaceable* p = entry.Get();
        if (!p) continue;
        // Only units are destroyed. Buildings and castles lose their registration, attack handlers
        // and bars, but their objects remain.
        if (p->GetPlaceableType() == PlaceableType::Unit) Engine::World::Current().Destroy(p->gameObject());
        // Clears the listeners of other classes too, so whoever watches a castle's death must
        // connect again after NextWave. SetupPlaceable restores the two handlers of this class.
        if (p->GetPlaceableType() == PlaceableType::Castle) p->OnDie.RemoveAllListeners();
        RemovePlaceableFromList(*p);
        RemoveHandlers(*p);
        if (UI::UIManager* ui = _uiManager.Get()) ui->RemoveHealthUI(*p);
    }
    // Entries whose objects were destroyed without a death would otherwise stay as empty handles.
    for (PlaceableList* list : {&playerUnits, &opponentUnits, &playerBuildings, &opponentBuildings, &allPlayers, &allOpponents,
                                &allThinkingPlaceables})
        EraseDestroyed(*list);
}

void GameplayManager::TutorialPassed() {
    // The limit set at the start is left alone, but from now on IsMaxedWave may raise it.
    _isTutorialPassed = true;
    PrefsCenter::SetTutorialPassed(true);
}

void GameplayManager::OnWinnerCheck(Faction faction) {
    // Only a win of the player moves the wave on; a win of the opponent leaves the count and the
    // stored number unchanged.
    if (faction != Faction::Player) return;
    ++_currentWave;
    PrefsCenter::SetWave(_currentWave);
}

// ---- registration --------------------------------------------------------------------------------------------------

void GameplayManager::RegisterFields(Engine::TypeBuilder<GameplayManager>& t) {
    t.Field("autoStart", &GameplayManager::autoStart)
        .Field("_navMesh", &GameplayManager::_navMesh)
        .Field("_playersCastle", &GameplayManager::_playersCastle)
        .Field("_opponentCastle", &GameplayManager::_opponentCastle)
        .Field("_castlePDataSo", &GameplayManager::_castlePDataSo)
        .Field("_forbiddenAreaRenderer", &GameplayManager::_forbiddenAreaRenderer)
        .Field("_gameplayDataSO", &GameplayManager::_gameplayDataSO)
        .Field("_targetOpponentCastle", &GameplayManager::_targetOpponentCastle);
}

BK_REGISTER_TYPE(GameplayManager, "GameplayManager") { GameplayManager::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Managers
