// Internal: the state behind a Tween handle. Engine code outside engine/tween
// uses Tween.h; this header is for the tween area and its tests.
//
// Time model. `position` is the played time in seconds without the delay,
// loops included, in [0, loops × duration]. GotoPosition moves it and applies
// what lies at the new place; subclasses say how to apply (a value, a punch,
// a timeline). Everything that can run user code (setters, callbacks) is
// followed by a check of `killed`, so a callback may kill anything.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/Tween.h"

namespace Engine {

class TweenCore {
public:
    virtual ~TweenCore() = default;

    // ---- settings ---------------------------------------------------------------
    float duration = 0;  // seconds of one loop, >= 0
    float delay = 0;     // seconds before the start, >= 0
    int loops = 1;       // >= 1, or -1 forever
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::Unset;
    float overshoot = kDefaultOvershoot;
    float period = 0;
    std::function<float(float)> customEase;
    bool unscaled = false;
    float timeScale = 1;
    bool relative = false;
    bool autoKill = true;
    const Object* target = nullptr;
    std::shared_ptr<LifeBlock> targetLife;
    std::shared_ptr<LifeBlock> linkLife;
    TweenCallback onStart, onUpdate, onLoopEnd, onComplete, onKill;

    // ---- state --------------------------------------------------------------------
    bool killed = false;       // ended: completed with auto-kill, killed, or target gone
    bool playing = true;
    bool delayDone = false;
    bool startupDone = false;  // start values taken
    bool started = false;      // OnStart fired
    bool complete = false;
    bool nested = false;       // owned by a sequence
    double delayElapsed = 0;
    double position = 0;
    int completedLoops = 0;

    // Lives of the targets and links of nested tweens (sequences): any one gone ends the whole.
    std::vector<std::shared_ptr<LifeBlock>> nestedLives;

    [[nodiscard]] bool TargetAlive() const noexcept {
        if ((targetLife && !targetLife->alive) || (linkLife && !linkLife->alive)) return false;
        for (const auto& l : nestedLives)
            if (!l->alive) return false;
        return true;
    }
    // Loops as they count here: infinite loops inside a sequence count once.
    [[nodiscard]] int EffectiveLoops() const noexcept { return (loops < 0 && nested) ? 1 : loops; }
    // Played time of all loops; < 0 when infinite.
    [[nodiscard]] double FullDuration() const noexcept;
    // Length on a parent's timeline: delay + all loops (infinite counts once).
    [[nodiscard]] double TimelineLength() const noexcept;
    // Eased progress of linear progress t in [0, 1].
    [[nodiscard]] float Evaluate(float t) const;

    // Advances by `dt` seconds of this tween's clock (delay first).
    void Step(double dt);
    // Moves to played time `to` and applies it; fires callbacks when asked.
    void GotoPosition(double to, bool callbacks);
    // For a parent timeline: `local` counts from the start of the delay.
    void GotoLocal(double local, bool callbacks);
    void Kill(bool complete);
    void Complete();
    // Ends without running anything (target or link destroyed, parent ended).
    virtual void Die() noexcept;

    // Updates duration-dependent state after a setting changed (sequences).
    virtual void OnAdded() {}
    // Value tweens: apply From() semantics.
    virtual void MakeFrom() {}

protected:
    // Takes the start values (once, at the first step after the delay).
    virtual void Startup() {}
    // Applies the place `to` (played time); `from` is where it was.
    virtual void Move(double from, double to, bool callbacks);
    // Applies the point `inLoop` seconds into loop `loopIndex` (value tweens).
    virtual void ApplyLoop(int loopIndex, double inLoop) { (void)loopIndex, (void)inLoop; }
    // Progress for a place in a loop, with the yoyo's backward loops mirrored.
    [[nodiscard]] float LoopProgress(int loopIndex, double inLoop) const;
    // Loop index and time in loop for played time `to` (clamped to the end).
    void Locate(double to, int& loopIndex, double& inLoop) const;
};

// A timeline of child tweens, intervals and callbacks.
class SequenceCore final : public TweenCore {
public:
    struct Element {
        double at = 0;  // start on this sequence's timeline
        std::shared_ptr<TweenCore> tween;  // null for a callback
        TweenCallback callback;
        double lastLocal = -1;  // child's local place last applied; < 0 untouched
    };

    void Add(double at, std::shared_ptr<TweenCore> tween);
    void AddCallback(double at, TweenCallback cb);
    void Shift(double seconds);  // moves every element later (prepend)
    void ExtendTo(double end);   // lengthens the timeline (a delayed call)
    // Intervals: a pause after the end or before everything; a Join that
    // follows starts with the pause, as with any other added element.
    void AppendInterval(double seconds);
    void PrependInterval(double seconds);
    [[nodiscard]] double lastStart() const noexcept { return _lastStart; }
    void Die() noexcept override;

protected:
    void Startup() override;
    void Move(double from, double to, bool callbacks) override;

private:
    void Sort();
    void CollectLives(std::vector<std::shared_ptr<LifeBlock>>& out) const;
    // Plays the sequence's own timeline between two local times of one loop pass.
    void ApplyRange(double from, double to, bool inclusiveStart, bool callbacks);
    void Rewind();
    [[nodiscard]] double LocalOf(int loopIndex, double inLoop) const;

    std::vector<Element> _elements;
    double _lastStart = 0;
    int _loopIndex = 0;
    double _inLoop = 0;
    bool _atLoopStart = true;  // callbacks at the loop's first instant are still due
};

}  // namespace Engine
