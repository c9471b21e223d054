#include "game/placeables/Building.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/tween/TransformTweens.h"
#include "game/data/PlaceableDataSO.h"
#include "game/managers/GameplayManager.h"

namespace Corvalis::Scripts::Placeables {

// ---- Building -----------------------------------------------------------------------------

void Building::OnCreate() { _audioSource = GetComponent<Engine::AudioSource>(); }

void Building::Activate(Faction pFaction, const Data::PlaceableDataSO& pDataSo, Managers::GameplayManager& gameplayManager) {
    _gameplayManager = &gameplayManager;
    _placeableDataSO = &pDataSo;
    const double startHitPoints = pFaction == Faction::Opponent ? GetHitPoints() : static_cast<double>(pDataSo.hitPoints);
    faction = pFaction;
    hitPoints = startHitPoints;
    pType = pDataSo.pType;
    targetType = pDataSo.targetType;
    attackAudioClip = pDataSo.attackClip;
    dieAudioClip = pDataSo.dieClip;
}

double Building::GetHitPoints() {
    const double real = _placeableDataSO ? static_cast<double>(_placeableDataSO->hitPoints) : hitPoints;
    Managers::GameplayManager* manager = _gameplayManager.Get();
    if (!manager || !manager->IsTutorialPassed()) return real;
    if (manager->IsMaxedWave()) return real;
    return kFortifiedHitPoints;
}

// ---- Gates ----------------------------------------------------------------------------------

float Gates::CalculateRandomMultiplicator() const {
    const float half = _punchRandomness / 2;
    return 1 + Engine::Random::Range(-half, half);
}

void Gates::AnimateDamage() {
    // Six draws in this order whatever doors exist, so a seeded run repeats.
    const float m1 = CalculateRandomMultiplicator();
    const float m2 = CalculateRandomMultiplicator();
    const float m3 = CalculateRandomMultiplicator();
    const float m4 = CalculateRandomMultiplicator();
    const float m5 = CalculateRandomMultiplicator();
    const float m6 = CalculateRandomMultiplicator();
    // Halves go to the even neighbour (the default rounding mode).
    auto vibrato = [this](float m) { return static_cast<int>(std::nearbyint(_punchVibrato * m)); };
    if (Engine::GameObject* left = _leftDoor.Get())
        _tweenLeft = Engine::Tweens::BlendablePunchRotation(left->transform(), Inverse() * Engine::Vector3(0, -1, 0) * _punchForce * m1,
                                                            kShakeSeconds, vibrato(m2), kShakeElasticity * m3);
    if (Engine::GameObject* right = _rightDoor.Get())
        _tweenRight = Engine::Tweens::BlendablePunchRotation(right->transform(), Inverse() * Engine::Vector3(0, 1, 0) * _punchForce * m4,
                                                             kShakeSeconds, vibrato(m5), kShakeElasticity * m6);
}

void Gates::AnimateOpen() {
    if (Engine::GameObject* left = _leftDoor.Get())
        _tweenLeft = Engine::Tweens::BlendableLocalRotateBy(left->transform(), Inverse() * Engine::Vector3(0, -kOpenDegrees, 0), kOpenSeconds)
                         .SetEase(Engine::Ease::OutBounce);
    if (Engine::GameObject* right = _rightDoor.Get())
        _tweenRight = Engine::Tweens::BlendableLocalRotateBy(right->transform(), Inverse() * Engine::Vector3(0, kOpenDegrees, 0), kOpenSeconds)
                          .SetEase(Engine::Ease::OutBounce);
}

double Gates::SufferDamage(double amount) {
    AnimateDamage();
    hitPoints -= amount;
    if (hitPoints <= 0 && state != States::Dead) Die();
    return hitPoints;
}

void Gates::Die() {
    AnimateOpen();
    RaiseDeath();
}

void Gates::OnDestroy() {
    // Every shake still blending on a door, not only the latest whose handle is kept.
    for (Engine::GameObject* door : {_leftDoor.Get(), _rightDoor.Get()})
        if (door) Engine::Tween::KillAll(door);
    _tweenLeft.Kill();
    _tweenRight.Kill();
}

// ---- Obstacle -------------------------------------------------------------------------------

void Obstacle::OnCreate() {
    pType = PlaceableType::Obstacle;
    faction = Faction::None;
    audioSource = GetComponent<Engine::AudioSource>();
}

void Obstacle::Activate(const Data::PlaceableDataSO& pDataSo) {
    timeToRemoval = pDataSo.lifeTime;
    dieAudioClip = pDataSo.dieClip;
    StartRoutine(Die());
}

Engine::Routine Obstacle::Die() {
    co_await Engine::WaitSeconds(timeToRemoval);
    OnDie.Invoke(this);
    Engine::World::Current().Destroy(gameObject());
}

// ---- registration -----------------------------------------------------------------------------

BK_REGISTER_TYPE(Building, "Building") { Engine::TypeRegistry::Inherit<Building, ThinkingPlaceable>(); }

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

BK_REGISTER_TYPE(Obstacle, "Obstacle") {
    Engine::TypeRegistry::Inherit<Obstacle, Placeable>();
    t.Field("timeToRemoval", &Obstacle::timeToRemoval, Engine::Range{0, 3600}, "seconds");
}

}  // namespace Corvalis::Scripts::Placeables
