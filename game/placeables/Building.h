// Building: a thinking placeable that does not walk.
//
// A Building is a thinking placeable that stands still; both castles are
// buildings, already in every battle scene and set up by the match manager at
// the start and at every wave. A blow plays the "Attack" trigger of its
// Animator; the clip's event (DealDamage or FireProjectile) strikes, as with
// units. Activation sets only the side, the hit points,
// the kind and the target type: reach, blow interval, damage and the starting
// state come from the object's template as authored, so a castle set up again
// for a new wave gets its full hit points back and keeps its behaviour. An
// opponent building is practically indestructible (1,000,000 hit points)
// until the wave reaches the match's wave limit, when it gets its real ones.
// Fortified, it is also never felled: a blow that would take it to 0 leaves
// it at 1 hit point, so however strong the player's levels grow, the castle
// falls only in the wave that reaches the limit, and the limit rises.
//
// A building carves its footprint out of the navigation surface while it
// stands. When it falls it stops at once (StopCarving, called by the match
// manager's death handler before its rebuild), so the surface rebuilt at the
// end of that frame is walkable where it stood, while the ruin sinks and is
// cleared away; a building set up again carves again.
//
// Gates (Gates.h) is the building with doors; Obstacle (Obstacle.h) is the
// placeable that blocks the way without fighting.
#pragma once

#include "game/foundations/Fwd.h"
#include "game/placeables/ThinkingPlaceable.h"

namespace Engine {
class Animator;
class AudioSource;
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

    // The base damage rule, except that a fortified building keeps at least 1 hit point.
    double SufferDamage(double amount) override;
    // Set up with the fortified hit points (not its real ones) this wave.
    [[nodiscard]] bool IsFortified() const noexcept { return _fortified; }

    // Starts a blow: the clock, and the attack animation whose event deals the damage or looses the shot.
    void DealBlow() override;
    // Falls: the death animation, then the death itself.
    void Die() override;

    // Its colliders no longer carve the surface from the next rebuild on / carve again as authored.
    void StopCarving();
    void ResumeCarving();

protected:
    void OnCreate() override;

    Engine::Ref<Managers::GameplayManager> _gameplayManager;  // set at activation
    const Data::PlaceableDataSO* _placeableDataSO = nullptr;  // the data it was activated with (shared, outlives it)
    Engine::AudioSource* _audioSource = nullptr;              // own component; not played
    Engine::Animator* _animator = nullptr;                    // own component; a building without one never strikes

private:
    bool _fortified = false;        // set up with kFortifiedHitPoints: it cannot fall this wave
    bool _carvingStopped = false;   // fallen: its carve rule says no
    bool _carveRuleAdded = false;   // the carve rule is ours, added at the fall; disabled while it stands
    bool _authoredCarve = true;     // an authored rule's own value, given back when it stands again
};

}  // namespace Corvalis::Scripts::Placeables
