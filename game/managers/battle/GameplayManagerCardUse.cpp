// GameplayManager: card use and placement.
#include "engine/core/FrameProfile.h"
#include "engine/core/World.h"
#include "game/foundations/RunStats.h"
#include "game/data/CardDataSO.h"
#include "game/data/PlaceableDataSO.h"
#include "game/effects/ParticlePool.h"
#include "game/effects/SoundCues.h"
#include "game/foundations/DebugX.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/placeables/Building.h"
#include "game/placeables/Obstacle.h"
#include "game/placeables/Unit.h"

namespace Corvalis::Scripts::Managers {

using ApplicationCore::RunStats;
using Placeables::Building;
using Placeables::Obstacle;
using Placeables::Unit;
using Utils::DebugX;
using PlaceableType = Data::PlaceableType;

// Each entry of the card is resolved to a template, cloned at its own offset and handed to
// SetupPlaceable, which makes it a fighter. A faulty entry is reported and skipped, so the rest of
// the card is still placed.
void GameplayManager::UseCard(const Data::CardDataSO* cardDataSo, Engine::Vector3 position, Faction pFaction, DeckType deckType) {
    if (!cardDataSo) {
        DebugX::Error("UseCard: no card record given; nothing is placed");
        return;
    }
    const Engine::WorkScope work("card use");
    // The opponent's placeables turn half a turn to face the player.
    const Engine::Quaternion rotation =
        pFaction == Faction::Player ? Engine::Quaternion(1, 0, 0, 0) : Engine::EulerDegrees(Engine::Vector3(0, 180, 0));
    const auto& entries = cardDataSo->PlaceablesData;
    // The index matters beyond the walk: entry i of PlaceablesData takes entry i of
    // RelativeOffsets, so the two lists must keep the same order.
    for (size_t i = 0; i < entries.size(); ++i) {
        const Data::PlaceableDataSO* data = entries[i];
        if (!data) {
            DebugX::Error(cardDataSo->assetPath + ": PlaceablesData entry " + std::to_string(i) + " is empty");
            continue;
        }
        Engine::Template* prefab = data->associatedPrefab;
        // The alternate is chosen before the empty check below, so data with only an
        // alternatePrefab can still be placed for the opponent. Without an alternate, both sides
        // share associatedPrefab.
        if (pFaction != Faction::Player && data->alternatePrefab) prefab = data->alternatePrefab;
        if (!prefab) {
            DebugX::Error(data->assetPath + ": no associatedPrefab to place");
            continue;
        }
        Engine::Vector3 offset{0, 0, 0};
        // Offsets are added along the world axes and are not turned with the opponent's rotation:
        // a use at (5, 0, 5) with offset (1, 0, 2) lands at (6, 0, 7) for either side.
        if (i < cardDataSo->RelativeOffsets.size()) offset = cardDataSo->RelativeOffsets[i];
        else DebugX::Error(cardDataSo->assetPath + ": RelativeOffsets has no entry " + std::to_string(i) + "; placed at the use position");
        Engine::SceneObject* clone = Engine::World::Current().CloneObject(*prefab, position + offset, rotation);
        SetupPlaceable(clone, data, pFaction, deckType, cardDataSo);
        if (ParticlePool* appear = _appearEffectPool.Get()) appear->UseParticles(position + offset);
        SoundCues::Play(SoundCue::Appear);

        RunStats& stats = RunStats::Get();
        // The opponent's placements count whatever the deck; the player's count only for Active or
        // Idle, so DeckType::None adds to neither player counter.
        if (pFaction == Faction::Opponent) ++stats.spawnedOpponent;
        else if (pFaction == Faction::Player && deckType == DeckType::Active) ++stats.spawnedPlayerTap;
        else if (pFaction == Faction::Player && deckType == DeckType::Idle) ++stats.spawnedPlayerIdle;
    }
    // Set once after the whole card, so fighters choose again with all its placeables already on
    // the field.
    _updateAllPlaceables = true;
}

// Serves both fresh clones from UseCard and the castles already standing in the scene, which
// NextWave passes again with no card and DeckType::None. The data's pType picks the branch, and
// the object must carry the matching component, or it is reported and left unregistered.
void GameplayManager::SetupPlaceable(Engine::SceneObject* go, const Data::PlaceableDataSO* pDataSoRef, Faction pFaction, DeckType deckType,
                                     const Data::CardDataSO* cardDataSo) {
    if (!go) {
        DebugX::Error(gameObject()->Path() + ": SetupPlaceable was given no object (is a castle missing from the scene?)");
        return;
    }
    if (!pDataSoRef) {
        DebugX::Error(go->Path() + ": SetupPlaceable was given no placeable data (is _castlePDataSo authored?)");
        return;
    }
    switch (pDataSoRef->pType) {
        case PlaceableType::Unit: {
            auto* unit = go->Get<Unit>();
            if (!unit) {
                DebugX::Error(go->Path() + ": its data says Unit but it has no Unit component");
                return;
            }
            // Activate comes before Enlist because it hands the unit its side and data, and the
            // registry files fighters by side and kind.
            unit->Activate(pFaction, cardDataSo, *pDataSoRef, deckType, *this);
            _registry.Enlist(*unit);
            go->tag = Placeables::FactionTag(pFaction);
            return;
        }
        case PlaceableType::Obstacle: {
            auto* obstacle = go->Get<Obstacle>();
            if (!obstacle) {
                DebugX::Error(go->Path() + ": its data says Obstacle but it has no Obstacle component");
                return;
            }
            obstacle->Activate(*pDataSoRef);
            // Obstacles are never enlisted, so the death handler is hooked here directly; it
            // unhooks itself when it runs.
            obstacle->OnDie.AddListener<&GameplayManager::OnPlaceableDead>(this);  // its going rebuilds the surface
            RebuildNavmeshNow();
            return;
        }
        case PlaceableType::Building:
        case PlaceableType::Castle: {
            auto* building = go->Get<Building>();
            if (!building) {
                DebugX::Error(go->Path() + ": its data says Building or Castle but it has no Building component");
                return;
            }
            building->Activate(pFaction, *pDataSoRef, *this);
            _registry.Enlist(*building);
            // While NextWave holds rebuilds, this only notes the request: two castles ask twice
            // and the surface is built once, at release.
            RebuildNavmeshNow();
            return;
        }
        // When a spell's OnDie arrives, OnPlaceableDead only removes its listener and returns,
        // with no rebuild and no disposal.
        case PlaceableType::Spell:
            // No activation yet; its end is still heard.
            if (auto* placeable = go->Get<Placeable>()) placeable->OnDie.AddListener<&GameplayManager::OnPlaceableDead>(this);
            return;
    }
}

}  // namespace Corvalis::Scripts::Managers
