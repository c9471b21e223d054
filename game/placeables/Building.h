// Buildings, gates and obstacles: the placeables that do not walk.
//
// A Building is a thinking placeable that stands still; both castles are
// buildings, already in every battle scene and set up by the match manager at
// the start and at every wave. Activation sets only the side, the hit points,
// the kind and the target type: reach, blow interval, damage and the starting
// state come from the object's template as authored, so a castle set up again
// for a new wave gets its full hit points back and keeps its behaviour. An
// opponent building is practically indestructible (1,000,000 hit points)
// until the wave reaches the match's wave limit, when it gets its real ones.
//
// Gates is a building with two door leaves that shake (blendable punch
// rotations about the vertical axis) on every hit and swing open by 80
// degrees when it falls. Its tweens are killed with it.
//
// An Obstacle is a temporary blocker: it fights no one, is kept in no list,
// and removes itself `timeToRemoval` seconds after activation; the match
// manager rebuilds the navigation surface when it is placed and after it goes.
#pragma once

#include "engine/core/Routine.h"
#include "engine/tween/Tween.h"
#include "game/placeables/ThinkingPlaceable.h"

namespace Engine {
class AudioSource;
template <class T>
class TypeBuilder;
}
namespace Corvalis::Scripts::Data {
class PlaceableDataSO;
}

namespace Corvalis::Scripts::Placeables {

class Building : public Engine::Behaviour<Building, ThinkingPlaceable> {
public:
    // An opponent building's hit points outside the match's last wave.
    static constexpr double kFortifiedHitPoints = 1'000'000;

    Building() = default;

    // Side, hit points, kind and target type from the data (the match manager's set-up).
    void Activate(Faction pFaction, const Data::PlaceableDataSO& pDataSo, Managers::GameplayManager& gameplayManager);
    // What an opponent building starts with: the data's hit points before the
    // tutorial is passed or in the wave that reaches the limit (which raises
    // the limit), 1,000,000 otherwise.
    [[nodiscard]] double GetHitPoints();

protected:
    void OnCreate() override;

    Engine::Ref<Managers::GameplayManager> _gameplayManager;  // set at activation
    const Data::PlaceableDataSO* _placeableDataSO = nullptr;  // the data it was activated with (shared, outlives it)
    Engine::AudioSource* _audioSource = nullptr;              // own component; not played
};

class Gates final : public Engine::Behaviour<Gates, Building> {
public:
    static constexpr float kShakeSeconds = 0.3f;
    static constexpr float kShakeElasticity = 0.3f;
    static constexpr float kOpenDegrees = 80;
    static constexpr float kOpenSeconds = 0.3f;

    Gates() = default;

    // The door leaves (authored; code-built gates set them here).
    [[nodiscard]] const Engine::Ref<Engine::GameObject>& LeftDoor() const noexcept { return _leftDoor; }
    [[nodiscard]] const Engine::Ref<Engine::GameObject>& RightDoor() const noexcept { return _rightDoor; }
    void SetDoors(Engine::GameObject* left, Engine::GameObject* right) {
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
    Engine::Ref<Engine::GameObject> _leftDoor;   // the left door leaf
    Engine::Ref<Engine::GameObject> _rightDoor;  // the right door leaf
    bool _inverseRotation = false;  // mirrors every door motion
    float _punchForce = 10;         // degrees, 0..180: strength of the hit shake
    float _punchVibrato = 10;       // 0..100 oscillations of the shake, before randomisation and rounding
    float _punchRandomness = 0.5f;  // 0..2: width of the random spread around 1 of force, vibrato and elasticity

    Engine::Tween _tweenLeft, _tweenRight;  // the latest door tweens
};

class Obstacle final : public Engine::Behaviour<Obstacle, Placeable> {
public:
    float timeToRemoval = 0;                      // seconds: lifetime, from the data's lifeTime
    Engine::AudioSource* audioSource = nullptr;   // own component; not played

    Obstacle() = default;

    // Starts the lifetime.
    void Activate(const Data::PlaceableDataSO& pDataSo);
    // Timed routine: waits out the lifetime, raises OnDie and destroys the obstacle.
    Engine::Routine Die();

protected:
    void OnCreate() override;
};

}  // namespace Corvalis::Scripts::Placeables
