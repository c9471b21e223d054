/*
 * Flies a shot along a line from its creation point to an aim point that is recomputed on each
 * Move, with progress as the fraction covered.
 */
#include "game/placeables/Projectile.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "game/placeables/ThinkingPlaceable.h"

namespace Corvalis::Scripts {

void Projectile::OnCreate() { initialPosition = transform().position(); }

void Projectile::SetTarget(Placeables::ThinkingPlaceable* t) {
    target = t;
    if (t) _lastTargetPos = t->transform().position() + offset;
}

float Projectile::Move() {
    const Placeables::ThinkingPlaceable* t = target.Get();
    _targetPos = t ? t->transform().position() + offset : _lastTargetPos;
    progress += Engine::Time::frameDelta() * speed;
    // Only the position is clamped. At speed 3 with 0.1 s frames, the fourth call brings progress
    // to about 1.2: the shot sits on the aim point, and the caller gets 1.2.
    const float along = std::clamp(progress, 0.0f, 1.0f);
    transform().SetPosition(initialPosition + (_targetPos - initialPosition) * along);
    if (t) _lastTargetPos = t->transform().position() + offset;
    return progress;
}

BK_REGISTER_TYPE(Projectile, "Projectile") {
    t.Field("speed", &Projectile::speed, Engine::Range{0.001, 1e4}, "per second").Field("offset", &Projectile::offset);
}

}  // namespace Corvalis::Scripts
