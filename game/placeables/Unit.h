// Unit: a warrior on the battlefield.
//
// It walks to its target over the navigation surface with its NavAgent,
// stops in reach, and starts blows with its Animator's "Attack" trigger; the
// attack clip's event then calls DealDamage or FireProjectile. The match
// manager activates it from its card entry's data and drives it from its
// per-frame loop.
//
// While the agent is disabled (a unit being dragged) Seek, StartAttack,
// DealBlow, Stop and Die do nothing: damage still lowers its hit points, and
// it dies at the first damage after the agent is enabled again.
//
// Animator parameters: "MoveSpeed" (float), "IsMoving" (bool), triggers
// "Attack" and "IsDead".
#pragma once

#include "game/data/UnitType.h"
#include "game/placeables/ThinkingPlaceable.h"

namespace Engine {
template <class T>
class TypeBuilder;
class Animator;
class AudioSource;
class CapsuleCollider;
class NavAgent;
}
namespace Corvalis::Scripts::Data {
class CardDataSO;
class PlaceableDataSO;
}

namespace Corvalis::Scripts::Placeables {

class Unit : public Engine::Behaviour<Unit, ThinkingPlaceable> {
public:
    Unit() = default;

    // ---- state -------------------------------------------------------------------
    Engine::Ref<Managers::GameplayManager> gameplayManager;  // set at activation
    int ID = 0;                                              // CardID of the card that made it

    // Set up for a side from its card and data (the match manager's set-up).
    void Activate(Faction pFaction, const Data::CardDataSO* cardDataSo, const Data::PlaceableDataSO& pDataSo,
                  Data::DeckType deckType, Managers::GameplayManager& manager);
    // The capsule becomes a trigger of the authored size, its centre at height 1.
    void SetupCollider();

    void StartAttack() override;
    void DealBlow() override;
    void Seek() override;
    void Stop() override;
    void Die() override;

    [[nodiscard]] int GetUnitID() const noexcept { return ID; }
    // Deactivates the unit's object.
    void DisableUnit();

    // Set by the match manager's death handler; a dead unit finds no allies.
    [[nodiscard]] bool IsDead() const noexcept { return _isDead; }
    void SetIsDead(bool value) noexcept { _isDead = value; }

    [[nodiscard]] float ColliderRadius() const noexcept { return _colliderRadius; }
    [[nodiscard]] float ColliderHeight() const noexcept { return _colliderHeight; }

    [[nodiscard]] Engine::NavAgent* Agent() const noexcept { return _agent; }

    // Content authors the private fields through this.
    static void RegisterFields(Engine::TypeBuilder<Unit>& t);
    [[nodiscard]] Engine::Animator* UnitAnimator() const noexcept { return _animator; }

protected:
    void OnCreate() override;

private:
    // The agent walks: enabled on an active object. Without one the unit never moves or acts.
    [[nodiscard]] bool AgentEnabled() const noexcept;
    void SetMoving(bool moving);

    // ---- authored ----------------------------------------------------------------
    float _colliderRadius = 0.4f;  // world units, 0.01..100: the trigger capsule's radius
    float _colliderHeight = 2.0f;  // world units, 0.01..100: the capsule's height

    // Own components, taken at creation (they live as long as the unit).
    Engine::Animator* _animator = nullptr;
    Engine::NavAgent* _agent = nullptr;
    Engine::CapsuleCollider* _capsule = nullptr;
    Engine::AudioSource* _audioSource = nullptr;
    float _speed = 0;  // world units per second, from the data
    bool _isDead = false;
};

}  // namespace Corvalis::Scripts::Placeables
