// Projectile: a ranged attacker's shot in flight.
//
// The match manager clones it at the attacker's spawn point when the attack
// animation releases the shot, and advances it once per frame with Move().
// The flight always lasts 1 / speed seconds whatever the distance: progress
// grows by frame time × speed, and the position is the straight line from the
// fixed start point to the current aim point (the target's position plus
// `offset`), so the path bends towards a moving target. If the target is
// destroyed in flight the shot flies on to the last aim point it saw.
//
// The projectile deals no damage and never destroys itself: when Move()
// reports 1 or more, the match manager applies `damage` to the target if that
// is still alive and on the field, then destroys the projectile.
//
// SetTarget seeds the last aim point with the target's, so a target gone
// before the first Move() still draws the shot to where it stood.
#pragma once

#include "engine/core/SceneObject.h"
#include "engine/core/Math.h"

namespace Corvalis::Scripts::Placeables {
class ThinkingPlaceable;
}

namespace Corvalis::Scripts {

class Projectile final : public Engine::Behaviour<Projectile> {
public:
    Engine::Ref<Placeables::ThinkingPlaceable> target;  // what it flies at; may vanish in flight
    double damage = 0;                                  // the attacker's damage when it fired
    float speed = 3;                                    // authored, progress per second, > 0: the flight lasts 1 / speed s
    float progress = 0;                                 // 0 at the start, 1 or more on arrival
    Engine::Vector3 offset{0, 1.2f, 0};                 // authored, world units: aim point above the target's origin
    Engine::Vector3 initialPosition{0, 0, 0};           // start of the flight: where it was cloned

    Projectile() = default;

    // Aims at `t` (none clears the target) and records its aim point as the last one seen.
    void SetTarget(Placeables::ThinkingPlaceable* t);
    // Advances the flight by one frame; returns the new progress.
    float Move();

protected:
    void OnCreate() override;

private:
    Engine::Vector3 _lastTargetPos{0, 0, 0};  // the aim point as of SetTarget or the last Move() while the target existed
    Engine::Vector3 _targetPos{0, 0, 0};      // the aim point of the current Move()
};

}  // namespace Corvalis::Scripts
