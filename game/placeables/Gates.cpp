/*
 * Moves the doors of a building: a hit shakes them with slightly random strength, and death swings
 * them open. SufferDamage starts the shake, subtracts the damage and calls Die at zero or below;
 * Die starts the opening and then raises the death. The tweens are blendable, so overlapping
 * shakes and the opening add up on a door instead of replacing one another, which is why OnDestroy
 * has to end them all.
 */
#include "game/placeables/Gates.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Random.h"
#include "engine/tween/TransformTweens.h"

namespace Corvalis::Scripts::Placeables {

float Gates::CalculateRandomMultiplicator() const {
    // The spread is centred on 1: a randomness of 0.5 gives factors from 0.75 to 1.25. At the
    // registered maximum of 2 they run from 0 to 2, so they do not turn negative.
    const float half = _punchRandomness / 2;
    return 1 + Engine::Random::Range(-half, half);
}

void Gates::AnimateDamage() {
    // Six draws in this order whatever doors exist, so a seeded run repeats.
    const float m1 = CalculateRandomMultiplicator();
    // The first three draws scale the left door's force, vibrato and elasticity, the last three
    // the right door's. A vibrato of 10 with a factor of 1.25 is 12.5 and rounds to 12.
    const float m2 = CalculateRandomMultiplicator();
    const float m3 = CalculateRandomMultiplicator();
    const float m4 = CalculateRandomMultiplicator();
    const float m5 = CalculateRandomMultiplicator();
    const float m6 = CalculateRandomMultiplicator();
    // Halves go to the even neighbour (the default rounding mode).
    auto vibrato = [this](float m) { return static_cast<int>(std::nearbyint(_punchVibrato * m)); };
    if (Engine::SceneObject* left = _leftDoor.Get())
        _tweenLeft = Engine::Tweens::BlendablePunchRotation(left->transform(), Inverse() * Engine::Vector3(0, -1, 0) * _punchForce * m1,
                                                            kShakeSeconds, vibrato(m2), kShakeElasticity * m3);
    // The Y axis has the opposite sign to the left door's, so the doors move as mirror images.
    if (Engine::SceneObject* right = _rightDoor.Get())
        _tweenRight = Engine::Tweens::BlendablePunchRotation(right->transform(), Inverse() * Engine::Vector3(0, 1, 0) * _punchForce * m4,
                                                             kShakeSeconds, vibrato(m5), kShakeElasticity * m6);
}

void Gates::AnimateOpen() {
    // The rotation is relative to where the door stands, so opening twice would turn it twice as
    // far. Storing the new handle does not end a shake still running.
    if (Engine::SceneObject* left = _leftDoor.Get())
        _tweenLeft = Engine::Tweens::BlendableLocalRotateBy(left->transform(), Inverse() * Engine::Vector3(0, -kOpenDegrees, 0), kOpenSeconds)
                         .SetEase(Engine::Ease::OutBounce);
    if (Engine::SceneObject* right = _rightDoor.Get())
        _tweenRight = Engine::Tweens::BlendableLocalRotateBy(right->transform(), Inverse() * Engine::Vector3(0, kOpenDegrees, 0), kOpenSeconds)
                          .SetEase(Engine::Ease::OutBounce);
}

double Gates::SufferDamage(double amount) {
    AnimateDamage();
    hitPoints -= amount;
    // The state test keeps further hits on a gate already Dead from opening the doors and raising
    // the death again.
    if (hitPoints <= 0 && state != States::Dead) Die();
    return hitPoints;
}

void Gates::Die() {
    AnimateOpen();
    RaiseDeath();
}

void Gates::OnDestroy() {
    // Every shake still blending on a door, not only the latest whose handle is kept.
    for (Engine::SceneObject* door : {_leftDoor.Get(), _rightDoor.Get()})
        if (door) Engine::Tween::KillAll(door);
    // Also covers a door that is already gone, which the loop above skips.
    _tweenLeft.Kill();
    _tweenRight.Kill();
}

void Gates::RegisterFields(Engine::TypeBuilder<Gates>& t) {
    t.Field("_leftDoor", &Gates::_leftDoor)
        .Field("_rightDoor", &Gates::_rightDoor)
        .Field("_inverseRotation", &Gates::_inverseRotation)
        .Field("_punchForce", &Gates::_punchForce, Engine::Range{0, 180}, "degrees")
        .Field("_punchVibrato", &Gates::_punchVibrato, Engine::Range{0, 100}, "oscillations")
        .Field("_punchRandomness", &Gates::_punchRandomness, Engine::Range{0, 2});
}

BK_REGISTER_TYPE(Gates, "Gates") {
    Engine::TypeRegistry::Inherit<Gates, Building>();
    Gates::RegisterFields(t);
}

}  // namespace Corvalis::Scripts::Placeables
