/*
 * Emits, ages and retires world-space particles on the CPU and turns the live ones into
 * billboards. Advance is the core: it first moves the particles already out, then spends the same
 * time step on the start delay and on emission cycles, where Emit and EmitOne append new ones. The
 * control calls work on the flags, the cycle counters and the store that Advance reads, so a
 * system has to be played before Simulate does anything. ParticleSimulation holds raw pointers to
 * the enabled systems, added in OnEnabled and taken out in OnDisabled; it steps them in the
 * Particles step and gathers their billboards in one sorted list.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Time.h"

namespace Engine {

BK_REGISTER_TYPE(ParticleSystem, "ParticleSystem") {
    RegisterEnumNames<ParticleShape>({{"Sphere", ParticleShape::Sphere},
                                      {"Hemisphere", ParticleShape::Hemisphere},
                                      {"Cone", ParticleShape::Cone},
                                      {"Ring", ParticleShape::Ring},
                                      {"Point", ParticleShape::Point}});
    // The simulation does not rely on these ranges: the fields are public, so the code below
    // bounds duration, startDelay, startLifetime, the randomness shares, coneAngle, burst counts
    // and maxParticles again where it uses them.
    t.Field("duration", &ParticleSystem::duration, Range{0.001, 3600}, "seconds")
        .Field("looping", &ParticleSystem::looping)
        .Field("autoPlay", &ParticleSystem::autoPlay)
        .Field("startDelay", &ParticleSystem::startDelay, Range{0, 3600}, "seconds")
        .Field("startLifetime", &ParticleSystem::startLifetime, Range{0.001, 3600}, "seconds")
        .Field("lifetimeRandomness", &ParticleSystem::lifetimeRandomness, Range{0, 1})
        .Field("startSpeed", &ParticleSystem::startSpeed, Range{-1000, 1000}, "world units per second")
        .Field("speedRandomness", &ParticleSystem::speedRandomness, Range{0, 1})
        .Field("startSize", &ParticleSystem::startSize, Range{0, 1000}, "world units")
        .Field("endSize", &ParticleSystem::endSize, Range{0, 1000}, "world units")
        .Field("sizeRandomness", &ParticleSystem::sizeRandomness, Range{0, 1})
        .Field("startColor", &ParticleSystem::startColor)
        .Field("endColor", &ParticleSystem::endColor)
        .Field("gravityModifier", &ParticleSystem::gravityModifier, Range{-100, 100}, "multiples of gravity")
        .Field("drag", &ParticleSystem::drag, Range{0, 1000}, "per second")
        .Field("emissionRate", &ParticleSystem::emissionRate, Range{0, 1e4}, "particles per second")
        .Field("bursts", &ParticleSystem::bursts)
        .Field("shape", &ParticleSystem::shape)
        .Field("shapeRadius", &ParticleSystem::shapeRadius, Range{0, 1000}, "world units")
        .Field("coneAngle", &ParticleSystem::coneAngle, Range{0, 180}, "degrees")
        .Field("maxParticles", &ParticleSystem::maxParticles, Range{1, 1e5}, "particles")
        .Field("useUnscaledTime", &ParticleSystem::useUnscaledTime);
}

namespace {
constexpr float kTau = 6.28318530718f;
constexpr float kGravity = 9.81f;
}  // namespace

// ---- control ------------------------------------------------------------------------

// One list reused by every control call (so Reserve warms it for Play):
// playing an effect allocates nothing once warm. The calls never nest.
static std::vector<ParticleSystem*>& ControlScratch() {
    static std::vector<ParticleSystem*> scratch;
    return scratch;
}

// Dereferences gameObject() when children are included, so callers first handle a system without
// an object by acting on that system alone. The shared list is cleared before filling, because it
// still holds the pointers of the previous call.
template <class Fn>
static void ForSelfAndChildren(ParticleSystem& self, bool withChildren, Fn fn) {
    if (!withChildren) {
        fn(self);
        return;
    }
    std::vector<ParticleSystem*>& all = ControlScratch();
    all.clear();
    self.gameObject()->GetAllInChildren<ParticleSystem>(all, true);
    for (size_t i = 0; i < all.size(); ++i) fn(*all[i]);
}

void ParticleSystem::Play(bool withChildren) {
    if (!gameObject()) return PlaySelf();
    ForSelfAndChildren(*this, withChildren, [](ParticleSystem& s) { s.PlaySelf(); });
}
void ParticleSystem::Stop(bool withChildren) {
    if (!gameObject()) return StopSelf();
    ForSelfAndChildren(*this, withChildren, [](ParticleSystem& s) { s.StopSelf(); });
}
void ParticleSystem::Clear(bool withChildren) {
    if (!gameObject()) return ClearSelf();
    ForSelfAndChildren(*this, withChildren, [](ParticleSystem& s) { s.ClearSelf(); });
}

void ParticleSystem::Reserve(bool withChildren) {
    if (!gameObject()) return ReserveSelf();
    ForSelfAndChildren(*this, withChildren, [](ParticleSystem& s) { s.ReserveSelf(); });
}

// Reserves up to the same limit at which EmitOne stops adding, so push_back does not reallocate
// unless maxParticles is raised while playing. Lowering maxParticles does not shrink the store.
void ParticleSystem::ReserveSelf() {
    const size_t cap = static_cast<size_t>(std::max(1, maxParticles));
    if (_particles.capacity() < cap) _particles.reserve(cap);
}

void ParticleSystem::PlaySelf() {
    ReserveSelf();
    // Seeded once; later plays continue the sequence instead of repeating it. The lowest bit is
    // forced on because xorshift can never leave a state of 0, and Random01 would then return 0
    // for ever.
    if (_rng == 0) _rng = static_cast<uint32_t>(InstanceId() * 2654435761u) | 1u;
    // Advance walks the bursts with a cursor and stops at the first one still to come, so they
    // must be in ascending time. This reorders the authored list itself; bursts added during play
    // are not sorted until the next Play.
    std::sort(bursts.begin(), bursts.end(), [](const Vector2& a, const Vector2& b) { return a.x < b.x; });
    _playing = true;
    _emitting = true;
    _time = 0;
    _delayLeft = std::max(0.0f, startDelay);
    _emitCarry = 0;
    _nextBurst = 0;
    // Bursts at time 0 go out with the call, so an effect shows in the frame it was played.
    if (_delayLeft <= 0) Advance(0);
}

// Playing stays true while particles are out, since Simulate ignores a system that is not playing
// and they would freeze in place. Advance clears it once the last one has died.
void ParticleSystem::StopSelf() {
    _emitting = false;
    _playing = !_particles.empty();
}

// A system that is still emitting goes on playing and fills up again; one that was only waiting
// for its last particles is finished.
void ParticleSystem::ClearSelf() {
    _particles.clear();
    if (!_emitting) _playing = false;
}

// ---- simulation ---------------------------------------------------------------------

float ParticleSystem::Random01() {
    // xorshift32: cheap, deterministic per system.
    _rng ^= _rng << 13;
    _rng ^= _rng >> 17;
    _rng ^= _rng << 5;
    // Keeps the upper 24 bits, which a float holds exactly, so the result is at least 0 and always
    // below 1.
    return static_cast<float>(_rng >> 8) / static_cast<float>(1u << 24);
}

// Scales value by a factor spread evenly around 1: a speed of 3 with randomness 0.3 comes out
// between 2.1 and 3.9. It draws a number even when randomness is 0.
float ParticleSystem::Vary(float value, float randomness) {
    const float r = std::clamp(randomness, 0.0f, 1.0f);
    return value * (1.0f - r + 2.0f * r * Random01());
}

void ParticleSystem::EmitOne() {
    // At the limit the particle is dropped, not queued: it is not counted in _emitted and is not
    // made up for later.
    if (static_cast<int>(_particles.size()) >= std::max(1, maxParticles)) return;
    Vector3 dir(0.0f), offset(0.0f);
    switch (shape) {
        case ParticleShape::Sphere:
        case ParticleShape::Hemisphere:
        case ParticleShape::Point: {
            // An even height in -1..1 with an even angle around the axis covers the sphere evenly.
            // The max keeps rounding from giving sqrt a negative number.
            const float z = 2 * Random01() - 1, a = kTau * Random01();
            const float s = std::sqrt(std::max(0.0f, 1 - z * z));
            dir = {s * std::cos(a), z, s * std::sin(a)};
            if (shape == ParticleShape::Hemisphere) dir.y = std::abs(dir.y);
            // The distance is even along the radius, so particles start denser towards the centre
            // of the ball.
            offset = shape == ParticleShape::Point ? Vector3(0) : dir * (shapeRadius * Random01());
            break;
        }
        case ParticleShape::Cone: {
            const float a = kTau * Random01();
            // The square root moves draws outwards, as wider angles have more room: a draw of 0.25
            // with a 25 degree cone gives 12.5 degrees. Clamping at 89 keeps every direction
            // pointing upwards.
            const float spread = glm::radians(std::clamp(coneAngle, 0.0f, 89.0f)) * std::sqrt(Random01());
            dir = {std::sin(spread) * std::cos(a), std::cos(spread), std::sin(spread) * std::sin(a)};
            // The square root spreads the start points evenly over the disc. The angle is shared
            // with the direction, so a particle starting on one side also leans out to that side.
            const float r = shapeRadius * std::sqrt(Random01());
            offset = {r * std::cos(a), 0, r * std::sin(a)};
            break;
        }
        case ParticleShape::Ring: {
            const float a = kTau * Random01();
            dir = {std::cos(a), 0, std::sin(a)};
            offset = dir * shapeRadius;
            break;
        }
    }
    Vector3 origin(0), worldDir = dir, worldOffset = offset;
    // Only the object's rotation and position are applied, not its scale, so radius and speed stay
    // in world units. Without an object the particle starts around the world origin.
    if (gameObject()) {
        const Transform& t = transform();
        const Quaternion rot = t.rotation();
        origin = t.position();
        worldDir = rot * dir;
        worldOffset = rot * offset;
    }
    Particle p;
    p.position = origin + worldOffset;
    p.velocity = worldDir * Vary(startSpeed, speedRandomness);
    p.age = 0;
    // With randomness 1 the factor can reach 0, so the result is bounded as well as the input;
    // Gather divides by this lifetime.
    p.lifetime = std::max(0.01f, Vary(std::max(0.01f, startLifetime), lifetimeRandomness));
    p.sizeScale = Vary(1.0f, sizeRandomness);
    _particles.push_back(p);
    ++_emitted;
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::Advance(float dt) {
    // Age, move and retire the particles already out.
    const float fall = gravityModifier * kGravity * dt;
    // Stops at 0 so a long frame cannot reverse the motion: drag 30 over 0.05 s would give a
    // factor of -0.5.
    const float slow = std::max(0.0f, 1.0f - drag * dt);
    // Compacts in place: survivors move down to slot w, which is never past i, so their order is
    // kept and nothing is allocated.
    size_t w = 0;
    for (size_t i = 0; i < _particles.size(); ++i) {
        Particle p = _particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity.y -= fall;
        p.velocity *= slow;
        p.position += p.velocity * dt;
        _particles[w++] = p;
    }
    _particles.resize(w);

    if (!_emitting) {
        _playing = !_particles.empty();
        return;
    }
    if (_delayLeft > 0) {
        // With 0.1 s of delay left and a 0.25 s frame this reaches -0.15, so 0.15 s remains for
        // emission.
        _delayLeft -= dt;
        if (_delayLeft > 0) return;
        dt = -_delayLeft;  // the part of the frame after the delay
        _delayLeft = 0;
    }
    // Emit over the cycle time this frame covers, cycle by cycle.
    const float cycle = std::max(1e-3f, duration);
    float remaining = dt;
    // One frame may span several cycles: at 0.9 s of a 1 s cycle, a 0.25 s frame spends 0.1 s
    // finishing it and 0.15 s in the next. The guard bounds the work for very short cycles; time
    // left after 64 passes is dropped.
    for (int guard = 0; guard < 64; ++guard) {
        const float step = std::min(remaining, cycle - _time);
        const float end = _time + step;
        // The end is included, so a burst at exactly the cycle's duration still fires, while a
        // later one does not.
        while (_nextBurst < bursts.size() && bursts[_nextBurst].x <= end) {
            Emit(static_cast<int>(std::max(0.0f, bursts[_nextBurst].y)));
            ++_nextBurst;
        }
        // Carries the fraction between frames, or low rates would never emit: 50 per second over
        // 0.016 s owes 0.8, so the first frame emits none and the second, at 1.6, emits one and
        // keeps 0.6.
        _emitCarry += emissionRate * step;
        const int owed = static_cast<int>(_emitCarry);
        _emitCarry -= static_cast<float>(owed);
        Emit(owed);
        _time = end;
        remaining -= step;
        if (_time < cycle) break;
        if (!looping) {
            _emitting = false;
            _playing = !_particles.empty();
            return;
        }
        _time = 0;
        _nextBurst = 0;
        if (remaining <= 0) {
            // The next cycle's bursts at 0 belong to this frame.
            while (_nextBurst < bursts.size() && bursts[_nextBurst].x <= 0) {
                Emit(static_cast<int>(std::max(0.0f, bursts[_nextBurst].y)));
                ++_nextBurst;
            }
            break;
        }
    }
}

void ParticleSystem::Simulate(float seconds) {
    if (!_playing || seconds < 0) return;
    Advance(seconds);
}

void ParticleSystem::Gather(std::vector<ParticleInstance>& out) const {
    for (const Particle& p : _particles) {
        const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        const float size = glm::mix(startSize, endSize, t) * p.sizeScale;
        if (size <= 0) continue;
        out.push_back({Vector4(p.position, size), glm::mix(startColor, endColor, t)});
    }
}

void ParticleSystem::OnEnabled() {
    World::Current().GetSystem<ParticleSimulation>().Register(this);
    // Starts this system alone; a child system starts by its own autoPlay when it is enabled.
    if (autoPlay) PlaySelf();
}

void ParticleSystem::OnDisabled() {
    // The world or its simulation may already be gone when a system is disabled, so both are
    // checked before use.
    if (World::HasCurrent())
        if (auto* sim = World::Current().FindSystem<ParticleSimulation>()) sim->Unregister(this);
    // A hidden effect does not go on where nobody sees it.
    _emitting = false;
    _playing = false;
    _particles.clear();
}

// ---- the simulation system ----------------------------------------------------------------

void ParticleSimulation::Run(FrameStep step) {
    if (step != FrameStep::Particles) return;
    // Index loop: a system may be disabled by nothing here, but stay safe if
    // the list shrinks.
    for (size_t i = 0; i < _systems.size(); ++i) {
        ParticleSystem* s = _systems[i];
        s->Simulate(s->useUnscaledTime ? Time::unscaledFrameDelta() : Time::frameDelta());
    }
}

void ParticleSimulation::Gather(std::vector<ParticleInstance>& out, const Vector3& eye) const {
    // Sorts only what this call appends; entries the caller already had in the list keep their
    // places.
    const size_t first = out.size();
    for (const ParticleSystem* s : _systems) s->Gather(out);
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
              [&](const ParticleInstance& a, const ParticleInstance& b) {
                  // Squared distances give the same order as distances and save the square roots.
                  const Vector3 da = Vector3(a.positionSize) - eye, db = Vector3(b.positionSize) - eye;
                  return glm::dot(da, da) > glm::dot(db, db);
              });
}

int ParticleSimulation::liveParticles() const {
    int n = 0;
    for (const ParticleSystem* s : _systems) n += s->particleCount();
    return n;
}

void ParticleSimulation::Register(ParticleSystem* s) {
    if (s->registryIndex >= 0) return;
    s->registryIndex = static_cast<int>(_systems.size());
    _systems.push_back(s);
}

// Removes in constant time by moving the last system into the free slot, so the list does not keep
// registration order. When s is itself the last, the move writes its index back, which is why the
// reset to -1 has to come at the end.
void ParticleSimulation::Unregister(ParticleSystem* s) {
    const int i = s->registryIndex;
    if (i < 0 || i >= static_cast<int>(_systems.size()) || _systems[static_cast<size_t>(i)] != s) return;
    _systems[static_cast<size_t>(i)] = _systems.back();
    _systems[static_cast<size_t>(i)]->registryIndex = i;
    _systems.pop_back();
    s->registryIndex = -1;
}

}  // namespace Engine
