#include "game/placeables/Unit.h"

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/navigation/NavAgent.h"
#include "engine/physics/Collider.h"
#include "game/data/CardDataSO.h"
#include "game/data/PlaceableDataSO.h"
#include "game/managers/battle/GameplayManager.h"

namespace Corvalis::Scripts::Placeables {

namespace {
constexpr const char* kMoveSpeed = "MoveSpeed";
constexpr const char* kIsMoving = "IsMoving";
constexpr const char* kAttack = "Attack";
constexpr const char* kIsDead = "IsDead";
// Shorter than this, the direction to the target gives no facing.
constexpr float kMinFacingDistance = 0.00001f;
}  // namespace

void Unit::OnCreate() {
    _animator = GetComponent<Engine::Animator>();
    _agent = GetComponent<Engine::NavAgent>();
    _capsule = GetComponent<Engine::CapsuleCollider>();
    _audioSource = GetComponent<Engine::AudioSource>();
    pType = PlaceableType::Unit;
    SetupCollider();
}

void Unit::SetupCollider() {
    if (!_capsule) return;
    _capsule->isTrigger = true;
    _capsule->radius = _colliderRadius;
    _capsule->height = _colliderHeight;
    _capsule->center.y = 1;
}

// Levels are not applied yet: a unit fights with its data's base values
// whatever its card's level or the wave (the deck type only chooses the
// level, so it waits for the level scaling too).
void Unit::Activate(Faction pFaction, const Data::CardDataSO* cardDataSo, const Data::PlaceableDataSO& pDataSo,
                    Data::DeckType /*deckType*/, Managers::GameplayManager& manager) {
    gameplayManager = &manager;
    gameObject()->tag = FactionTag(pFaction);
    faction = pFaction;
    unitType = pDataSo.unitType;

    hitPoints = static_cast<double>(pDataSo.hitPoints);
    maxHitPoints = hitPoints;
    targetType = pDataSo.targetType;
    attackRange = pDataSo.attackRange;
    attackRatio = pDataSo.attackRatio;
    _speed = pDataSo.speed;
    damage = static_cast<double>(pDataSo.damagePerAttack);
    ID = cardDataSo ? cardDataSo->CardID : 0;
    attackAudioClip = pDataSo.attackClip;
    dieAudioClip = pDataSo.dieClip;

    if (_animator) _animator->SetFloat(kMoveSpeed, _speed);
    state = States::Idle;
    if (_agent) {
        _agent->speed = _speed;
        _agent->SetEnabled(true);
    }
}

bool Unit::AgentEnabled() const noexcept { return _agent && _agent->isEnabledInScene(); }

void Unit::SetMoving(bool moving) {
    if (_animator) _animator->SetBool(kIsMoving, moving);
}

void Unit::Seek() {
    ThinkingPlaceable* t = target.Get();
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
    lastBlowTime = GameTime();
    if (const ThinkingPlaceable* t = target.Get()) {
        const Engine::Vector3 toTarget = t->transform().position() - transform().position();
        const float distance = glm::length(toTarget);
        // A target standing on the unit gives no direction: keep facing as before.
        if (distance >= kMinFacingDistance) transform().SetRotation(Engine::LookRotation(toTarget / distance));
    }
    if (_animator) _animator->SetTrigger(kAttack);
}

void Unit::Die() {
    if (!AgentEnabled()) return;
    RaiseDeath();
    _agent->SetEnabled(false);
    if (_animator) _animator->SetTrigger(kIsDead);
}

void Unit::DisableUnit() { gameObject()->SetActive(false); }

void Unit::RegisterFields(Engine::TypeBuilder<Unit>& t) {
    t.Field("_colliderRadius", &Unit::_colliderRadius, Engine::Range{0.01, 100}, "world units")
        .Field("_colliderHeight", &Unit::_colliderHeight, Engine::Range{0.01, 100}, "world units");
}

BK_REGISTER_TYPE(Unit, "Unit") {
    Engine::TypeRegistry::Inherit<Unit, ThinkingPlaceable>();
    Unit::RegisterFields(t);
}

}  // namespace Corvalis::Scripts::Placeables
