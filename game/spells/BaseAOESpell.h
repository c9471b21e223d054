// BaseAOESpell: a short-lived area effect that a merged unit casts on its next blow.
//
// The casting unit clones a spell template and calls Cast with itself as the
// owner. The spell then pulses `iterations` times: it plays its effect, and
// at the effect's strike moment t (its controller's TimeStamp) it applies one
// effect to every unit of one side inside a sphere of `radius` around it; it
// waits out the rest of the effect (d − t, d its duration; no wait when d < t)
// and pulses again. After the last pulse it destroys its own object. With no
// pulse at all (`iterations` <= 0) it goes at once without a hit.
//
// One pulse collects the "Placeable" colliders in the sphere into a buffer of
// `maxTargets` entries (sized once, at Cast; colliders of either side and of
// any kind take places, so fewer enemies may be hit when the field is
// crowded), keeps those tagged with the target side — the owner's own with
// `_targetSelf`, the other side's without — and hands every live Unit among
// them to ApplyTargetEffect, in buffer order. Buildings, castles and
// obstacles are never touched; neither are units that have died and are
// still sinking into the ground.
//
// The spell does not need its owner to stay: Cast keeps the owner's side and
// damage, and each pulse refreshes the damage only while the owner still
// exists (a buff or a merge of the owner after the cast changes later
// pulses); a spell whose owner died or was removed pulses on with the last
// damage it saw, for the side it was cast for.
#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Routine.h"
#include "game/placeables/Placeable.h"
#include "game/spells/ISpell.h"

namespace Engine {
class Collider;
template <class T>
class TypeBuilder;
}
namespace Corvalis::Scripts::Controllers {
class ParticleController;
}

namespace Corvalis::Scripts::Spells {

class BaseAOESpell : public Engine::Component, public Interfaces::ISpell {
public:
    using Faction = Placeables::Placeable::Faction;

    // ---- authored ----
    float radius = 1.0f;   // world units, > 0: the sphere around the spell's position
    int iterations = 1;    // pulses; 0 or less: none
    float multiplier = 1;  // the factor the concrete spell applies
    int maxTargets = 10;   // >= 1: colliders one pulse collects before filtering
    Engine::AudioClipPtr castSFX;  // heard at each pulse; none: the general spell sound

    // ---- set by Cast ----
    Engine::Ref<Placeables::Unit> Owner;             // the casting unit; may be gone later
    Engine::Transform* cachedTransform = nullptr;  // the spell's own transform

    // Starts the pulses for `owner` (a spell without an owner goes at once).
    void Cast(Placeables::Unit* owner) override;
    // One pulse: every target unit in the sphere gets ApplyTargetEffect.
    virtual void ApplyAreaEffect();
    // What the spell does to one target unit.
    virtual void ApplyTargetEffect(Placeables::Unit& target) = 0;

    [[nodiscard]] Controllers::ParticleController* Effect() const noexcept;
    void SetEffect(Controllers::ParticleController* effect) noexcept;
    [[nodiscard]] bool TargetsSelf() const noexcept { return _targetSelf; }
    void SetTargetsSelf(bool value) noexcept { _targetSelf = value; }
    // The side the spell was cast for, and the damage it deals with: the
    // owner's, read at each pulse while the owner exists, else the last one read.
    [[nodiscard]] Faction OwnerFaction() const noexcept { return _ownerFaction; }
    [[nodiscard]] double OwnerDamage() const noexcept { return _ownerDamage; }
    // The scene tag of the side this spell affects.
    [[nodiscard]] const char* TargetTag() const noexcept;

    static void RegisterFields(Engine::TypeBuilder<BaseAOESpell>& t);

private:
    Engine::Routine CastRoutine();
    void RefreshOwner();

    // ---- authored ----
    Engine::Ref<Controllers::ParticleController> _aoeVFX;  // its TimeStamp is each hit, its duration each pulse
    bool _targetSelf = false;                              // true: the owner's side; false: the other side

    // ---- live ----
    float _delayWait = 0;      // seconds after each hit: duration − time stamp, >= 0
    float _timeStampWait = 0;  // seconds from each effect's start to its hit
    std::vector<Engine::Collider*> _targets;  // the current pulse's overlap buffer, maxTargets long
    Faction _ownerFaction = Faction::Player;
    double _ownerDamage = 0;
};

}  // namespace Corvalis::Scripts::Spells
