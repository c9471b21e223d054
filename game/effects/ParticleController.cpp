/*
 * Wraps one optional particle system and looks its handle up afresh in each call, so a replacement
 * through SetEffect counts from the next call on.
 */
#include "game/effects/ParticleController.h"

#include "engine/core/Fields.h"
#include "engine/render/ParticleSystem.h"

namespace Corvalis::Scripts::Controllers {

Engine::ParticleSystem* ParticleController::Effect() const noexcept { return _vfxEffect.Get(); }
void ParticleController::SetEffect(Engine::ParticleSystem* effect) noexcept { _vfxEffect = effect; }

void ParticleController::PlayVFX() {
    Engine::ParticleSystem* effect = _vfxEffect.Get();
    if (!effect) return;
    effect->Play();
    // Set only past the null check, so a call without an effect does not count as played.
    _isPlayed = true;
}

float ParticleController::GetVFXDuration() const {
    const Engine::ParticleSystem* effect = _vfxEffect.Get();
    return effect ? effect->duration : 0.0f;
}

void ParticleController::RegisterFields(Engine::TypeBuilder<ParticleController>& t) {
    // Content uses the name "TimeStamp" for the member `_timeStamp`; renaming the member does not
    // affect authored data, but renaming the string does.
    t.Field("_vfxEffect", &ParticleController::_vfxEffect).Field("TimeStamp", &ParticleController::_timeStamp, Engine::Range{0, 3600}, "seconds");
}

BK_REGISTER_TYPE(ParticleController, "ParticleController") { ParticleController::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Controllers
