#include "game/placeables/ThinkingPlaceable.h"

#include "engine/animation/AnimationEvents.h"
#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "game/app/RunStats.h"
#include "game/ui/HealthBar.h"

namespace Corvalis::Scripts::Placeables {

using ApplicationCore::RunStats;

// A copy (a clone of a template or of a live fighter) keeps what was authored
// and none of the battle: no target, no bar, not registered.
ThinkingPlaceable::ThinkingPlaceable(const ThinkingPlaceable& o)
    : Placeable(o),
      state(o.state),
      attackType(o.attackType),
      hitPoints(o.hitPoints),
      attackRange(o.attackRange),
      attackRatio(o.attackRatio),
      lastBlowTime(o.lastBlowTime),
      damage(o.damage),
      attackAudioClip(o.attackAudioClip),
      projectilePrefab(o.projectilePrefab),
      projectileSpawnPoint(o.projectileSpawnPoint),
      maxHitPoints(o.maxHitPoints) {}

void ThinkingPlaceable::SetTarget(ThinkingPlaceable* t) {
    if (!t) {
        target.Reset();
        return;
    }
    target = t;
    // At most one listener per target, however often the loop re-chooses it.
    t->OnDie.RemoveListener<&ThinkingPlaceable::TargetIsDead>(this);
    t->OnDie.AddListener<&ThinkingPlaceable::TargetIsDead>(this);
}

void ThinkingPlaceable::Seek() { state = States::Seeking; }

void ThinkingPlaceable::StartAttack() { state = States::Attacking; }

void ThinkingPlaceable::DealBlow() { lastBlowTime = GameTime(); }

void ThinkingPlaceable::Stop() { state = States::Idle; }

double ThinkingPlaceable::SufferDamage(double amount) {
    hitPoints -= amount;
    if (hitPoints <= 0 && state != States::Dead) Die();
    return hitPoints;
}

void ThinkingPlaceable::Die() { RaiseDeath(); }

void ThinkingPlaceable::RaiseDeath() {
    state = States::Dead;
    CountForSide(RunStats::Get().died, faction);
    OnDie.Invoke(this);
}

void ThinkingPlaceable::DealDamage() { OnDealDamage.Invoke(this); }

void ThinkingPlaceable::FireProjectile() { OnProjectileFired.Invoke(this); }

void ThinkingPlaceable::TargetIsDead(Placeable*) {
    // A corpse stays a corpse: going Idle again would let it fight and die twice.
    if (state == States::Dead) return;
    state = States::Idle;
    if (ThinkingPlaceable* current = target.Get()) current->OnDie.RemoveListener<&ThinkingPlaceable::TargetIsDead>(this);
}

bool ThinkingPlaceable::IsTargetInRange() const {
    const ThinkingPlaceable* t = target.Get();
    if (!t) return false;
    const Engine::Vector3 d = t->transform().position() - transform().position();
    return glm::dot(d, d) <= attackRange * attackRange;
}

double ThinkingPlaceable::BuffDamage(float damageMultiplier) {
    damage *= static_cast<double>(damageMultiplier);
    return damage;
}

float ThinkingPlaceable::GameTime() noexcept { return static_cast<float>(Engine::Time::time()); }

BK_REGISTER_TYPE(ThinkingPlaceable, "ThinkingPlaceable") {
    Engine::TypeRegistry::Inherit<ThinkingPlaceable, Placeable>();
    Engine::RegisterEnumNames<ThinkingPlaceable::States>({{"Dragged", ThinkingPlaceable::States::Dragged},
                                                          {"Idle", ThinkingPlaceable::States::Idle},
                                                          {"Seeking", ThinkingPlaceable::States::Seeking},
                                                          {"Attacking", ThinkingPlaceable::States::Attacking},
                                                          {"Dead", ThinkingPlaceable::States::Dead}});
    Engine::RegisterEnumNames<ThinkingPlaceable::AttackType>(
        {{"Melee", ThinkingPlaceable::AttackType::Melee}, {"Ranged", ThinkingPlaceable::AttackType::Ranged}});
    t.Field("state", &ThinkingPlaceable::state)
        .Field("attackType", &ThinkingPlaceable::attackType)
        .Field("hitPoints", &ThinkingPlaceable::hitPoints)
        .Field("attackRange", &ThinkingPlaceable::attackRange)
        .Field("attackRatio", &ThinkingPlaceable::attackRatio)
        .Field("damage", &ThinkingPlaceable::damage)
        .Field("attackAudioClip", &ThinkingPlaceable::attackAudioClip)
        .Field("projectilePrefab", &ThinkingPlaceable::projectilePrefab)
        .Field("projectileSpawnPoint", &ThinkingPlaceable::projectileSpawnPoint);
}

BK_ANIMATION_EVENT(ThinkingPlaceable, DealDamage);
BK_ANIMATION_EVENT(ThinkingPlaceable, FireProjectile);

}  // namespace Corvalis::Scripts::Placeables
