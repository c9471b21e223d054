/*
 * Casts an area spell for a unit and removes the spell's object afterwards. Cast copies the
 * owner's side and damage, works out the waits from the effect's timing, sizes the target buffer
 * and then starts CastRoutine. The routine repeats a pulse: effect and sound, a wait up to the
 * strike moment, ApplyAreaEffect, and a wait for the rest of the effect. Each pulse gathers
 * colliders in the radius and passes living units of the chosen side to ApplyTargetEffect.
 */
#include "game/spells/BaseAOESpell.h"

#include <algorithm>
#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/effects/ParticleController.h"
#include "game/effects/SoundCues.h"
#include "game/foundations/Constants.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/foundations/DebugX.h"
#include "game/placeables/Unit.h"

namespace Corvalis::Scripts::Spells {

using Placeables::Unit;
using Tags = ApplicationCore::Constants::Tags;
using Utils::CorvalisExtensions;
using Utils::DebugX;

Controllers::ParticleController* BaseAOESpell::Effect() const noexcept { return _aoeVFX.Get(); }
void BaseAOESpell::SetEffect(Controllers::ParticleController* effect) noexcept { _aoeVFX = effect; }

// The side is relative to the caster, and any faction but Player counts as the opposing one. With
// _targetSelf on, a player's spell picks Player and an opponent's picks Opponent; with it off, the
// two swap.
const char* BaseAOESpell::TargetTag() const noexcept {
    const bool ownSide = _ownerFaction == Faction::Player;
    return _targetSelf == ownSide ? Tags::Player : Tags::Opponent;
}

void BaseAOESpell::Cast(Unit* owner) {
    Owner = owner;
    cachedTransform = &transform();
    if (!owner) {
        DebugX::Error(gameObject()->Path() + ": Cast without an owner; the spell has no side and goes without a hit");
        Engine::World::Current().Destroy(gameObject());
        return;
    }
    _ownerFaction = owner->faction;
    _ownerDamage = owner->damage;

    const Controllers::ParticleController* vfx = _aoeVFX.Get();
    if (!vfx) DebugX::Error(gameObject()->Path() + ": " + TypeName() + ": field \"_aoeVFX\" is empty; each pulse hits at once");
    // An effect of 2 seconds with its time stamp at 0.5 gives waits of 0.5 and 1.5, so three
    // iterations take about 6 seconds. With a 1 second stamp on a 0.6 second effect the waits are
    // 1 and 0.
    const float d = vfx ? vfx->GetVFXDuration() : 0.0f;
    const float t = vfx ? std::max(0.0f, vfx->TimeStamp()) : 0.0f;
    _timeStampWait = t;
    _delayWait = std::max(0.0f, d - t);  // an effect shorter than its strike moment: no wait after the hit

    const int size = std::max(1, maxTargets);
    if (maxTargets < 1)
        DebugX::Error(gameObject()->Path() + ": " + TypeName() + ": field \"maxTargets\" is " + std::to_string(maxTargets) +
                      ", expected at least 1; using 1");
    // This size caps the colliders one pulse can see, counted before the tag and death checks:
    // units of the wrong side use up slots too.
    _targets.assign(static_cast<size_t>(size), nullptr);
    StartRoutine(CastRoutine());
}

Engine::Routine BaseAOESpell::CastRoutine() {
    // With iterations at 0 there is no pulse and the object is destroyed straight away.
    for (int i = 0; i < iterations; ++i) {
        if (Controllers::ParticleController* vfx = _aoeVFX.Get()) vfx->PlayVFX();
        Managers::SoundCues::Play(Managers::SoundCue::Spell, castSFX);
        co_await Engine::WaitSeconds(_timeStampWait);
        ApplyAreaEffect();
        co_await Engine::WaitSeconds(_delayWait);
    }
    Engine::World::Current().Destroy(gameObject());
}

// Picks up a change in the owner's damage between pulses. Once the owner is gone the last copied
// value stays, so the remaining pulses still have a damage figure.
void BaseAOESpell::RefreshOwner() {
    if (const Unit* owner = Owner.Get()) _ownerDamage = owner->damage;
}

void BaseAOESpell::ApplyAreaEffect() {
    RefreshOwner();
    CorvalisExtensions::Clear(_targets);
    static const int kPlaceableMask = Engine::Layers::MaskOfNames({ApplicationCore::Constants::LayerNames::Placeable});
    if (!cachedTransform) cachedTransform = &transform();  // a pulse asked for before any Cast
    if (_targets.empty()) _targets.assign(static_cast<size_t>(std::max(1, maxTargets)), nullptr);
    const int count = Engine::Physics::OverlapSphere(cachedTransform->position(), radius, _targets.data(),
                                                             static_cast<int>(_targets.size()), kPlaceableMask);
    const char* tag = TargetTag();
    Unit* owner = Owner.Get();
    bool ownerReached = false;
    for (int i = 0; i < count; ++i) {
        Engine::Collider* collider = _targets[static_cast<size_t>(i)];
        // The overlap filters by layer only; the side is decided here by tag.
        if (!collider || collider->gameObject()->tag != tag) continue;
        Unit* unit = CorvalisExtensions::GetComponentNoAlloc<Unit>(collider->gameObject());
        // The dead still sink for a while with their colliders on; a spell leaves them be.
        if (!unit || unit->IsDead() || unit->state == Unit::States::Dead) continue;
        // Remembered so that an owner found by the overlap is not affected a second time after the
        // loop.
        ownerReached |= unit == owner;
        ApplyTargetEffect(*unit);
    }
    // Only a merged unit casts, and a merged unit's collider is off, so the
    // overlap never finds the owner: a spell on its own side still reaches it
    // while it stands in range.
    if (_targetSelf && owner && !ownerReached && !owner->IsDead() && owner->state != Unit::States::Dead &&
        glm::distance(owner->transform().position(), cachedTransform->position()) <= radius)
        ApplyTargetEffect(*owner);
}

void BaseAOESpell::RegisterFields(Engine::TypeBuilder<BaseAOESpell>& t) {
    t.Field("_aoeVFX", &BaseAOESpell::_aoeVFX)
        .Field("_targetSelf", &BaseAOESpell::_targetSelf)
        .Field("radius", &BaseAOESpell::radius, Engine::Range{0.01, 100}, "world units")
        .Field("iterations", &BaseAOESpell::iterations, Engine::Range{0, 100}, "pulses")
        .Field("multiplier", &BaseAOESpell::multiplier, Engine::Range{0, 1000})
        .Field("maxTargets", &BaseAOESpell::maxTargets, Engine::Range{1, 256}, "colliders")
        .Field("castSFX", &BaseAOESpell::castSFX);
}

BK_REGISTER_TYPE(BaseAOESpell, "BaseAOESpell") { BaseAOESpell::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Spells
