/*
 * Moves a tween's play head and turns each position into a value, firing callbacks in a fixed
 * order. A step uses up the delay first, then GotoPosition starts the tween if needed, calls Move
 * to apply the value, and settles loop ends, completion and kill. A sequence replaces Move with a
 * walk over its time-sorted elements, which sends each nested tween back through GotoPosition at
 * its own local time. The killed flag is tested again after calls that can run user code, since a
 * callback may end the tween in mid-step.
 */
#include "engine/tween/TweenCore.h"

#include <algorithm>
#include <cmath>

namespace Engine {

// ---- TweenCore ------------------------------------------------------------------------

double TweenCore::FullDuration() const noexcept {
    const int n = EffectiveLoops();
    if (n < 0) return -1;
    return double(duration) * n;
}

double TweenCore::TimelineLength() const noexcept {
    const int n = loops < 0 ? 1 : loops;
    return double(delay) + double(duration) * n;
}

float TweenCore::Evaluate(float t) const {
    if (customEase) return customEase(std::clamp(t, 0.0f, 1.0f));
    return EaseValue(ease == Ease::Unset ? Tween::defaultEase : ease, t, overshoot, period);
}

void TweenCore::Locate(double to, int& loopIndex, double& inLoop) const {
    const int n = EffectiveLoops();
    if (duration <= 0) {
        loopIndex = n < 0 ? 0 : n - 1;
        inLoop = 0;
        return;
    }
    const double full = FullDuration();
    // The exact end belongs to the last loop, not to one after it. With duration 2 and 3 loops, 6
    // gives loop 2 at 2, while the inner boundary 4 gives loop 2 at 0.
    if (n >= 0 && to >= full) {
        loopIndex = n - 1;
        inLoop = duration;
        return;
    }
    loopIndex = static_cast<int>(std::floor(to / duration));
    inLoop = to - double(loopIndex) * duration;
    if (inLoop < 0) inLoop = 0;
}

float TweenCore::LoopProgress(int loopIndex, double inLoop) const {
    // With no duration there is nothing to divide by, so this returns where the loop would end: a
    // yoyo of 2 loops finishes on loop 1, back at progress 0.
    if (duration <= 0) return (loopType == LoopType::Yoyo && (loopIndex & 1)) ? 0.0f : 1.0f;
    double t = inLoop / duration;
    if (loopType == LoopType::Yoyo && (loopIndex & 1)) t = 1 - t;
    return static_cast<float>(t);
}

void TweenCore::Move(double, double to, bool) {
    int loopIndex;
    double inLoop;
    Locate(to, loopIndex, inLoop);
    ApplyLoop(loopIndex, inLoop);
}

void TweenCore::Step(double dt) {
    if (killed || !playing) return;
    if (!delayDone) {
        delayElapsed += dt;
        if (delayElapsed < delay) return;
        // Time left over after the delay is played in the same step. With delay 0.5, 0.4 already
        // waited and dt 0.2, the tween starts 0.1 in.
        dt = delayElapsed - delay;
        delayDone = true;
    }
    GotoPosition(position + dt, true);
}

void TweenCore::GotoPosition(double to, bool callbacks) {
    if (killed) return;
    if (!TargetAlive()) {
        Die();
        return;
    }
    // A direct jump also cancels whatever delay is left.
    delayDone = true;
    if (!startupDone) {
        startupDone = true;
        Startup();
        if (killed || !TargetAlive()) return Die();
    }
    if (!started) {
        // Set even on a silent move, so a tween first reached without callbacks does not fire
        // onStart later.
        started = true;
        if (callbacks && onStart) {
            onStart();
            if (killed) return;
            if (!TargetAlive()) return Die();
        }
    }
    const int n = EffectiveLoops();
    const double full = FullDuration();
    if (to < 0) to = 0;
    bool reachedEnd = false;
    if (n >= 0 && (duration <= 0 || to >= full)) {
        to = std::max(0.0, full);
        reachedEnd = true;
    }
    const double from = position;
    Move(from, to, callbacks);
    if (killed) return;
    if (!TargetAlive()) return Die();
    position = to;

    int nowCompleted;
    if (reachedEnd) nowCompleted = n;
    else if (duration <= 0) nowCompleted = 0;
    else nowCompleted = static_cast<int>(std::floor(to / duration));
    const int before = completedLoops;
    completedLoops = nowCompleted;
    // Moving back off the end clears the flag, so completion can fire again on the next arrival,
    // as happens to nested tweens when their sequence loops.
    if (!reachedEnd) complete = false;
    if (!callbacks) {
        if (reachedEnd) complete = true;
        return;
    }
    if (onUpdate) {
        onUpdate();
        if (killed) return;
    }
    // A long step fires once per loop crossed: with duration 1, going from 0.9 to 3.2 fires three
    // times. Moving backwards only lowers the count.
    for (int i = before; i < nowCompleted && onLoopEnd; ++i) {
        onLoopEnd();
        if (killed) return;
    }
    if (reachedEnd && !complete) {
        complete = true;
        if (onComplete) {
            onComplete();
            if (killed) return;
        }
        if (autoKill && !nested) Kill(false);
    }
}

void TweenCore::GotoLocal(double local, bool callbacks) {
    // Local time includes the delay: with delay 1, local 0.4 lies before the start. A tween that
    // has not started is left untouched there, while one that has goes back to its start value.
    const double played = local - delay;
    if (played < 0) {
        if (!startupDone) return;
        GotoPosition(0, callbacks);
        return;
    }
    GotoPosition(played, callbacks);
}

void TweenCore::Complete() {
    if (killed || nested) return;
    if (loops < 0) {
        // Forever: the loop it is in becomes the last one, so it ends on that
        // loop's end value (not on the next loop's start) and completes as usual.
        const int current = duration > 0 ? static_cast<int>(std::floor(position / duration)) : 0;
        loops = current + 1;
    }
    // FullDuration is finite by now. With duration 2 and position 5, an endless tween gets 3 loops
    // and jumps to 6.
    GotoPosition(FullDuration(), true);
}

void TweenCore::Kill(bool completeFirst) {
    if (killed || nested) return;
    if (completeFirst && !complete) {
        const bool keep = autoKill;
        autoKill = false;  // kill below, once, with OnKill
        Complete();
        autoKill = keep;
        // onComplete may have killed the tween itself, or its target may have died; in both cases
        // the ending is already done and must not run twice.
        if (killed) return;
    }
    Die();  // marks it (and a sequence's nested tweens) ended
    if (onKill) {
        // Moved out before the call, so the callback stays alive while it runs and cannot fire a
        // second time.
        TweenCallback cb = std::move(onKill);
        onKill = nullptr;
        cb();
    }
}

void TweenCore::Die() noexcept {
    killed = true;
    playing = false;
}

// ---- SequenceCore ------------------------------------------------------------------------

void SequenceCore::Sort() {
    // A stable sort keeps elements with equal times in the order they were added, which is also
    // the order they play in going forwards.
    std::stable_sort(_elements.begin(), _elements.end(), [](const Element& a, const Element& b) { return a.at < b.at; });
}

void SequenceCore::Add(double at, std::shared_ptr<TweenCore> tween) {
    tween->nested = true;
    const double end = at + tween->TimelineLength();
    // A lastLocal of -1 marks a tween the play head has not reached yet, so backward moves and
    // rewinds skip it.
    _elements.push_back(Element{at, std::move(tween), nullptr, -1});
    _lastStart = at;
    duration = static_cast<float>(std::max<double>(duration, end));
    Sort();
}

void SequenceCore::AddCallback(double at, TweenCallback cb) {
    _elements.push_back(Element{at, nullptr, std::move(cb), -1});
    _lastStart = at;
    duration = static_cast<float>(std::max<double>(duration, at));
    Sort();
}

void SequenceCore::Shift(double seconds) {
    for (auto& e : _elements) e.at += seconds;
    duration = static_cast<float>(duration + seconds);
}

void SequenceCore::ExtendTo(double end) { duration = static_cast<float>(std::max<double>(duration, end)); }

void SequenceCore::AppendInterval(double seconds) {
    // Taken before the duration grows, so it holds the interval's start: adding 1 second to a 3
    // second sequence leaves _lastStart at 3 and the duration at 4.
    _lastStart = duration;
    ExtendTo(double(duration) + seconds);
}

void SequenceCore::PrependInterval(double seconds) {
    Shift(seconds);
    _lastStart = 0;
}

void SequenceCore::CollectLives(std::vector<std::shared_ptr<LifeBlock>>& out) const {
    for (const auto& e : _elements) {
        if (!e.tween) continue;
        if (e.tween->targetLife) out.push_back(e.tween->targetLife);
        if (e.tween->linkLife) out.push_back(e.tween->linkLife);
        if (auto* child = dynamic_cast<const SequenceCore*>(e.tween.get())) child->CollectLives(out);
    }
}

void SequenceCore::Startup() {
    // Gathered once, at the start, through nested sequences too; elements added later are not in
    // this list.
    nestedLives.clear();
    CollectLives(nestedLives);
}

void SequenceCore::Die() noexcept {
    TweenCore::Die();
    for (auto& e : _elements)
        if (e.tween) e.tween->Die();
}

double SequenceCore::LocalOf(int loopIndex, double inLoop) const {
    // Odd yoyo passes are mirrored: with duration 3, 1 second into loop 1 is timeline position 2.
    // ApplyRange then sees a falling range and plays backwards.
    if (loopType == LoopType::Yoyo && (loopIndex & 1)) return double(duration) - inLoop;
    return inLoop;
}

void SequenceCore::ApplyRange(double from, double to, bool inclusiveStart, bool callbacks) {
    if (to >= from) {
        for (size_t i = 0; i < _elements.size(); ++i) {
            Element& e = _elements[i];
            if (!e.tween) {
                if (!callbacks || !e.callback) continue;
                // The range excludes its start and includes its end, so a callback exactly where
                // one step stops fires there and not again in the next. inclusiveStart lets
                // callbacks at time 0 fire when a loop begins.
                if ((e.at > from && e.at <= to) || (inclusiveStart && e.at == from)) {
                    TweenCallback cb = e.callback;  // the callback may kill and free this sequence's list
                    cb();
                    if (killed) return;
                }
                continue;
            }
            if (to < e.at) continue;
            // Capping lands a passed tween exactly on its end, however long the step. Later steps
            // give the same local time and skip it, so it stops writing its value.
            const double local = std::min(to - e.at, e.tween->TimelineLength());
            if (local == e.lastLocal) continue;
            e.lastLocal = local;
            e.tween->GotoLocal(local, callbacks);
            if (killed) return;
        }
    } else {
        // Reverse order matters when tweens share a value: going back, the later one returns to
        // its start first, then the earlier one writes the value that should show.
        for (size_t k = _elements.size(); k-- > 0;) {
            Element& e = _elements[k];
            if (!e.tween) {
                if (!callbacks || !e.callback) continue;
                if (e.at >= to && e.at < from) {
                    TweenCallback cb = e.callback;
                    cb();
                    if (killed) return;
                }
                continue;
            }
            if (e.lastLocal < 0) continue;
            const double local = std::clamp(to - e.at, 0.0, e.tween->TimelineLength());
            if (local == e.lastLocal) continue;
            e.lastLocal = local;
            e.tween->GotoLocal(local, callbacks);
            if (killed) return;
        }
    }
}

// Silently returns the tweens already reached to their start, last to first, so the earliest tween
// on a shared value has the final say.
void SequenceCore::Rewind() {
    for (size_t k = _elements.size(); k-- > 0;) {
        Element& e = _elements[k];
        if (!e.tween || e.lastLocal < 0) continue;
        e.tween->GotoLocal(0, false);
        e.lastLocal = 0;
        if (killed) return;
    }
}

void SequenceCore::Move(double from, double to, bool callbacks) {
    (void)from;
    if (duration <= 0) {
        // Only instants: play them once.
        if (_atLoopStart) {
            _atLoopStart = false;
            ApplyRange(0, 0, true, callbacks);
        }
        return;
    }
    int targetLoop;
    double targetIn;
    Locate(to, targetLoop, targetIn);
    // _loopIndex and _inLoop remember where the last move stopped, which is why `from` is not
    // needed.
    if (targetLoop < _loopIndex) {
        // Backwards across loops (Goto): start over from the first loop without callbacks.
        Rewind();
        if (killed) return;
        _loopIndex = 0;
        _inLoop = 0;
        _atLoopStart = true;
        callbacks = false;
    }
    // Finishes each crossed loop before entering the next, so no callback is lost in a long step.
    // For a restarting sequence of duration 2, moving from 1.5 to 4.5 plays 1.5 to 2, then 0 to 2,
    // then 0 to 0.5.
    while (_loopIndex < targetLoop) {
        ApplyRange(LocalOf(_loopIndex, _inLoop), LocalOf(_loopIndex, duration), _atLoopStart, callbacks);
        if (killed) return;
        ++_loopIndex;
        _inLoop = 0;
        if (loopType != LoopType::Yoyo) {
            Rewind();
            if (killed) return;
            _atLoopStart = true;
        } else {
            _atLoopStart = false;  // the turning point's callbacks fired at the end of the last pass
        }
    }
    ApplyRange(LocalOf(_loopIndex, _inLoop), LocalOf(_loopIndex, targetIn), _atLoopStart, callbacks);
    if (killed) return;
    _inLoop = targetIn;
    if (callbacks) _atLoopStart = false;
    else if (_loopIndex == 0 && targetIn == 0) _atLoopStart = true;  // rewound: its first instant is due again
}

}  // namespace Engine
