/*
 * Holds the fighting state that units and buildings share: target, hit points, damage and the blow
 * clock. The state setters here are plain defaults that a subclass may guard or extend. Damage
 * flows from SufferDamage through the virtual Die to RaiseDeath, which marks the death, counts it
 * and tells the listeners. Attackers that chose this placeable hear of it in TargetIsDead and go
 * back to Idle. An override of Die has to reach RaiseDeath, or nobody learns of the death.
 */
#include "game/placeables/ThinkingPlaceable.h"

#include "engine/animation/AnimationEvents.h"
#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "game/foundations/RunStats.h"
#include "game/ui/HealthBar.h"

namespace Corvalis::Scripts::Placeables {

using ApplicationCore::RunStats;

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
    // With 30 hit points, a blow of 50 leaves -20 and calls Die; a further blow of 50 leaves -70
    // without a second death. If an override of Die returns without setting Dead, the next hit
    // tries again.
    if (hitPoints <= 0 && state != States::Dead) Die();
    return hitPoints;
}

void ThinkingPlaceable::Die() { RaiseDeath(); }

void ThinkingPlaceable::RaiseDeath() {
    // Set before the listeners run, so a listener that damages this placeable again cannot start a
    // second death.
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
    // Comparing squares avoids a square root, and the limit itself counts as in range: an offset
    // of (3, 0, 4) with range 5 gives 25 <= 25.
    return glm::dot(d, d) <= attackRange * attackRange;
}

double ThinkingPlaceable::BuffDamage(float damageMultiplier) {
    // Buffs compound, since the stored damage is overwritten: 10 buffed twice by 1.5 becomes 15,
    // then 22.5.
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
    // The target, the health bar and the blow clock are not registered; they are set while the
    // game runs.
    t.Field("state", &ThinkingPlaceable::state)
        .Field("attackType", &ThinkingPlaceable::attackType)
        .Field("hitPoints", &ThinkingPlaceable::hitPoints, Engine::Range{0, 1e9}, "hit points")
        .Field("attackRange", &ThinkingPlaceable::attackRange, Engine::Range{0, 1000}, "world units")
        .Field("attackRatio", &ThinkingPlaceable::attackRatio, Engine::Range{0, 3600}, "seconds")
        .Field("damage", &ThinkingPlaceable::damage, Engine::Range{0, 1e9}, "hit points")
        .Field("attackAudioClip", &ThinkingPlaceable::attackAudioClip)
        .Field("projectilePrefab", &ThinkingPlaceable::projectilePrefab)
        .Field("projectileSpawnPoint", &ThinkingPlaceable::projectileSpawnPoint);
}

BK_ANIMATION_EVENT(ThinkingPlaceable, DealDamage);
BK_ANIMATION_EVENT(ThinkingPlaceable, FireProjectile);

}  // namespace Corvalis::Scripts::Placeables
