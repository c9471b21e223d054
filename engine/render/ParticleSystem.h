// Particle systems: puffs, sparks, flashes and coins as camera-facing discs.
//
// A ParticleSystem emits particles from its object for `duration` seconds
// (again and again when looping): `emissionRate` per second and the authored
// bursts at given times of each cycle. Each particle lives `startLifetime`
// seconds, flies out of the emitter shape at `startSpeed`, falls with
// `gravityModifier`, slows with `drag`, and goes from its start colour and
// size to its end colour and size over its life. Particles stay where they
// were emitted when the object moves (world space).
//
// The ParticleSimulation system advances every playing system once a frame
// after the tweens, also headless, so a game's effect timing is the same
// with and without a window; the renderer only draws what it finds. The
// particle store is sized once (`maxParticles`) when first played; playing
// never allocates.
//
// Play, Stop and Clear act on the system's children too, by default, so an
// effect made of several systems is driven as one.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderFrame.h"

namespace Engine {

enum class ParticleShape : int {
    Sphere = 0,      // out of a ball of `shapeRadius`, in every direction
    Hemisphere = 1,  // the upper half of it
    Cone = 2,        // up along the object's +Y, within `coneAngle`
    Ring = 3,        // from a circle of `shapeRadius` on the ground plane, outwards
    Point = 4,       // from the object's position, in every direction
};

class ParticleSystem final : public Behaviour<ParticleSystem> {
public:
    ParticleSystem() = default;

    // ---- authored -------------------------------------------------------------------
    float duration = 1.0f;            // seconds of one cycle, > 0
    bool looping = false;             // start the next cycle at the end of one
    bool autoPlay = false;         // play when enabled
    float startDelay = 0;             // seconds before the first cycle, >= 0
    float startLifetime = 1.0f;       // seconds a particle lives, > 0
    float lifetimeRandomness = 0.2f;  // 0..1, share of the lifetime that varies at random
    float startSpeed = 3.0f;          // world units per second
    float speedRandomness = 0.3f;     // 0..1
    float startSize = 0.4f;           // world units across
    float endSize = 0.0f;             // world units across at the end of life
    float sizeRandomness = 0.2f;      // 0..1
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    float gravityModifier = 0;    // multiples of 9.81 units/s² downwards
    float drag = 0;               // 1/s, slowing in proportion to speed
    float emissionRate = 0;       // particles per second while emitting
    std::vector<Vector2> bursts;  // (seconds into the cycle, count)
    ParticleShape shape = ParticleShape::Sphere;
    float shapeRadius = 0.2f;      // world units
    float coneAngle = 25;          // degrees, Cone only
    int maxParticles = 200;        // alive at once, >= 1; more are not emitted
    bool useUnscaledTime = false;  // run while the game's time is paused

    // ---- control ----------------------------------------------------------------------
    // Starts a new cycle from 0 (the particles already out stay).
    void Play(bool withChildren = true);
    // Stops emitting; particles already out live their lives.
    void Stop(bool withChildren = true);
    // Removes every particle now.
    void Clear(bool withChildren = true);
    // Sizes the particle store now instead of at the first Play, so an effect
    // made at set-up (a pool's copies) plays for the first time without allocating.
    void Reserve(bool withChildren = true);
    // Advances by `seconds` (the simulation calls this every frame).
    void Simulate(float seconds);

    [[nodiscard]] bool isPlaying() const noexcept { return _playing; }  // emitting or particles still out
    [[nodiscard]] bool isEmitting() const noexcept { return _emitting; }
    [[nodiscard]] int particleCount() const noexcept { return static_cast<int>(_particles.size()); }
    [[nodiscard]] float time() const noexcept { return _time; }  // seconds into the current cycle
    // Particles emitted since the system was made (tests).
    [[nodiscard]] int64_t totalEmitted() const noexcept { return _emitted; }

    // Appends a billboard per live particle.
    void Gather(std::vector<ParticleInstance>& out) const;

    int registryIndex = -1;  // slot in the ParticleSimulation's list

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    struct Particle {
        Vector3 position;
        Vector3 velocity;
        float age;
        float lifetime;
        float sizeScale;
    };

    void PlaySelf();
    void ReserveSelf();
    void StopSelf();
    void ClearSelf();
    void Emit(int count);
    void EmitOne();
    [[nodiscard]] float Random01();
    [[nodiscard]] float Vary(float value, float randomness);
    void Advance(float dt);

    std::vector<Particle> _particles;
    bool _playing = false;
    bool _emitting = false;
    float _time = 0;  // seconds into the cycle
    float _delayLeft = 0;
    float _emitCarry = 0;   // fraction of a particle owed to the rate
    size_t _nextBurst = 0;  // first burst of this cycle not yet fired
    int64_t _emitted = 0;
    uint32_t _rng = 0;
};

class ParticleSimulation final : public System {
public:
    [[nodiscard]] std::vector<FrameStep> Steps() const override { return {FrameStep::Particles}; }
    void Run(FrameStep step) override;

    // Billboards of every live particle, far to near from `eye`.
    void Gather(std::vector<ParticleInstance>& out, const Vector3& eye) const;
    [[nodiscard]] size_t systemCount() const noexcept { return _systems.size(); }
    [[nodiscard]] int liveParticles() const;

    void Register(ParticleSystem* s);
    void Unregister(ParticleSystem* s);

private:
    std::vector<ParticleSystem*> _systems;
};

}  // namespace Engine
