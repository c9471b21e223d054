/*
 * Implements the kinds of tween and the handles that configure them. A factory such as To or Punch
 * fills a core with its callbacks and goal, registers it with TweenSystem and wraps it in a Tween.
 * The core's Startup then captures the starting state, and ApplyLoop turns a time within a loop
 * into a value and writes it. Handles share the core through a shared pointer, and their methods
 * do nothing, or return zero or false, when there is none. Settings that feed Startup, such as
 * relative, and the building of a sequence must come before startup, since they are ignored
 * afterwards.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/tween/TweenCore.h"
#include "engine/tween/TweenSystem.h"

namespace Engine {

Ease Tween::defaultEase = Ease::OutQuad;

namespace {

// ---- value arithmetic -----------------------------------------------------------------

template <class T>
T Lerp(const T& a, const T& b, float t) {
    // The factor is not clamped, so an ease that leaves [0, 1] would carry the result past either
    // end.
    return a + (b - a) * t;
}

// Spherical interpolation that accepts t outside [0, 1], which back and elastic eases produce: the
// turn then carries on along the same arc. Both inputs are expected to be unit quaternions.
Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float d = glm::dot(a, b);
    // A quaternion and its negative are the same rotation. A negative dot product means the pair
    // as given would go the long way round, so one is flipped.
    if (d < 0) {
        b = -b;
        d = -d;
    }
    // For nearly equal rotations the sine below is close to zero and dividing by it would be
    // unstable. A normalized straight blend is practically the same over so small an angle.
    if (d > 0.9995f) return glm::normalize(Quaternion(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t,
                                                      a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t));
    const float angle = std::acos(std::min(d, 1.0f));
    const float s = std::sin(angle);
    const float wa = std::sin((1 - t) * angle) / s;
    const float wb = std::sin(t * angle) / s;
    return glm::normalize(Quaternion(a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb));
}

// Brings an angle into the range from 0 to 360. fmod keeps the sign of its input, hence the
// correction: 725 gives 5, while -90 stays -90 and then becomes 270.
float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    return a;
}

// ---- value tween: start → end with the tween's ease ------------------------------------------

template <class T>
class ValueCore final : public TweenCore {
public:
    std::function<T()> getter;
    std::function<void(T)> setter;
    // The goal as the caller gave it: an absolute end, or an offset when relative is set. It is
    // resolved into start and change at startup, or earlier by MakeFrom.
    T endInput{};
    T start{};
    T change{};
    bool fromDone = false;

    // Turns the tween round: the given value becomes the start and the current value the end. With
    // a current value of 10 and an input of 2, start is 2 and change is 8; if relative, start is
    // 12 and change is -2. A second call does nothing, because the first sets startupDone.
    void MakeFrom() override {
        if (startupDone || !getter) return;
        const T current = getter();
        const T from = relative ? current + endInput : endInput;
        start = from;
        change = current - from;
        startupDone = true;
        fromDone = true;
        // Written at once, not on the first step, so the object already shows the starting value
        // while a delay runs.
        if (setter) setter(from);
    }

protected:
    void Startup() override {
        // MakeFrom has already fixed both ends. Reading the getter again would return the value it
        // has just written and lose the real end.
        if (fromDone) return;
        start = getter ? getter() : T{};
        const T end = relative ? start + endInput : endInput;
        change = end - start;
    }
    void ApplyLoop(int loopIndex, double inLoop) override {
        const float e = Evaluate(LoopProgress(loopIndex, inLoop));
        T base = start;
        // Each finished loop moves the base on by one full change. With start 0 and change 5, loop
        // index 2 runs from 10 to 15.
        if (loopType == LoopType::Incremental) base = base + change * float(loopIndex);
        if (setter) setter(base + change * e);
    }
};

// Quaternions: along the shortest arc.
class QuaternionCore final : public TweenCore {
public:
    std::function<Quaternion()> getter;
    std::function<void(Quaternion)> setter;
    // Components are in the order w, x, y, z, so this is the identity, meaning no turn.
    Quaternion endInput{1, 0, 0, 0};
    Quaternion start{1, 0, 0, 0};
    Quaternion end{1, 0, 0, 0};

protected:
    void Startup() override {
        start = getter ? getter() : Quaternion{1, 0, 0, 0};
        // A relative turn is multiplied on the right, so it applies about the axes of the starting
        // rotation.
        end = relative ? start * endInput : endInput;
    }
    void ApplyLoop(int loopIndex, double inLoop) override {
        if (setter) setter(SlerpUnclamped(start, end, Evaluate(LoopProgress(loopIndex, inLoop))));
    }
};

// Rotations through Euler angles (degrees), as rotation shortcuts do.
class EulerCore final : public TweenCore {
public:
    std::function<Quaternion()> getter;
    std::function<void(Quaternion)> setter;
    Vector3 endInput{0};
    RotateMode mode = RotateMode::Fast;
    Quaternion startRotation{1, 0, 0, 0};
    Vector3 start{0};
    Vector3 change{0};

protected:
    void Startup() override {
        startRotation = getter ? getter() : Quaternion{1, 0, 0, 0};
        // The axis modes animate only the added angles, from zero to the input. The starting
        // rotation is kept aside and combined with them in ApplyLoop.
        if (mode == RotateMode::WorldAxisAdd || mode == RotateMode::LocalAxisAdd) {
            start = Vector3(0);
            change = endInput;
            return;
        }
        Vector3 e = ToEulerDegrees(startRotation);
        start = Vector3(Wrap360(e.x), Wrap360(e.y), Wrap360(e.z));
        if (relative || mode == RotateMode::FastBeyond360) {
            // The change is not shortened here, so full turns survive: from 350 to an absolute 10
            // goes back by 340, and a relative 720 spins twice.
            change = relative ? endInput : endInput - start;
            return;
        }
        Vector3 end(Wrap360(endInput.x), Wrap360(endInput.y), Wrap360(endInput.z));
        change = end - start;
        // Both ends lie between 0 and 360, so one correction per axis is enough to bring the
        // change within half a turn. From 350 to 10 the difference of -340 becomes 20.
        for (int i = 0; i < 3; ++i) {
            if (change[i] > 180) change[i] -= 360;
            else if (change[i] < -180) change[i] += 360;
        }
    }
    void ApplyLoop(int loopIndex, double inLoop) override {
        const float p = Evaluate(LoopProgress(loopIndex, inLoop));
        Vector3 angles = start + change * p;
        if (loopType == LoopType::Incremental) angles += change * float(loopIndex);
        if (!setter) return;
        // Multiplying on the left turns about the fixed outer axes, on the right about the
        // object's own starting axes. In the other modes the angles already include the start, so
        // they are the whole rotation.
        if (mode == RotateMode::WorldAxisAdd) setter(EulerDegrees(angles) * startRotation);
        else if (mode == RotateMode::LocalAxisAdd) setter(startRotation * EulerDegrees(angles));
        else setter(EulerDegrees(angles));
    }
};

// Blendable: keeps its own virtual value and applies only its step's change.
template <class T>
class BlendCore final : public TweenCore {
public:
    std::function<T()> getter;
    std::function<void(T)> setter;
    T by{};
    // Cleared at startup and moved forward on every step; it is what lets ApplyLoop find the part
    // not yet written.
    T applied{};  // how much of `by` has been applied so far

protected:
    void Startup() override { applied = T{}; }
    void ApplyLoop(int loopIndex, double inLoop) override {
        const float e = Evaluate(LoopProgress(loopIndex, inLoop));
        T now = by * e;
        if (loopType == LoopType::Incremental) now = now + by * float(loopIndex);
        // Only the difference since the last step is added to the current value, so several blends
        // and outside writes add up. With by at 10, progress going from 0.2 to 0.5 adds 3. When
        // progress runs backwards the difference is negative and takes the value back.
        const T delta = now - applied;
        applied = now;
        if (getter && setter) setter(getter() + delta);
    }
};

// Blendable rotation: Euler angles of a virtual rotation, differences pre-multiplied.
class BlendRotateCore final : public TweenCore {
public:
    std::function<Quaternion()> getter;
    std::function<void(Quaternion)> setter;
    Vector3 by{0};
    Vector3 start{0};
    // The rotation this tween would have if nothing else turned the object. It serves as the
    // reference for the next difference and is never written to the object.
    Quaternion virtualRotation{1, 0, 0, 0};

protected:
    void Startup() override {
        virtualRotation = getter ? getter() : Quaternion{1, 0, 0, 0};
        start = ToEulerDegrees(virtualRotation);
    }
    void ApplyLoop(int loopIndex, double inLoop) override {
        const float e = Evaluate(LoopProgress(loopIndex, inLoop));
        Vector3 angles = start + by * e;
        if (loopType == LoopType::Incremental) angles += by * float(loopIndex);
        const Quaternion next = EulerDegrees(angles);
        // The turn from the last virtual rotation to the new one. Applied on the left of the real
        // current rotation, it keeps what other code has done to the object in the meantime.
        const Quaternion diff = next * glm::inverse(virtualRotation);
        virtualRotation = next;
        if (getter && setter) setter(glm::normalize(diff * getter()));
    }
};

// The punch: offsets along a path of decaying swings, each segment eased.
class PunchCore final : public TweenCore {
public:
    std::function<Vector3()> getter;
    std::function<void(Vector3)> setter;
    // When set, this is used in place of the setter and receives the previous and the new offset.
    std::function<void(const Vector3&, const Vector3&)> step;  // blendable form
    // Where each segment ends; segment i runs from point i - 1, or from zero for the first, to
    // point i. Has the same length as durations.
    std::vector<Vector3> points;
    std::vector<float> durations;
    Vector3 base{0};
    Vector3 lastOffset{0};

    // Lays out the swings. With length 2, 1 second, vibrato 4 and elasticity 1 there are 4
    // segments and the strength falls by 0.5 each time: the points lie at +2, -1.5, +1 and 0 along
    // the direction.
    void Build(Vector3 direction, float seconds, int vibrato, float elasticity) {
        elasticity = std::clamp(elasticity, 0.0f, 1.0f);
        float strength = glm::length(direction);
        int segments = static_cast<int>(float(vibrato) * seconds);
        // At least two segments are needed: one to swing out and one to come back.
        if (segments < 2) segments = 2;
        const float decay = strength / float(segments);
        durations.assign(size_t(segments), 0);
        float sum = 0;
        for (int i = 0; i < segments; ++i) {
            // Later segments get longer, so the swings slow down as they fade. For 4 segments in 1
            // second the raw lengths are 0.25, 0.5, 0.75 and 1, which add up to 2.5.
            durations[size_t(i)] = seconds * (float(i + 1) / float(segments));
            sum += durations[size_t(i)];
        }
        // Scales the lengths so that they fill the requested time: a factor of 0.4 turns them into
        // 0.1, 0.2, 0.3 and 0.4. The test avoids dividing by zero when the time is zero.
        const float scale = sum > 0 ? seconds / sum : 0;
        for (float& d : durations) d *= scale;
        points.assign(size_t(segments), Vector3(0));
        // Leaves out the last point, which stays zero so that the path leads back to the start.
        // Odd points swing to the opposite side, and elasticity scales just those: at 0 the path
        // never crosses over.
        for (int i = 0; i < segments - 1; ++i) {
            if (i == 0) points[size_t(i)] = direction;
            else if (i % 2 != 0) points[size_t(i)] = -ClampMagnitude(direction, strength * elasticity);
            else points[size_t(i)] = ClampMagnitude(direction, strength);
            strength -= decay;
        }
        duration = seconds;
    }

protected:
    static Vector3 ClampMagnitude(const Vector3& v, float max) {
        const float len = glm::length(v);
        // Also returns a zero vector unchanged, which avoids a division by zero below.
        if (len <= max || len <= 0) return v;
        return v * (max / len);
    }
    void Startup() override {
        base = getter ? getter() : Vector3(0);
        lastOffset = Vector3(0);
    }
    void ApplyLoop(int loopIndex, double inLoop) override {
        double t = inLoop;
        // Odd yoyo loops play the path backwards by mirroring the time. This is done on the time,
        // not on an eased progress, because each segment is eased on its own.
        if (loopType == LoopType::Yoyo && (loopIndex & 1)) t = double(duration) - inLoop;
        Vector3 offset(0);
        if (!points.empty()) {
            double begin = 0;
            size_t i = 0;
            while (i + 1 < durations.size() && begin + durations[i] < t) begin += durations[i++];
            // The loop above stops at the segment that holds t, or at the last one. With lengths
            // 0.1, 0.2, 0.3 and 0.4 and t at 0.2 it stops at index 1, which began at 0.1, so p is
            // 0.5 between the first two points.
            const Vector3 a = i == 0 ? Vector3(0) : points[i - 1];
            const Vector3 b = points[i];
            const float segment = durations[i];
            const float p = segment > 0 ? static_cast<float>(std::clamp((t - begin) / segment, 0.0, 1.0)) : 1.0f;
            offset = a + (b - a) * Evaluate(p);
        }
        if (step) {
            // The receiver applies the difference between the two offsets, so lastOffset must be
            // updated after the call and not before.
            step(lastOffset, offset);
            lastOffset = offset;
        } else if (setter) {
            setter(base + offset);
        }
    }
};

// ---- making tweens ------------------------------------------------------------------------

template <class C>
std::shared_ptr<C> Register(std::shared_ptr<C> core, float seconds) {
    // A negative time becomes zero. This overwrites any duration set before, so sequences, whose
    // length comes from their elements, are added to TweenSystem directly.
    core->duration = std::max(0.0f, seconds);
    TweenSystem::Get().Add(core);
    return core;
}

template <class T>
std::shared_ptr<TweenCore> MakeValue(std::function<T()> getter, std::function<void(T)> setter, T end, float seconds) {
    auto c = std::make_shared<ValueCore<T>>();
    c->getter = std::move(getter);
    c->setter = std::move(setter);
    c->endInput = end;
    return Register(std::move(c), seconds);
}

template <class T>
std::shared_ptr<TweenCore> MakeBlend(std::function<T()> getter, std::function<void(T)> setter, T by, float seconds) {
    auto c = std::make_shared<BlendCore<T>>();
    c->getter = std::move(getter);
    c->setter = std::move(setter);
    c->by = by;
    c->relative = true;
    return Register(std::move(c), seconds);
}

}  // namespace

// ---- TweenHandle ---------------------------------------------------------------------------------

bool TweenHandle::IsActive() const noexcept { return _core && !_core->killed; }
bool TweenHandle::IsPlaying() const noexcept { return _core && !_core->killed && _core->playing; }
bool TweenHandle::IsComplete() const noexcept { return _core && _core->complete; }
bool TweenHandle::IsNested() const noexcept { return _core && _core->nested; }

// Time into the current loop, or over all loops on request. With a duration of 2, a position of 5
// and 2 completed loops, the time in the loop is 1.
float TweenHandle::Elapsed(bool includeLoops) const noexcept {
    if (!_core) return 0;
    if (includeLoops || _core->duration <= 0) return static_cast<float>(_core->position);
    return static_cast<float>(_core->position - double(_core->completedLoops) * _core->duration);
}

float TweenHandle::Duration(bool includeLoops) const noexcept {
    if (!_core) return 0;
    if (!includeLoops) return _core->duration;
    return static_cast<float>(_core->FullDuration());
}

int TweenHandle::CompletedLoops() const noexcept { return _core ? _core->completedLoops : 0; }

void TweenHandle::Kill(bool complete) {
    // The local copy keeps the core alive until the call returns, even if code run by it resets
    // this handle. Complete and Goto do the same.
    if (auto keep = _core) keep->Kill(complete);
}
void TweenHandle::Complete() {
    if (auto keep = _core) keep->Complete();
}
void TweenHandle::Pause() {
    // A nested tween ignores this, and Play and Goto ignore it as well.
    if (_core && !_core->nested) _core->playing = false;
}
void TweenHandle::Play() {
    if (_core && !_core->nested && !_core->killed) _core->playing = true;
}
void TweenHandle::Goto(float seconds, bool andPlay) {
    auto keep = _core;
    if (!keep || keep->killed || keep->nested) return;
    keep->GotoPosition(std::max(0.0f, seconds), true);
    // Checked again because the jump itself may have killed the tween. The play state is set last,
    // so andPlay decides it whatever the jump did.
    if (!keep->killed) keep->playing = andPlay;
}

void TweenHandle::DoSetEase(Ease ease, float overshootOrAmplitude, float period) {
    if (!_core) return;
    _core->ease = ease;
    _core->overshoot = overshootOrAmplitude;
    _core->period = period;
    // A leftover custom curve is dropped, so the named ease takes over from an earlier SetEase
    // with a function.
    _core->customEase = nullptr;
}
void TweenHandle::DoSetCustomEase(std::function<float(float)> curve) {
    if (_core) _core->customEase = std::move(curve);
}
void TweenHandle::DoSetDelay(float seconds) {
    // Has no effect once the delay has passed.
    if (_core && !_core->delayDone) _core->delay = std::max(0.0f, seconds);
}
void TweenHandle::DoSetLoops(int loops, LoopType type) {
    if (!_core) return;
    // Any negative count is stored as -1 and zero becomes 1: -5 gives -1, 0 gives 1 and 3 stays 3.
    _core->loops = loops < 0 ? -1 : std::max(1, loops);
    _core->loopType = type;
}
void TweenHandle::DoSetUnscaledTime(bool unscaled) {
    if (_core) _core->unscaled = unscaled;
}
void TweenHandle::DoSetTimeScale(float scale) {
    if (_core) _core->timeScale = std::max(0.0f, scale);
}
void TweenHandle::DoSetTarget(const Object* target) {
    if (!_core) return;
    _core->target = target;
    // The life token is kept beside the pointer so that the target's end can be noticed without
    // touching the object. A null target clears both.
    _core->targetLife = target ? target->Life() : nullptr;
    // A target that is already dead ends the tween at once rather than on a later step.
    if (target && !target->IsAlive()) _core->Die();
}
void TweenHandle::DoSetOwner(const Object* owner) {
    if (!_core) return;
    // Keeps just the life token, separate from the target's, so an owner can be set without
    // replacing the target.
    _core->linkLife = owner ? owner->Life() : nullptr;
    if (owner && !owner->IsAlive()) _core->Die();
}
void TweenHandle::DoSetRelative(bool relative) {
    // Startup has by then turned the input into fixed ends, so a later change would come too late.
    // For value tweens From counts as startup, so relative has to be set before it.
    if (_core && !_core->startupDone) _core->relative = relative;
}
void TweenHandle::DoSetEndOnCompletion(bool autoKill) {
    if (_core) _core->autoKill = autoKill;
}
void TweenHandle::DoFrom() {
    // MakeFrom may call the getter and setter right away, so the target must be alive at this
    // moment.
    if (_core && !_core->killed && _core->TargetAlive()) _core->MakeFrom();
}
void TweenHandle::DoOnStart(TweenCallback cb) {
    // There is one slot per event: setting a callback replaces the earlier one, here and in the
    // setters below.
    if (_core) _core->onStart = std::move(cb);
}
void TweenHandle::DoOnUpdate(TweenCallback cb) {
    if (_core) _core->onUpdate = std::move(cb);
}
void TweenHandle::DoOnLoopEnd(TweenCallback cb) {
    if (_core) _core->onLoopEnd = std::move(cb);
}
void TweenHandle::DoOnComplete(TweenCallback cb) {
    if (_core) _core->onComplete = std::move(cb);
}
void TweenHandle::DoOnKill(TweenCallback cb) {
    if (_core) _core->onKill = std::move(cb);
}

// ---- Tween statics ---------------------------------------------------------------------------------

Tween Tween::To(std::function<float()> g, std::function<void(float)> s, float end, float seconds) {
    return Tween(MakeValue<float>(std::move(g), std::move(s), end, seconds));
}
Tween Tween::To(std::function<Vector2()> g, std::function<void(Vector2)> s, Vector2 end, float seconds) {
    return Tween(MakeValue<Vector2>(std::move(g), std::move(s), end, seconds));
}
Tween Tween::To(std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 end, float seconds) {
    return Tween(MakeValue<Vector3>(std::move(g), std::move(s), end, seconds));
}
Tween Tween::To(std::function<Vector4()> g, std::function<void(Vector4)> s, Vector4 end, float seconds) {
    return Tween(MakeValue<Vector4>(std::move(g), std::move(s), end, seconds));
}
// Has its own core because rotations follow an arc and cannot use the plain arithmetic of the
// value tweens.
Tween Tween::To(std::function<Quaternion()> g, std::function<void(Quaternion)> s, Quaternion end, float seconds) {
    auto c = std::make_shared<QuaternionCore>();
    c->getter = std::move(g);
    c->setter = std::move(s);
    c->endInput = end;
    return Tween(Register(std::move(c), seconds));
}

Tween Tween::RotateTo(std::function<Quaternion()> g, std::function<void(Quaternion)> s, Vector3 endEuler,
                      float seconds, RotateMode mode) {
    auto c = std::make_shared<EulerCore>();
    c->getter = std::move(g);
    c->setter = std::move(s);
    c->endInput = endEuler;
    c->mode = mode;
    return Tween(Register(std::move(c), seconds));
}

Tween Tween::BlendableBy(std::function<float()> g, std::function<void(float)> s, float by, float seconds) {
    return Tween(MakeBlend<float>(std::move(g), std::move(s), by, seconds));
}
Tween Tween::BlendableBy(std::function<Vector2()> g, std::function<void(Vector2)> s, Vector2 by, float seconds) {
    return Tween(MakeBlend<Vector2>(std::move(g), std::move(s), by, seconds));
}
Tween Tween::BlendableBy(std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 by, float seconds) {
    return Tween(MakeBlend<Vector3>(std::move(g), std::move(s), by, seconds));
}
Tween Tween::BlendableBy(std::function<Vector4()> g, std::function<void(Vector4)> s, Vector4 by, float seconds) {
    return Tween(MakeBlend<Vector4>(std::move(g), std::move(s), by, seconds));
}
Tween Tween::BlendableRotateBy(std::function<Quaternion()> g, std::function<void(Quaternion)> s, Vector3 by,
                               float seconds) {
    auto c = std::make_shared<BlendRotateCore>();
    c->getter = std::move(g);
    c->setter = std::move(s);
    c->by = by;
    c->relative = true;
    return Tween(Register(std::move(c), seconds));
}

Tween Tween::Punch(std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 direction, float seconds,
                   int vibrato, float elasticity) {
    auto c = std::make_shared<PunchCore>();
    c->getter = std::move(g);
    c->setter = std::move(s);
    // Build runs before Register clamps the time, so the negative case has to be handled here as
    // well.
    c->Build(direction, std::max(0.0f, seconds), vibrato, elasticity);
    return Tween(Register(std::move(c), seconds));
}

Tween Tween::PunchBy(std::function<void(const Vector3&, const Vector3&)> step, Vector3 direction, float seconds,
                     int vibrato, float elasticity) {
    auto c = std::make_shared<PunchCore>();
    // Neither getter nor setter is given, so the base stays zero and the offsets reach the caller
    // through step alone.
    c->step = std::move(step);
    c->Build(direction, std::max(0.0f, seconds), vibrato, elasticity);
    c->relative = true;
    return Tween(Register(std::move(c), seconds));
}

Tween Tween::Virtual(float from, float to, float seconds, std::function<void(float)> onValue) {
    // The getter returns a constant, so the start is the given number and no outside value is
    // read; onValue takes the setter's place.
    return Tween(MakeValue<float>([from] { return from; }, std::move(onValue), to, seconds));
}

Tween Tween::DelayedCall(float delay, TweenCallback callback, bool unscaled) {
    auto c = std::make_shared<SequenceCore>();
    // The call is an element of its own timeline, so the handle's own
    // callbacks (OnLoopEnd, OnComplete) stay free for the caller.
    c->AddCallback(std::max(0.0f, delay), std::move(callback));
    c->unscaled = unscaled;
    TweenSystem::Get().Add(c);
    return Tween(std::shared_ptr<TweenCore>(std::move(c)));
}

Sequence Tween::NewSequence() { return Sequence::Create(); }

int Tween::KillAll(const Object* target, bool complete) { return TweenSystem::Get().KillAll(target, complete); }
int Tween::KillAll(bool complete) { return TweenSystem::Get().KillAll(complete); }
int Tween::CountOf(const Object* target) { return TweenSystem::Get().CountOf(target); }
int Tween::ActiveCount() { return TweenSystem::Get().ActiveCount(); }

// ---- Sequence ---------------------------------------------------------------------------------------

Sequence Sequence::Create() {
    auto c = std::make_shared<SequenceCore>();
    TweenSystem::Get().Add(c);
    return Sequence(std::shared_ptr<TweenCore>(std::move(c)));
}

// Gives the core while the sequence can still be built and null once it has started, which turns
// the building methods into no-ops. The cast relies on the handle holding a SequenceCore, as
// Create makes.
SequenceCore* Sequence::seq() const noexcept {
    return _core && !_core->startupDone ? static_cast<SequenceCore*>(_core.get()) : nullptr;
}

namespace {
// A child must be a live tween that has not started and belongs to no other sequence, and a
// sequence cannot hold itself. A child that fails is skipped without notice, and the chain goes
// on.
bool Nestable(const TweenHandle& child, const TweenCore* parent) {
    const auto& c = child.core();
    return c && c.get() != parent && !c->nested && !c->killed && !c->startupDone;
}
}  // namespace

Sequence& Sequence::Append(const TweenHandle& tween) {
    // The current duration is the end of the timeline, so the child starts when everything placed
    // so far is over.
    if (auto* s = seq(); s && Nestable(tween, s)) s->Add(s->duration, tween.core());
    return *this;
}
Sequence& Sequence::Prepend(const TweenHandle& tween) {
    if (auto* s = seq(); s && Nestable(tween, s)) {
        // Room is made first, since shifting after the add would move the new child too. With a
        // child of length 1.5, elements at 0 and 2 move to 1.5 and 3.5.
        s->Shift(tween.core()->TimelineLength());
        s->Add(0, tween.core());
    }
    return *this;
}
Sequence& Sequence::Join(const TweenHandle& tween) {
    // Starts together with the element added before it, not at the end of the timeline.
    if (auto* s = seq(); s && Nestable(tween, s)) s->Add(s->lastStart(), tween.core());
    return *this;
}
Sequence& Sequence::Insert(float at, const TweenHandle& tween) {
    // Elements already at that time stay where they are, so the child may overlap them. Negative
    // times become zero.
    if (auto* s = seq(); s && Nestable(tween, s)) s->Add(std::max(0.0f, at), tween.core());
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    if (auto* s = seq()) s->AppendInterval(std::max(0.0f, seconds));
    return *this;
}
Sequence& Sequence::PrependInterval(float seconds) {
    if (auto* s = seq()) s->PrependInterval(std::max(0.0f, seconds));
    return *this;
}
Sequence& Sequence::AppendCallback(TweenCallback cb) {
    if (auto* s = seq()) s->AddCallback(s->duration, std::move(cb));
    return *this;
}
Sequence& Sequence::PrependCallback(TweenCallback cb) {
    // Placed at time zero without shifting anything, since a callback needs no room on the
    // timeline.
    if (auto* s = seq()) s->AddCallback(0, std::move(cb));
    return *this;
}
Sequence& Sequence::InsertCallback(float at, TweenCallback cb) {
    if (auto* s = seq()) s->AddCallback(std::max(0.0f, at), std::move(cb));
    return *this;
}
Sequence& Sequence::JoinCallback(TweenCallback cb) {
    if (auto* s = seq()) s->AddCallback(s->lastStart(), std::move(cb));
    return *this;
}

}  // namespace Engine
