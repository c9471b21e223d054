// Tweens: values that move from where they are to where they should be over
// time, with an easing curve, loops, delays and callbacks.
//
// A tween is made by one call and configured fluently; it starts playing in
// the next Tweens step of the frame (engine/core/Frame.h), so every setting
// made in the same frame applies before the first step:
//
//   Tween::To([&] { return group.alpha; }, [&](float a) { group.alpha = a; }, 0.0f, 3.0f)
//       .SetTarget(&group).SetEase(Ease::OutSine).OnComplete([this] { NextWave(); });
//
//   auto seq = Sequence::Create().AppendInterval(1).AppendCallback([&] { finger->SingleTap(); })
//                  .SetLoops(-1).SetUnscaledTime(true);
//
// Start values are taken when the tween starts (after its delay), not when it
// is made. A tween created during the Tweens step (from a callback) takes its
// first step in the next frame. Each step advances by the frame's game delta
// (`Time::frameDelta`) or, after `SetUnscaledTime(true)`, by the unscaled delta, so
// unscaled tweens play while the time scale is 0.
//
// Lifetime and ownership. The TweenSystem of the current world owns every
// playing tween; a `Tween` or `Sequence` value is a handle that may be kept,
// copied and used after the tween has ended (it then reads as inactive and
// every call on it is harmless). A tween whose target (`SetTarget`) or link
// (`SetOwner`) has been destroyed ends quietly: no further step, setter or
// callback runs, so it never touches freed memory. Tweens without a target
// must only capture what outlives them. The transform shortcuts
// (TransformTweens.h) set the transform's object as target.
//
// Ending. A tween ends when it completes (unless `SetEndOnCompletion(false)`), when
// killed, or when its target dies. `Kill()` stops it where it stands;
// `Kill(true)` first jumps it to its end and fires its completion. OnComplete
// runs once at the end, OnKill whenever it ends (after OnComplete), neither
// after a target's death. Any tween may be killed from inside any callback.
//
// Sequences own the tweens put into them: a nested tween plays only as part
// of its sequence (its own loops are kept, infinite loops count once, its
// delay shifts its place). Kill, pause and play act on the whole sequence,
// and the whole sequence ends quietly when the target or link of any tween
// in it is destroyed (its callbacks likely touch the same objects).
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

namespace Engine {

class TweenCore;
class SequenceCore;

enum class LoopType {
    Restart,      // each loop plays from the start again
    Yoyo,         // every other loop plays backwards
    Incremental,  // each loop continues from where the last one ended (adds the change again)
};

// How a rotation tween given as Euler angles turns.
enum class RotateMode {
    Fast,           // the shortest way on each axis (at most 180 degrees); the end value is absolute
    FastBeyond360,  // exactly the given angles, turning more than once if asked
    WorldAxisAdd,   // adds the given angles about the world axes (relative)
    LocalAxisAdd,   // adds the given angles about the object's own axes (relative)
};

using TweenCallback = std::function<void()>;

// What every tween and sequence handle can do; the fluent setters live in TweenBuilder.
class TweenHandle {
public:
    TweenHandle() = default;

    // Playing or paused, not yet ended (completed with auto-kill, killed, or target gone).
    [[nodiscard]] bool IsActive() const noexcept;
    [[nodiscard]] explicit operator bool() const noexcept { return IsActive(); }
    [[nodiscard]] bool IsPlaying() const noexcept;
    // Reached its end (stays true for a tween kept after completion with SetEndOnCompletion(false)).
    [[nodiscard]] bool IsComplete() const noexcept;
    // Seconds played, without the delay; with includeLoops the total over all loops.
    [[nodiscard]] float Elapsed(bool includeLoops = true) const noexcept;
    // One loop's duration, or with includeLoops all loops (-1 when infinite); no delay.
    [[nodiscard]] float Duration(bool includeLoops = true) const noexcept;
    [[nodiscard]] int CompletedLoops() const noexcept;
    // Part of a sequence (its own Kill, Pause and Play then do nothing).
    [[nodiscard]] bool IsNested() const noexcept;

    // Ends the tween. With complete, it first goes to its end value and fires
    // OnComplete (an infinite loop ends at the end of its current loop).
    void Kill(bool complete = false);
    // Jumps to the end and completes (killed afterwards when auto-kill is on).
    void Complete();
    void Pause();
    void Play();
    // Moves to `seconds` of the played time (loops included, no delay) and applies it.
    void Goto(float seconds, bool andPlay = false);

    // Same tween; handles compare by identity.
    friend bool operator==(const TweenHandle& a, const TweenHandle& b) noexcept { return a._core == b._core; }

    // For engine code building on tweens (sequences, systems).
    [[nodiscard]] const std::shared_ptr<TweenCore>& core() const noexcept { return _core; }

protected:
    explicit TweenHandle(std::shared_ptr<TweenCore> core) : _core(std::move(core)) {}

    void DoSetEase(Ease ease, float overshootOrAmplitude, float period);
    void DoSetCustomEase(std::function<float(float)> curve);
    void DoSetDelay(float seconds);
    void DoSetLoops(int loops, LoopType type);
    void DoSetUnscaledTime(bool unscaled);
    void DoSetTimeScale(float scale);
    void DoSetTarget(const Object* target);
    void DoSetOwner(const Object* owner);
    void DoSetRelative(bool relative);
    void DoSetEndOnCompletion(bool autoKill);
    void DoFrom();
    void DoOnStart(TweenCallback cb);
    void DoOnUpdate(TweenCallback cb);
    void DoOnLoopEnd(TweenCallback cb);
    void DoOnComplete(TweenCallback cb);
    void DoOnKill(TweenCallback cb);

    std::shared_ptr<TweenCore> _core;
};

// Fluent setters returning the handle's own type; all do nothing on an empty handle.
template <class Self>
class TweenBuilder : public TweenHandle {
public:
    using TweenHandle::TweenHandle;

    // Curve of each loop; Ease::Unset means Tween::defaultEase.
    Self& SetEase(Ease ease, float overshootOrAmplitude = kDefaultOvershoot, float period = 0) {
        DoSetEase(ease, overshootOrAmplitude, period);
        return self();
    }
    // A custom curve from linear progress [0, 1] to eased progress (0 → 0, 1 → 1 expected).
    Self& SetEase(std::function<float(float)> curve) {
        DoSetCustomEase(std::move(curve));
        return self();
    }
    // Seconds to wait before the start (once, not per loop), >= 0.
    Self& SetDelay(float seconds) {
        DoSetDelay(seconds);
        return self();
    }
    // Number of loops (1 = play once, -1 = forever) and how each repeats.
    Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
        DoSetLoops(loops, type);
        return self();
    }
    // true: advance by unscaled time, so the tween plays while Time::timeScale is 0.
    Self& SetUnscaledTime(bool unscaled = true) {
        DoSetUnscaledTime(unscaled);
        return self();
    }
    // Own speed multiplier, >= 0 (default 1).
    Self& SetTimeScale(float scale) {
        DoSetTimeScale(scale);
        return self();
    }
    // The object the tween animates: Tween::KillAll(target) finds it, and the
    // tween ends quietly once the target is destroyed.
    Self& SetTarget(const Object* target) {
        DoSetTarget(target);
        return self();
    }
    // An object the tween lives no longer than (besides its target).
    Self& SetOwner(const Object* owner) {
        DoSetOwner(owner);
        return self();
    }
    // The end value is an offset from the start value.
    Self& SetRelative(bool relative = true) {
        DoSetRelative(relative);
        return self();
    }
    // Whether the tween ends itself on completion (default true).
    Self& SetEndOnCompletion(bool autoKill) {
        DoSetEndOnCompletion(autoKill);
        return self();
    }
    // Plays from the given end value back to the current value: the value
    // jumps to the end value at once. Value tweens only.
    Self& From() {
        DoFrom();
        return self();
    }
    // First step after the delay.
    Self& OnStart(TweenCallback cb) {
        DoOnStart(std::move(cb));
        return self();
    }
    // After every step that changed the value.
    Self& OnUpdate(TweenCallback cb) {
        DoOnUpdate(std::move(cb));
        return self();
    }
    // At the end of each loop.
    Self& OnLoopEnd(TweenCallback cb) {
        DoOnLoopEnd(std::move(cb));
        return self();
    }
    // Once, when the last loop ends (also through Complete or Kill(true)).
    Self& OnComplete(TweenCallback cb) {
        DoOnComplete(std::move(cb));
        return self();
    }
    // Once, when the tween ends by completion or kill (not when its target died).
    Self& OnKill(TweenCallback cb) {
        DoOnKill(std::move(cb));
        return self();
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
};

class Sequence;

// A handle to one tween (a value tween or a sequence).
class Tween final : public TweenBuilder<Tween> {
public:
    Tween() = default;
    // Any handle, a sequence included.
    Tween(const TweenHandle& handle) : TweenBuilder<Tween>(handle.core()) {}  // NOLINT(implicit)

    // Curve used by tweens that set none (Ease::OutQuad at start-up).
    static Ease defaultEase;

    // ---- generic value tweens -------------------------------------------------
    // Animates what `getter` reads to `endValue` through `setter` over `duration`
    // seconds (>= 0; 0 applies the end value at the first step).
    static Tween To(std::function<float()> getter, std::function<void(float)> setter, float endValue, float duration);
    static Tween To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 endValue,
                    float duration);
    static Tween To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 endValue,
                    float duration);
    // Vector4 is also Color: channels move independently.
    static Tween To(std::function<Vector4()> getter, std::function<void(Vector4)> setter, Vector4 endValue,
                    float duration);
    // Spherical interpolation along the shortest arc.
    static Tween To(std::function<Quaternion()> getter, std::function<void(Quaternion)> setter, Quaternion endValue,
                    float duration);
    // A rotation given as Euler angles in degrees (Engine::EulerDegrees order), turning as `mode` says.
    static Tween RotateTo(std::function<Quaternion()> getter, std::function<void(Quaternion)> setter,
                          Vector3 endEulerDegrees, float duration, RotateMode mode = RotateMode::Fast);

    // ---- blendable tweens -------------------------------------------------------
    // Adds `byValue` to the value over `duration`, applying only its own change
    // each step (value += step delta), so several blendable tweens on one value
    // add up instead of overwriting each other, and other writes are kept.
    static Tween BlendableBy(std::function<float()> getter, std::function<void(float)> setter, float byValue,
                             float duration);
    static Tween BlendableBy(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 byValue,
                             float duration);
    static Tween BlendableBy(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 byValue,
                             float duration);
    static Tween BlendableBy(std::function<Vector4()> getter, std::function<void(Vector4)> setter, Vector4 byValue,
                             float duration);
    // Turns by `byEulerDegrees` over `duration`; each step pre-multiplies the
    // value by that step's turn (about the axes of the frame the rotation is
    // expressed in), so several such tweens and other writes add up.
    static Tween BlendableRotateBy(std::function<Quaternion()> getter, std::function<void(Quaternion)> setter,
                                   Vector3 byEulerDegrees, float duration);

    // ---- punches ------------------------------------------------------------------
    // Shakes the value away from where it is in `direction` and back, ending
    // exactly at the start value: `vibrato` oscillations per
    // second (int(vibrato × duration) segments, at least 2), each swing
    // weaker than the last, the backward swings scaled by `elasticity`
    // (0 = no backward swing, 1 = as far back as forward; clamped to [0, 1]).
    // Each segment is eased with the tween's ease.
    static Tween Punch(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 direction,
                       float duration, int vibrato = 10, float elasticity = 1);
    // The same offsets, blendable: each step calls `step(previousOffset, newOffset)`
    // and the caller applies the difference to whatever it animates.
    static Tween PunchBy(std::function<void(const Vector3& previousOffset, const Vector3& newOffset)> step,
                         Vector3 direction, float duration, int vibrato = 10, float elasticity = 1);

    // ---- virtual tweens ---------------------------------------------------------------
    // Calls `onValue` with a value going from `from` to `to` (nothing is read).
    static Tween Virtual(float from, float to, float duration, std::function<void(float)> onValue);
    // Calls `callback` once after `delay` seconds (scaled unless unscaled).
    static Tween DelayedCall(float delay, TweenCallback callback, bool unscaled = false);

    // ---- sequences ----------------------------------------------------------------------
    static Sequence NewSequence();

    // ---- control by target ----------------------------------------------------------------
    // Kills every playing tween whose target is `target` (not those nested in
    // sequences); returns how many. With complete, each first jumps to its end.
    static int KillAll(const Object* target, bool complete = false);
    // Kills every tween of the current world.
    static int KillAll(bool complete = false);
    // Playing or paused tweens whose target is `target`.
    [[nodiscard]] static int CountOf(const Object* target);
    [[nodiscard]] static bool IsTweening(const Object* target) { return CountOf(target) > 0; }
    // Live top-level tweens and sequences of the current world.
    [[nodiscard]] static int ActiveCount();

private:
    friend class Sequence;
    friend class TweenHandle;
    explicit Tween(std::shared_ptr<TweenCore> core) : TweenBuilder<Tween>(std::move(core)) {}
};

// A timeline of tweens, intervals and callbacks, itself a tween.
//
// Append puts an element after the current end; Join starts it together with
// the previously added element; Insert at a given time; Prepend before
// everything (shifting the rest). Elements must be added before the sequence
// starts (in the frame it is made); a tween added to a sequence leaves the
// system's own list and plays only as part of it. Callbacks fire when the
// play head reaches them (forwards, and backwards in a yoyo loop). A
// sequence's own time runs linearly (SetEase on it has no effect); its
// tweens keep their eases. Each loop of a restarting sequence rewinds its
// tweens to their start values (taken once, when each first played).
class Sequence final : public TweenBuilder<Sequence> {
public:
    Sequence() = default;
    [[nodiscard]] static Sequence Create();

    Sequence& Append(const TweenHandle& tween);
    Sequence& Prepend(const TweenHandle& tween);
    Sequence& Join(const TweenHandle& tween);
    Sequence& Insert(float atSeconds, const TweenHandle& tween);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(TweenCallback callback);
    Sequence& PrependCallback(TweenCallback callback);
    Sequence& InsertCallback(float atSeconds, TweenCallback callback);
    Sequence& JoinCallback(TweenCallback callback);

private:
    friend class Tween;
    explicit Sequence(std::shared_ptr<TweenCore> core) : TweenBuilder<Sequence>(std::move(core)) {}
    [[nodiscard]] SequenceCore* seq() const noexcept;
};

}  // namespace Engine
