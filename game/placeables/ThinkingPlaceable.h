// ThinkingPlaceable: a placeable that fights.
//
// It has hit points, a damage value, a reach, a blow interval, a target and a
// five-state behaviour, but it does not run by itself: the match manager's
// per-frame loop looks at `state` and calls the operations below — find a
// target, seek it, start the attack in reach, start a blow whenever the
// interval has passed. Units and buildings replace some of them.
//
// A blow has two moments. DealBlow (called by the loop) starts it and records
// `lastBlowTime`; the damage comes later, when the attack animation's event
// calls DealDamage (melee: the match manager applies `damage` to the target
// at once) or FireProjectile (ranged: the match manager launches a projectile
// that applies `damage` on arrival). The interval runs between the starts of
// blows, not between impacts.
//
// Choosing a target adds this placeable's TargetIsDead to the target's OnDie,
// at most once per target. A listener left on a former target stays there,
// so a former target's death also sends this placeable back to Idle. The
// listener is bound weakly: a destroyed attacker is never called, and a dead
// one ignores it (a corpse never comes back to Idle).
//
// Main thread only; TargetIsDead may run inside another placeable's Die,
// possibly during the match manager's loop, and touches only this
// placeable's own fields and the listener lists.
#pragma once

#include <cstdint>

#include "engine/core/Object.h"
#include "game/foundations/Fwd.h"
#include "game/placeables/Placeable.h"

namespace Engine {
class Template;
}
namespace Corvalis::Scripts::UI {
class HealthBar;
}

namespace Corvalis::Scripts::Placeables {

class ThinkingPlaceable : public Placeable {
public:
    enum class States : int32_t {
        Dragged = 0,    // a new object's state; the loop does nothing for it
        Idle = 1,       // needs a target
        Seeking = 2,    // has a target and moves towards it until in reach
        Attacking = 3,  // target in reach; deals blows at its interval
        Dead = 4,       // hit points exhausted; final
    };
    using AttackType = Data::AttackType;

    using PlaceableEvent = Utils::ListenerList<ThinkingPlaceable*>;

    ThinkingPlaceable() = default;

    // ---- fields ------------------------------------------------------------------
    States state = States::Dragged;
    AttackType attackType = AttackType::Melee;
    Engine::Ref<ThinkingPlaceable> target;       // what it attacks; destroyed reads as none
    Engine::Ref<UI::HealthBar> healthBar;        // set by the health-bar registry
    double hitPoints = 0;                        // current; may go below 0 and stay there
    float attackRange = 1;                       // world units, 0..1000: straight 3D reach
    float attackRatio = 1;                       // seconds, 0..3600: between the starts of two blows
    float lastBlowTime = -1000;                  // game seconds; far past, so the first blow comes at once
    double damage = 0;                           // of one blow or one projectile
    Engine::AudioClipPtr attackAudioClip;        // kept, not played
    Engine::Template* projectilePrefab = nullptr;         // authored: what a ranged attacker fires
    Engine::Ref<Engine::SceneObject> projectileSpawnPoint;  // authored: where the shot starts
    PlaceableEvent OnDealDamage;       // a blow lands (from the attack animation)
    PlaceableEvent OnProjectileFired;  // a shot leaves (from the attack animation)

    // ---- behaviour the loop drives (subclasses may replace) --------------------------
    // Chooses `t` as the target (none clears it) and listens for its death.
    virtual void SetTarget(ThinkingPlaceable* t);
    virtual void StartAttack();
    // Starts a blow: records the game time.
    virtual void DealBlow();
    virtual void Seek();
    // Lowers the hit points; dies at 0 or below unless already dead. Returns what is left.
    virtual double SufferDamage(double amount);
    virtual void Stop();
    virtual void Die();

    // ---- fixed operations ------------------------------------------------------------
    // Animation events: a melee blow lands / a shot is released.
    void DealDamage();
    void FireProjectile();
    // OnDie listener on every placeable this one chose as its target.
    void TargetIsDead(Placeable* p);
    // False without a target; else squared 3D distance <= attackRange².
    [[nodiscard]] bool IsTargetInRange() const;
    // damage *= damageMultiplier; returns the new damage.
    double BuffDamage(float damageMultiplier);
    [[nodiscard]] Data::UnitType GetUnitType() const noexcept { return unitType; }

    // Hit points at activation (a merge heals to twice this).
    [[nodiscard]] double MaxHitPoints() const noexcept { return maxHitPoints; }
    // In a match manager's registry: only registered placeables take melee and projectile damage.
    [[nodiscard]] bool IsRegistered() const noexcept { return _registered; }

protected:
    // state = Dead, then OnDie with this placeable (counted for the run's report).
    void RaiseDeath();
    // The current game time as the blow clock reads it.
    [[nodiscard]] static float GameTime() noexcept;

    double maxHitPoints = 0;

private:
    friend class Managers::PlaceableRegistry;
    bool _registered = false;             // kept by the match manager's registry
    std::uint64_t _missedListStamp = 0;   // the registry's stamp of the target list it last found empty; 0 = none
};

}  // namespace Corvalis::Scripts::Placeables
