/*
 * Gives a standing fighter its set-up, its attack and death triggers, a damage floor and control
 * over its cut-out in the navigation surface. Activate stores the manager and the data, then
 * derives the starting hit points and the fortified flag that SufferDamage consults. StopCarving
 * and ResumeCarving form a pair around a fall and the next set-up, with flags that remember
 * whether the obstacle rule was authored or added here.
 */
#include "game/placeables/Building.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/navigation/NavObstacle.h"
#include "game/data/PlaceableDataSO.h"
#include "game/managers/battle/GameplayManager.h"

namespace Corvalis::Scripts::Placeables {

void Building::OnCreate() {
    _audioSource = Get<Engine::AudioSource>();
    _animator = Get<Engine::Animator>();
}

void Building::DealBlow() {
    ThinkingPlaceable::DealBlow();
    if (_animator) _animator->SetTrigger("Attack");
}

void Building::Die() {
    if (_animator) _animator->SetTrigger("IsDead");
    ThinkingPlaceable::Die();
}

void Building::Activate(Faction pFaction, const Data::PlaceableDataSO& pDataSo, Managers::GameplayManager& gameplayManager) {
    // This and the data pointer must be set before GetHitPoints is called below, since it decides
    // from both.
    _gameplayManager = &gameplayManager;
    _placeableDataSO = &pDataSo;
    ResumeCarving();
    const double startHitPoints = pFaction == Faction::Opponent ? GetHitPoints() : static_cast<double>(pDataSo.hitPoints);
    // Data that really holds 1,000,000 hit points does not count as fortified, so such a building
    // can still fall.
    _fortified = pFaction == Faction::Opponent && startHitPoints == kFortifiedHitPoints &&
                 static_cast<double>(pDataSo.hitPoints) != kFortifiedHitPoints;
    faction = pFaction;
    hitPoints = startHitPoints;
    pType = pDataSo.pType;
    targetType = pDataSo.targetType;
    attackAudioClip = pDataSo.attackClip;
    dieAudioClip = pDataSo.dieClip;
}

double Building::SufferDamage(double amount) {
    if (!_fortified) return ThinkingPlaceable::SufferDamage(amount);
    // At 50 hit points a blow of 80 gives max(-30, 1) = 1. The base rule is bypassed, so this path
    // never calls Die.
    hitPoints = std::max(hitPoints - amount, 1.0);
    return hitPoints;
}

double Building::GetHitPoints() {
    const double real = _placeableDataSO ? static_cast<double>(_placeableDataSO->hitPoints) : hitPoints;
    Managers::GameplayManager* manager = _gameplayManager.Get();
    if (!manager || !manager->IsTutorialPassed()) return real;
    if (manager->IsMaxedWave()) return real;
    return kFortifiedHitPoints;
}

void Building::StopCarving() {
    // A second call must not reach the save below: it would record the already cleared value as
    // the authored one.
    if (_carvingStopped) return;
    auto* rule = Get<Engine::NavObstacle>();
    if (!rule) {
        rule = gameObject()->AddComponent<Engine::NavObstacle>();
        _carveRuleAdded = true;
    }
    // A rule added at an earlier fall was disabled by ResumeCarving and has to be switched on
    // again to take effect.
    if (_carveRuleAdded) rule->SetEnabled(true);
    else _authoredCarve = rule->carve;
    rule->carve = false;
    _carvingStopped = true;
}

void Building::ResumeCarving() {
    if (!_carvingStopped) return;
    _carvingStopped = false;
    auto* rule = Get<Engine::NavObstacle>();
    if (!rule) return;
    if (_carveRuleAdded) rule->SetEnabled(false);  // the default rule again
    else rule->carve = _authoredCarve;
}

BK_REGISTER_TYPE(Building, "Building") { Engine::TypeRegistry::Inherit<Building, ThinkingPlaceable>(); }

}  // namespace Corvalis::Scripts::Placeables
