/*
 * Turns two sources of spawning, taps and idle timers, into one outgoing event, OnCardUsed, and
 * supplies random ground points. OnStart must come before Init: it fetches the managers and
 * measures both areas, which the tap listener, the timers and the random points rely on. A tap
 * arrives through the input manager's event and spends mana after the card is announced; a timer
 * alternates a wait with a spawn at a random point and spends none here. The map of routine
 * handles, keyed by card ID, lets one timer be restarted or all be stopped when a wave finishes.
 */
#include "game/managers/spawning/SpawnManager.h"

#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/cards/ActiveCard.h"
#include "game/data/CardDataSO.h"
#include "game/foundations/DebugX.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/cards/CardManager.h"
#include "game/managers/mana/ManaManager.h"
#include "game/managers/spawning/InputManager.h"

namespace Corvalis::Scripts::Managers {

using Faction = Placeables::Placeable::Faction;
using Utils::DebugX;

namespace {

// An unassigned volume needs both the tag, to be found here, and the matching layer, to be hit by
// the input manager's raycasts.
constexpr const char* kPlacementAreaTag = "PlacementArea";
constexpr const char* kForbiddenAreaTag = "ForbiddenArea";

// The first active object of the loaded scenes with this tag, depth first.
Engine::SceneObject* FirstTagged(const char* tag) {
    Engine::SceneObject* found = nullptr;
    // The lambda takes itself as a parameter because it cannot name itself while being defined,
    // and the recursion needs it.
    const auto search = [&](auto& self, Engine::SceneObject& o) -> void {
        // An inactive object hides its whole subtree from the search. Once something is found, the
        // calls still pending return here, so a later match cannot replace the first.
        if (found || !o.activeInTree()) return;
        if (o.CompareTag(tag)) {
            found = &o;
            return;
        }
        for (const auto& child : o.children()) self(self, *child);
    };
    Engine::World::Current().ForEachRoot([&](Engine::SceneObject& root) {
        search(search, root);
        return found == nullptr;
    });
    return found;
}

}  // namespace

// ---- set-up -------------------------------------------------------------------------------------------

void SpawnManager::OnStart() {
    _gameplayManager = GameplayManager::Instance();
    _inputManager = InputManager::Instance();
    _cardManager = CardManager::Instance();
    _manaManager = ManaManager::Instance();
    SetupPlacementArea();
    SetupForbiddenArea();
}

void SpawnManager::SetupPlacementArea() { SetupArea(_placementArea, kPlacementAreaTag, _placement); }
void SpawnManager::SetupForbiddenArea() { SetupArea(_forbiddenArea, kForbiddenAreaTag, _forbidden); }

void SpawnManager::SetupArea(Engine::Ref<Engine::BoxCollider>& volume, const char* tag, Area& area) {
    // An assigned volume skips this block and keeps its own trigger setting; only one found by tag
    // is made a trigger here.
    if (!volume) {
        if (Engine::SceneObject* tagged = FirstTagged(tag)) {
            volume = tagged->Get<Engine::BoxCollider>();
            if (!volume)
                DebugX::Error(tagged->Path() + ": the object tagged \"" + std::string(tag) + "\" has no BoxCollider");
        }
        // Taps are raycast against it, but nothing may bump into it.
        if (Engine::BoxCollider* box = volume.Get()) box->isTrigger = true;
    }
    const Engine::BoxCollider* box = volume.Get();
    if (!box) {
        DebugX::Error(std::string("SpawnManager: no area volume tagged \"") + tag +
                      "\"; its random points are all (0, 0, 0)");
        // The area keeps its previous values, which are zero on first set-up, so random points
        // collapse to the origin instead of failing.
        return;
    }
    // For example, a local scale of (10, 6) and a box size of (2, 1) give a width of 20 and a
    // depth of 6.
    const Engine::Transform& t = box->transform();
    area.center = t.position();
    // Laid flat: the box's local Y is the ground's depth along world Z.
    area.size = {t.localScale.x * box->size.x, 0, t.localScale.y * box->size.y};
}

void SpawnManager::Init() {
    // The timers start first and do not depend on the input manager, so idle spawning works even
    // when taps cannot be connected.
    StartIdleSpawn();
    if (InputManager* input = _inputManager.Get())
        input->OnPlacementAreaTap.AddListener<&SpawnManager::PlacePlayerUnit>(this);
    else
        DebugX::Error(gameObject()->Path() + ": SpawnManager has no InputManager; taps place nothing");
}

// ---- taps ----------------------------------------------------------------------------------------------

void SpawnManager::PlacePlayerUnit(Engine::RayHit hit) {
    const GameplayManager* match = _gameplayManager.Get();
    // The input manager makes the same test, but this method is public and can be called without
    // going through it. Mana, in contrast, is not checked here: the caller must have done so.
    if (match && match->IsDragging()) return;
    CardManager* cards = _cardManager.Get();
    UI::ActiveCard* card = cards ? cards->GetRandomActiveCard() : nullptr;
    if (!card) return;  // no unlocked card: nothing appears and nothing is paid
    // With the default offset of (0, 0, 1), a tap at (2, 0, 5) places the unit at (2, 0, 6).
    OnCardUsed.Invoke(card->GetCardDataSO(), hit.point + _inputCreationOffset, Faction::Player, Data::DeckType::Active);
    if (ManaManager* mana = _manaManager.Get()) mana->ReduceManaAmount();
}

// ---- idle timers -----------------------------------------------------------------------------------------

void SpawnManager::StartIdleSpawn() {
    GameplayManager* match = _gameplayManager.Get();
    if (!match || !match->IdleAutoSpawn()) return;
    // Clears the timers of an earlier start and also removes the listener, so the line below
    // leaves a single registration however often this method runs.
    StopSpawnRoutines();
    match->OnWaveFinished.AddListener<&SpawnManager::StopSpawnRoutines>(this);
    if (CardManager* cards = _cardManager.Get()) {
        for (const Data::CardDataSO* card : cards->GetIdleCards()) {
            // Both conditions are needed: a card at level 3 that is locked gets no timer, and
            // neither does an unlocked one at level 0. The warning names just the level in either
            // case.
            if (card->CardIdleLevel > 0 && card->Unlocked)
                AddSpawnRoutine(card);
            else
                DebugX::Warning(card->CardName + " has idle level " + std::to_string(card->CardIdleLevel) +
                                " and is not added to spawn routine");
        }
    }
    DebugX::Event("Coroutines has been started");
}

void SpawnManager::AddSpawnRoutine(const Data::CardDataSO* cardDataSo) {
    if (!cardDataSo) return;
    // The old routine must be stopped before its handle is dropped; otherwise it would go on
    // spawning beside the new one, with no entry left to stop it by. Two records with the same
    // card ID share one timer, and the later one wins.
    if (auto it = _spawnRoutines.find(cardDataSo->CardID); it != _spawnRoutines.end()) {
        StopRoutine(it->second);
        _spawnRoutines.erase(it);
    }
    _spawnRoutines[cardDataSo->CardID] = StartRoutine(UnitSpawnRoutine(cardDataSo));
}

void SpawnManager::StopSpawnRoutines() {
    // Stopping comes before clearing because the handles in the map are what StopRoutine needs.
    for (const auto& [id, routine] : _spawnRoutines) StopRoutine(routine);
    _spawnRoutines.clear();
    if (GameplayManager* match = _gameplayManager.Get())
        match->OnWaveFinished.RemoveListener<&SpawnManager::StopSpawnRoutines>(this);
}

Engine::Routine SpawnManager::UnitSpawnRoutine(const Data::CardDataSO* card) {
    // The record is shared and lives for the run; its cooldown is read anew each turn.
    while (true) {
        const GameplayManager* match = _gameplayManager.Get();
        // Ends the loop for good, so after this only a new AddSpawnRoutine brings the card's timer
        // back.
        if (!match || match->GameOver()) co_return;
        // Raised before every wait, not just the first, so a listener can follow each cooldown
        // from its beginning.
        OnCardIdleSpawnInitialized.Invoke(card);
        co_await Engine::WaitSeconds(card->SpawnCooldown);
        // The point is drawn after the wait, so each spawn gets a fresh position.
        OnCardUsed.Invoke(card, GetRandomPosInPlacementArea(), Faction::Player, _autoSpawnDeckType);
    }
}

// ---- random ground points -----------------------------------------------------------------------------------

Engine::Vector3 SpawnManager::RandomPointIn(const Area& area) {
    // Half the extent goes to each side of the centre: a width of 20 around x = 3 gives x from -7
    // to 13. The height is not random; it is the centre's.
    const float r1 = Engine::Random::Range(-area.size.x / 2, area.size.x / 2);
    const float r2 = Engine::Random::Range(-area.size.z / 2, area.size.z / 2);
    return {area.center.x + r1, area.center.y, area.center.z + r2};
}

Engine::Vector3 SpawnManager::GetRandomPosInPlacementArea() const { return RandomPointIn(_placement); }
Engine::Vector3 SpawnManager::GetRandomPosInForbiddenArea() const { return RandomPointIn(_forbidden); }

// ---- content ------------------------------------------------------------------------------------------------

void SpawnManager::RegisterFields(Engine::TypeBuilder<SpawnManager>& t) {
    t.Field("_placementArea", &SpawnManager::_placementArea)
        .Field("_forbiddenArea", &SpawnManager::_forbiddenArea)
        .Field("_autoSpawnDeckType", &SpawnManager::_autoSpawnDeckType)
        .Field("_inputCreationOffset", &SpawnManager::_inputCreationOffset);
}

BK_REGISTER_TYPE(SpawnManager, "SpawnManager") { SpawnManager::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Managers
