/*
 * Runs a mobile fighter on a navigation agent: activation fills its stats from data, level and
 * card, then enables the agent. From then on that agent is the gate for behaviour, as seeking,
 * attacking, stopping and dying do nothing while it is off. A blow turns the unit to its target
 * and plays either the attack or, once after a merge, a spell cast. Merging strengthens a nearby
 * unit of the same side and card and readies its spell. The highlight helpers write to the unit's
 * own material, so OnCreate has to make that instance first.
 */
#include "game/placeables/Unit.h"

#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/navigation/NavAgent.h"
#include "engine/physics/Camera.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/TransformTweens.h"
#include "game/data/CardDataSO.h"
#include "game/data/PlaceableDataSO.h"
#include "game/effects/ParticleController.h"
#include "game/effects/SoundCues.h"
#include "game/foundations/Constants.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/foundations/DebugX.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/progression/UnitStatsManager.h"
#include "game/spells/BaseAOESpell.h"
#include "game/ui/HealthBar.h"

namespace Corvalis::Scripts::Placeables {

namespace {
// Animator parameters are addressed by name, so these strings must match the ones in the
// animator's setup.
constexpr const char* kMoveSpeed = "MoveSpeed";
constexpr const char* kIsMoving = "IsMoving";
constexpr const char* kAttack = "Attack";
constexpr const char* kCast = "Cast";
constexpr const char* kIsDead = "IsDead";
// Shorter than this, the direction to the target gives no facing.
constexpr float kMinFacingDistance = 0.00001f;
// Only its sign and being non-zero matter to ChangeFresnelState: a positive value selects a side
// colour and kFresnelOnBias.
constexpr float kMergedFresnel = 1.5f;       // the highlight value of a merged unit
constexpr float kFresnelOnBias = -1.5f;      // "_FresnelBias" while the highlight is on
constexpr float kMergeSearchRadius = 3;      // world units: where TryMerge looks for partners
constexpr float kMergeScaleSeconds = 0.5f;   // the merged unit grows over this

using Utils::CorvalisExtensions;
using Utils::DebugX;

// The mask is worked out on the first call and kept, so the merge search does not look the layer
// name up each time.
int PlaceableMask() {
    static const int mask = Engine::Layers::MaskOfNames({ApplicationCore::Constants::LayerNames::Placeable});
    return mask;
}
}  // namespace

// Caches the components the other methods use. Some may be absent, which is why later code tests
// the animator, agent, capsule and outline before use.
void Unit::OnCreate() {
    _animator = Get<Engine::Animator>();
    _agent = Get<Engine::NavAgent>();
    _capsule = Get<Engine::CapsuleCollider>();
    _audioSource = Get<Engine::AudioSource>();
    _outlinable = Get<Engine::Outline>();
    _camera = Engine::Camera::main();
    // The renderers are the unit's own components or its children's, which live as long as it does.
    _skinnedMeshRenderers.clear();
    gameObject()->GetAllInChildren<Engine::MeshRenderer>(_skinnedMeshRenderers);
    // Must come before ChangeFresnelState below, which writes to the renderers' shared material;
    // without an own instance the highlight would show on other users of that material.
    if (!_skinnedMeshRenderers.empty()) CorvalisExtensions::SetMaterialInstance(_skinnedMeshRenderers);
    pType = PlaceableType::Unit;
    ChangeFresnelState(*this, 0);
    ChangeOutlineState(*this, false);
    SetupCollider();
}

void Unit::SetupCollider() {
    if (!_capsule) return;
    _capsule->isTrigger = true;
    _capsule->radius = _colliderRadius;
    _capsule->height = _colliderHeight;
    // Lifts the capsule's centre one unit above the unit's origin.
    _capsule->center.y = 1;
}

int Unit::LevelFor(Faction faction, const Data::CardDataSO* card, Data::DeckType deckType,
                   const Managers::GameplayManager& manager) {
    // Example: wave 3 with a limit of 20 waves and an increment of 4 gives 5 steps, a product of 4
    // * 4 = 16, and a bonus of floor(9.6) = 9, so level 12. An increment of 0 skips the division
    // and gives no bonus.
    if (faction == Faction::Opponent) {
        // Later waves send stronger units: the wave plus a bonus that grows with the wave limit.
        const int maxWaves = manager.MaxWaves();
        const int increment = manager.MaxWavesIncrement();
        const int steps = increment == 0 ? 0 : maxWaves / increment;
        const int product = increment * (steps - 1);
        return manager.GetCurrentWave() + static_cast<int>(std::floor(0.6f * static_cast<float>(product)));
    }
    // A player unit without a card gets level 0. With one, every deck type other than Idle reads
    // the active level.
    if (!card) return 0;
    return deckType == Data::DeckType::Idle ? card->CardIdleLevel : card->CardActiveLevel;
}

void Unit::Activate(Faction pFaction, const Data::CardDataSO* cardDataSo, const Data::PlaceableDataSO& pDataSo,
                    Data::DeckType deckType, Managers::GameplayManager& manager) {
    if (pFaction == Faction::Opponent && _outlinable) _outlinable->SetEnabled(false);  // the player never merges these
    gameplayManager = &manager;
    // Without the run's unit-stats manager (it says NOT READY) the unit fights with its data's base values.
    const Managers::UnitStatsManager* stats = Managers::UnitStatsManager::Instance();
    const int level = LevelFor(pFaction, cardDataSo, deckType, manager);
    gameObject()->tag = FactionTag(pFaction);
    faction = pFaction;
    unitType = pDataSo.unitType;

    hitPoints = stats ? stats->CalculateHitpoints(pDataSo.hitPoints, level) : static_cast<double>(pDataSo.hitPoints);
    // Kept as the base for merging, which doubles this value rather than the hit points left at
    // that moment.
    maxHitPoints = hitPoints;
    targetType = pDataSo.targetType;
    attackRange = pDataSo.attackRange;
    attackRatio = pDataSo.attackRatio;
    _speed = pDataSo.speed;
    damage = stats ? stats->CalculateDamage(pDataSo.damagePerAttack, level) : static_cast<double>(pDataSo.damagePerAttack);
    // GetAllyUnits compares this ID, so units of one side activated without a card all share 0 and
    // match each other.
    ID = cardDataSo ? cardDataSo->CardID : 0;
    // Cleared first, so that a unit activated again with data that has no usable spell does not
    // keep the earlier one. A null template makes CastSpellAt do nothing.
    _spellTemplate = nullptr;
    _spellPrefab = nullptr;
    if (Engine::Template* spell = pDataSo.spellPrefab) {
        // The template's root is checked here, at activation, so a wrong prefab is reported once
        // instead of at each cast.
        if (const auto* aoe = spell->root().Get<Spells::BaseAOESpell>()) {
            _spellTemplate = spell;
            _spellPrefab = aoe;
        } else {
            DebugX::Error(pDataSo.assetPath + ": field \"spellPrefab\": template " + spell->path() +
                          " carries no area spell; the unit casts nothing");
        }
    }
    attackAudioClip = pDataSo.attackClip;
    dieAudioClip = pDataSo.dieClip;

    if (_animator) _animator->SetFloat(kMoveSpeed, _speed);
    state = States::Idle;
    // The agent is switched on after the stats are in place, because enabling it is what lets
    // Seek, DealBlow and Die act.
    if (_agent) {
        _agent->speed = _speed;
        _agent->SetEnabled(true);
    }
    _activated = true;
}

// False without an agent, and also when the agent or its scene object is off. The state methods
// return early on it and leave the state as it was.
bool Unit::AgentEnabled() const noexcept { return _agent && _agent->isEnabledInScene(); }

void Unit::SetMoving(bool moving) {
    if (_animator) _animator->SetBool(kIsMoving, moving);
}

void Unit::Seek() {
    ThinkingPlaceable* t = target.Get();
    // Without a target the state is left alone, so the unit does not start walking to nowhere.
    if (!t || !AgentEnabled()) return;
    state = States::Seeking;
    // Where the target stands now; the agent is not re-aimed while walking.
    _agent->SetDestination(t->transform().position());
    _agent->SetStopped(false);
    SetMoving(true);
}

void Unit::StartAttack() {
    if (!AgentEnabled()) return;
    state = States::Attacking;
    _agent->SetStopped(true);
    SetMoving(false);
}

void Unit::Stop() {
    if (!AgentEnabled()) return;
    state = States::Idle;
    _agent->SetStopped(true);
    SetMoving(false);
}

void Unit::DealBlow() {
    if (!AgentEnabled()) return;
    // Recorded only past the agent check, so a blow that was refused does not use up the interval.
    lastBlowTime = GameTime();
    if (const ThinkingPlaceable* t = target.Get()) {
        const Engine::Vector3 toTarget = t->transform().position() - transform().position();
        const float distance = glm::length(toTarget);
        // A target standing on the unit gives no direction: keep facing as before.
        if (distance >= kMinFacingDistance) transform().SetRotation(Engine::LookRotation(toTarget / distance));
    }
    // The spell charge lasts for one blow: TryMerge sets it, this blow casts in place of the
    // normal attack, and later blows use the attack trigger again.
    if (_isSpellReady) {
        CastSpell();
        if (_animator) _animator->SetTrigger(kCast);
        _isSpellReady = false;
    } else if (_animator) {
        _animator->SetTrigger(kAttack);
    }
}

// A unit whose agent is off can fall to 0 hit points without dying here; AfterUpdate retries each
// frame until the agent is back.
void Unit::Die() {
    if (!AgentEnabled()) return;
    RaiseDeath();
    // Done after RaiseDeath. With the agent off, the corpse can no longer seek, strike or change
    // state through the methods above.
    _agent->SetEnabled(false);
    if (_animator) _animator->SetTrigger(kIsDead);
}

void Unit::AfterUpdate() {
    // After the frame's input and updates, so a unit released this frame dies this frame.
    if (_activated && hitPoints <= 0 && state != States::Dead && AgentEnabled()) Die();
}

void Unit::DisableUnit() { gameObject()->SetActiveFlag(false); }

// ---- spells -----------------------------------------------------------------------------------------

void Unit::CastSpell() { CastSpellAt(transform().position(), transform().rotation()); }

void Unit::CastSpellAt(const Engine::Vector3& position, const Engine::Quaternion& rotation) {
    if (!_spellTemplate) return;
    Engine::SceneObject* clone = Engine::World::Current().CloneObject(*_spellTemplate, position, rotation);
    // The spell component is fetched from the clone, as _spellPrefab points at the template's
    // component and not at this copy's.
    if (auto* spell = clone->Get<Spells::BaseAOESpell>()) spell->Cast(this);
}

// ---- highlight ----------------------------------------------------------------------------------------

void Unit::ChangeFresnelState(Unit& unit, float value) {
    // Zero means off and wins over the side; otherwise the colour follows the unit's faction.
    const Engine::Color color = value == 0                          ? _disabledFresnelColor
                                : unit.faction != Faction::Player ? _enemyFresnelColor
                                                                  : _playerFresnelColor;
    // The value acts as a switch: 1.5 gives a bias of -1.5, as would any other positive value,
    // while 0 passes through as 0.
    const float bias = value > 0 ? kFresnelOnBias : value;
    // Property ids are looked up once and shared by all units.
    static const int colorId = Engine::Material::PropertyToID(ApplicationCore::Constants::Shaders::FresnelColor);
    static const int biasId = Engine::Material::PropertyToID(ApplicationCore::Constants::Shaders::FresnelBias);
    for (Engine::MeshRenderer* r : unit._skinnedMeshRenderers) {
        Engine::Material* m = r->sharedMaterial();  // the unit's own instance, shared by its renderers
        m->SetColor(colorId, color);
        m->SetFloat(biasId, bias);
    }
}

void Unit::ChangeOutlineState(Unit& unit, bool value) {
    if (unit._outlinable) unit._outlinable->frontEnabled = value;
}

void Unit::DisableEffects(Unit& unit) {
    ChangeFresnelState(unit, 0);
    ChangeOutlineState(unit, false);
}

void Unit::PlayLevelUpVFX() {
    if (Controllers::ParticleController* vfx = _levelUpVFX.Get()) vfx->PlayVFX();
    Managers::SoundCues::Play(Managers::SoundCue::LevelUp);
}

// ---- allies and merging -------------------------------------------------------------------------------

std::vector<Unit*> Unit::GetAllyUnits(float radiusMultiplier) {
    std::vector<Unit*> allies;
    if (_isDead) return allies;
    allies.reserve(kAllySearchSlots);  // the one allocation of a search made every dragged frame
    CorvalisExtensions::Clear(_overlapColliders);
    // Despite its name the parameter is the sphere's radius, passed on unscaled. At most
    // kAllySearchSlots colliders come back, so in a dense crowd some allies can be missed.
    const int found = Engine::Physics::OverlapSphere(transform().position(), radiusMultiplier, _overlapColliders.data(),
                                                     kAllySearchSlots, PlaceableMask());
    for (int i = 0; i < found; ++i) {
        const Engine::Collider* c = _overlapColliders[static_cast<size_t>(i)];
        if (!c) continue;
        Unit* u = CorvalisExtensions::GetComponentNoAlloc<Unit>(c->gameObject());
        // The sphere is centred on this unit and can find its own collider, hence the test against
        // this. Allies must share both the side and the card ID.
        if (!u || u == this || u->faction != faction || u->ID != ID) continue;
        allies.push_back(u);
    }
    return allies;
}

bool Unit::TryMerge() {
    Unit* partner = nullptr;
    for (Unit* u : GetAllyUnits(kMergeSearchRadius)) {
        // Takes the first match, not the nearest. The search finds colliders that touch the
        // sphere, so origins are measured again here: a unit whose collider is reached can still
        // stand too far away. A distance equal to the limit does not count.
        if (glm::distance(u->transform().position(), transform().position()) < _maxMergeDistance && !u->IsDead() &&
            !u->_isMerged) {
            partner = u;
            break;
        }
    }
    if (!partner) return false;

    // The partner is the one that grows; this unit is left unchanged, and the true result tells
    // the caller that the merge took place. The flag keeps the partner from being chosen for
    // another merge.
    partner->_isMerged = true;
    if (Controllers::ParticleController* vfx = partner->_mergeVFX.Get()) vfx->PlayVFX();
    Managers::SoundCues::Play(Managers::SoundCue::Merge);
    // An absolute scale: merging never grows a unit further.
    Engine::Tweens::Scale(partner->transform(), _scaleMultiplier, kMergeScaleSeconds).SetEase(Engine::Ease::InElastic);
    if (partner->_capsule) partner->_capsule->SetEnabled(false);  // no more presses, ally searches or spells find it
    // Counts from the full value, so the merge also heals: a partner with 40 of 100 left goes to
    // 200, while maxHitPoints stays 100. Its damage doubles from the current value, buffs
    // included.
    partner->hitPoints = partner->maxHitPoints * 2;
    if (UI::HealthBar* bar = partner->healthBar.Get()) bar->SetHealth(partner->hitPoints);
    partner->damage *= 2;
    ChangeOutlineState(*partner, false);
    ChangeFresnelState(*partner, kMergedFresnel);
    // The partner's next blow will cast its spell.
    partner->_isSpellReady = true;
    return true;
}

Controllers::ParticleController* Unit::MergeVFX() const noexcept { return _mergeVFX.Get(); }
Controllers::ParticleController* Unit::LevelUpVFX() const noexcept { return _levelUpVFX.Get(); }

// A static member, so it may take the addresses of Unit's private fields, which the registration
// block below could not name itself. The ranges keep sizes and the merge distance above zero.
void Unit::RegisterFields(Engine::TypeBuilder<Unit>& t) {
    t.Field("_colliderRadius", &Unit::_colliderRadius, Engine::Range{0.01, 100}, "world units")
        .Field("_colliderHeight", &Unit::_colliderHeight, Engine::Range{0.01, 100}, "world units")
        .Field("_mergeVFX", &Unit::_mergeVFX)
        .Field("_levelUpVFX", &Unit::_levelUpVFX)
        .Field("_maxMergeDistance", &Unit::_maxMergeDistance, Engine::Range{0.01, 100}, "world units")
        .Field("_scaleMultiplier", &Unit::_scaleMultiplier, Engine::Range{0.01, 100})
        .Field("_playerFresnelColor", &Unit::_playerFresnelColor)
        .Field("_enemyFresnelColor", &Unit::_enemyFresnelColor)
        .Field("_disabledFresnelColor", &Unit::_disabledFresnelColor)
        .Field("_shadow", &Unit::_shadow)
        .Field("_shadowPosYMultiplier", &Unit::_shadowPosYMultiplier, Engine::Range{0, 10}, "world units")
        .Field("_shadowScaleMultiplier", &Unit::_shadowScaleMultiplier, Engine::Range{0.01, 100})
        .Field("_thresholdDragDistance", &Unit::_thresholdDragDistance, Engine::Range{0, 1000}, "screen pixels")
        .Field("_dragUpOffset", &Unit::_dragUpOffset, Engine::Range{0, 10}, "world units");
}

BK_REGISTER_TYPE(Unit, "Unit") {
    // Links the type to its base, whose fields are registered in ThinkingPlaceable's own block and
    // not repeated here.
    Engine::TypeRegistry::Inherit<Unit, ThinkingPlaceable>();
    Unit::RegisterFields(t);
}

}  // namespace Corvalis::Scripts::Placeables
