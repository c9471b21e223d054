// Gates: a building with two door leaves.
//
// The doors shake (blendable punch rotations about the vertical axis) on
// every hit and swing open by 80 degrees when the gate falls. Its tweens are
// killed with it. Everything else (hit points, the wave rule, registration)
// is the Building's.
#pragma once

#include "engine/core/Fwd.h"
#include "engine/tween/Tween.h"
#include "game/placeables/Building.h"

namespace Corvalis::Scripts::Placeables {

class Gates final : public Engine::Behaviour<Gates, Building> {
public:
    static constexpr float kShakeSeconds = 0.3f;
    static constexpr float kShakeElasticity = 0.3f;
    static constexpr float kOpenDegrees = 80;
    static constexpr float kOpenSeconds = 0.3f;

    Gates() = default;

    // The door leaves (authored; code-built gates set them here).
    [[nodiscard]] const Engine::Ref<Engine::SceneObject>& LeftDoor() const noexcept { return _leftDoor; }
    [[nodiscard]] const Engine::Ref<Engine::SceneObject>& RightDoor() const noexcept { return _rightDoor; }
    void SetDoors(Engine::SceneObject* left, Engine::SceneObject* right) {
        _leftDoor = left;
        _rightDoor = right;
    }
    void SetInverseRotation(bool inverse) noexcept { _inverseRotation = inverse; }

    // -1 with _inverseRotation, else +1.
    [[nodiscard]] float Inverse() const noexcept { return _inverseRotation ? -1.0f : 1.0f; }

    // Every hit shakes the doors, also a hit on a fallen gate.
    double SufferDamage(double amount) override;
    // Opens the doors, then dies as every thinking placeable does.
    void Die() override;

    void AnimateDamage();
    void AnimateOpen();
    // 1 + a uniform random number in [-_punchRandomness / 2, +_punchRandomness / 2].
    [[nodiscard]] float CalculateRandomMultiplicator() const;

    [[nodiscard]] const Engine::Tween& LeftDoorTween() const noexcept { return _tweenLeft; }
    [[nodiscard]] const Engine::Tween& RightDoorTween() const noexcept { return _tweenRight; }

    // Content authors the private fields through this.
    static void RegisterFields(Engine::TypeBuilder<Gates>& t);

protected:
    void OnDestroy() override;

private:
    // ---- authored ----------------------------------------------------------------
    Engine::Ref<Engine::SceneObject> _leftDoor;   // the left door leaf
    Engine::Ref<Engine::SceneObject> _rightDoor;  // the right door leaf
    bool _inverseRotation = false;  // mirrors every door motion
    float _punchForce = 10;         // degrees, 0..180: strength of the hit shake
    float _punchVibrato = 10;       // 0..100 oscillations of the shake, before randomisation and rounding
    float _punchRandomness = 0.5f;  // 0..2: width of the random spread around 1 of force, vibrato and elasticity

    Engine::Tween _tweenLeft, _tweenRight;  // the latest door tweens
};

}  // namespace Corvalis::Scripts::Placeables
