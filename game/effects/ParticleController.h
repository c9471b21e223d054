// ParticleController: one particle effect with a known length and strike moment.
//
// Users schedule around two numbers: the effect's duration d (GetVFXDuration,
// the wrapped system's cycle length) and its time stamp t (TimeStamp, the
// moment within the effect at which it "hits"). An area spell plays the
// effect, applies its hit t seconds later and waits d − t more before the
// next pulse; units play their merge and level-up effects through it.
//
// The wrapped system may be absent, as authored: then PlayVFX does nothing,
// IsPlayed stays false and the duration reads 0, so a spell built on it
// still lands its hit at t and ends at once after it.
#pragma once

#include "engine/core/SceneObject.h"
#include "game/foundations/CustomAction.h"

namespace Engine {
class ParticleSystem;
template <class T>
class TypeBuilder;
}

namespace Corvalis::Scripts::Controllers {

class ParticleController final : public Engine::Behaviour<ParticleController> {
public:
    Utils::CustomAction<> OnEffectTriggered;  // for listeners of the strike; nothing here raises it

    // Plays the effect (and its child systems) from the start and marks it
    // played; without a system, nothing happens.
    void PlayVFX();
    // Seconds of the effect's main cycle; 0 when the system is absent.
    [[nodiscard]] float GetVFXDuration() const;

    // Seconds from the start of the effect to its strike, >= 0.
    [[nodiscard]] float TimeStamp() const noexcept { return _timeStamp; }
    void SetTimeStamp(float seconds) noexcept { _timeStamp = seconds; }
    // True once the effect has been played; never reset.
    [[nodiscard]] bool IsPlayed() const noexcept { return _isPlayed; }

    [[nodiscard]] Engine::ParticleSystem* Effect() const noexcept;
    void SetEffect(Engine::ParticleSystem* effect) noexcept;

    static void RegisterFields(Engine::TypeBuilder<ParticleController>& t);

private:
    // ---- authored ----
    Engine::Ref<Engine::ParticleSystem> _vfxEffect;  // may be absent
    float _timeStamp = 1.0f;                         // seconds into the effect, >= 0
    // ---- live ----
    bool _isPlayed = false;
};

}  // namespace Corvalis::Scripts::Controllers
