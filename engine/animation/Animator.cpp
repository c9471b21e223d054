/*
 * Plays a controller's state machine on one object: game code sets parameters, these select
 * transitions, and passing time moves the current state's clip and fires its events. Enabling
 * loads the controller and registers with AnimationSystem, which then calls Advance once a frame.
 * Advance alternates between taking a transition and running the clip, splitting the frame at exit
 * times. States are entered through Enter, whose counter tells RunTo when an event handler has
 * moved the animator.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/animation/AnimationEvents.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/core/Fields.h"
#include "engine/core/World.h"

namespace Engine {

BK_REGISTER_TYPE(Animator, "Animator") {
    t.Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed, Range{0, 100}, "playback rate")
        .Field("keepStateOnDisable", &Animator::keepStateOnDisable);
}

namespace {
// currentStateName returns a reference, so the empty answer needs storage that outlives the call.
const std::string kNoState;

std::string Who(const Component& c) {
    return c.gameObject() ? "Animator on \"" + c.gameObject()->Path() + "\"" : std::string("Animator");
}
}  // namespace

// A clone shares the controller already loaded, so OnCreate has nothing to look up.
void Animator::OnCloned(const Component& source) { _controller = static_cast<const Animator&>(source)._controller; }

// ---- lifecycle --------------------------------------------------------------------

void Animator::OnCreate() {
    if (!_controller && !controller.empty()) _controller = AnimationSystem::Current().LoadController(controller);
}

void Animator::OnEnabled() {
    // Tried again here for a path that was set after OnCreate ran.
    if (!_controller && !controller.empty()) _controller = AnimationSystem::Current().LoadController(controller);
    // On the first enable _played is still false unless a state was entered earlier, so the
    // defaults are set up even with keepStateOnDisable.
    if (!keepStateOnDisable || !_played) ResetToDefaults();
    AnimationSystem::Current().Register(this);
}

void Animator::OnDisabled() {
    // _system is null when the animator was never registered or the system has already gone.
    if (_system) _system->Unregister(this);
}

void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
    _controller = std::move(c);
    ResetToDefaults();
}

// Rebuilds _values with one float per controller parameter, in the same order, so a parameter's
// index serves both lists. Without a controller the state stays -1, which Advance and the state
// queries check for.
void Animator::ResetToDefaults() {
    _values.clear();
    _state = -1;
    _time = _seconds = 0;
    _fireAtStart = false;
    if (!_controller) return;
    for (const auto& p : _controller->parameters) _values.push_back(p.defaultValue);
    Enter(_controller->defaultState, 0);
}

// ---- parameters ----------------------------------------------------------------------

int Animator::Parameter(std::string_view name, Access access) const {
    if (!_controller) return -1;  // the missing or broken controller is reported where it is loaded
    const int i = _controller->FindParameter(name);
    static constexpr const char* kKinds[] = {"float", "bool", "trigger"};
    // Access, AnimatorParameterType and kKinds must list their kinds in the same order for this
    // cast and the messages to be right.
    const auto want = static_cast<AnimatorParameterType>(static_cast<int>(access));
    // A name of the wrong kind counts as missing: setters then do nothing and getters return 0 or
    // false.
    if (i >= 0 && _controller->parameters[static_cast<size_t>(i)].type == want) return i;
    if (World::HasCurrent())
        AnimationSystem::Current().ReportOnce(
            "param:" + _controller->source + ":" + std::string(name) + ":" + kKinds[static_cast<int>(access)],
            Who(*this) + ": controller \"" + _controller->source + "\" has no " + kKinds[static_cast<int>(access)] +
                " parameter \"" + std::string(name) + "\"");
    return -1;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (int i = Parameter(name, Access::Float); i >= 0) _values[static_cast<size_t>(i)] = value;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (int i = Parameter(name, Access::Bool); i >= 0) _values[static_cast<size_t>(i)] = value ? 1.0f : 0.0f;
}
void Animator::SetTrigger(std::string_view name) {
    // Stays set across frames until a transition that tests it is taken, ResetTrigger is called or
    // the defaults are restored.
    if (int i = Parameter(name, Access::Trigger); i >= 0) _values[static_cast<size_t>(i)] = 1;
}
void Animator::ResetTrigger(std::string_view name) {
    if (int i = Parameter(name, Access::Trigger); i >= 0) _values[static_cast<size_t>(i)] = 0;
}
float Animator::GetFloat(std::string_view name) const {
    const int i = Parameter(name, Access::Float);
    return i >= 0 ? _values[static_cast<size_t>(i)] : 0.0f;
}
bool Animator::GetBool(std::string_view name) const {
    const int i = Parameter(name, Access::Bool);
    return i >= 0 && _values[static_cast<size_t>(i)] != 0;
}
bool Animator::GetTrigger(std::string_view name) const {
    const int i = Parameter(name, Access::Trigger);
    return i >= 0 && _values[static_cast<size_t>(i)] != 0;
}

// ---- state -------------------------------------------------------------------------------

bool Animator::IsInState(std::string_view stateName) const noexcept {
    return _controller && _state >= 0 && _controller->states[static_cast<size_t>(_state)].name == stateName;
}

const std::string& Animator::currentStateName() const noexcept {
    return _controller && _state >= 0 ? _controller->states[static_cast<size_t>(_state)].name : kNoState;
}

double Animator::timeInState() const noexcept { return _seconds; }

const AnimationClip* Animator::currentClip() const noexcept {
    if (!_controller || _state < 0) return nullptr;
    const int c = _controller->states[static_cast<size_t>(_state)].clip;
    return c >= 0 ? &_controller->clips[static_cast<size_t>(c)] : nullptr;
}

float Animator::clipPhase() const noexcept {
    const AnimationClip* clip = currentClip();
    if (clip && !clip->loop) return static_cast<float>(std::min(_time, 1.0));
    // _time counts whole passes of the clip, so 2.25 is a quarter into the third pass and gives
    // 0.25.
    return static_cast<float>(_time - std::floor(_time));
}

void Animator::Play(std::string_view stateName, float normalizedTime) {
    if (!_controller) return;
    const int s = _controller->FindState(stateName);
    if (s < 0) {
        if (World::HasCurrent())
            AnimationSystem::Current().ReportOnce("state:" + _controller->source + ":" + std::string(stateName),
                                                  Who(*this) + ": controller \"" + _controller->source +
                                                      "\" has no state \"" + std::string(stateName) + "\"");
        return;
    }
    // Playing the current state again restarts it. Negative start times become 0.
    Enter(s, std::max(0.0f, normalizedTime));
}

void Animator::Enter(int state, double normalizedTime) {
    _state = state;
    _time = normalizedTime;
    _seconds = 0;
    // Lets an event lying exactly on the entry time fire once, in the first RunTo.
    _fireAtStart = true;
    _played = true;
    ++_entries;
}

// ---- stepping ----------------------------------------------------------------------------

inline bool Animator::ConditionsHold(const AnimatorTransition& t) const noexcept {
    // All conditions must hold, and an empty list does. Bools and triggers are stored as 0 or 1,
    // so If and IfNot simply compare with zero.
    for (const AnimatorCondition& c : t.conditions) {
        const float v = _values[static_cast<size_t>(c.parameter)];
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If: ok = v != 0; break;
            case AnimatorConditionMode::IfNot: ok = v == 0; break;
            case AnimatorConditionMode::Greater: ok = v > c.threshold; break;
            case AnimatorConditionMode::Less: ok = v < c.threshold; break;
            case AnimatorConditionMode::Equals: ok = v == c.threshold; break;
            case AnimatorConditionMode::NotEqual: ok = v != c.threshold; break;
        }
        if (!ok) return false;
    }
    return true;
}

inline bool Animator::Eligible(const AnimatorTransition& t, bool anyState) const noexcept {
    if (anyState && !t.canTransitionToSelf && t.destination == _state) return false;
    // Since _time isn't wrapped, an exit time of 0.9 remains passed at 1.5 in a looping clip. The
    // small tolerance absorbs rounding.
    if (t.hasExitTime && _time < double(t.exitTime) - 1e-9) return false;
    return ConditionsHold(t);
}

// Transitions from any state come before the current state's own, and within a list the first
// eligible one wins, so their order in the controller is their priority.
inline bool Animator::TakeTransition() {
    const AnimatorTransition* taken = nullptr;
    for (const auto& t : _controller->anyStateTransitions)
        if (Eligible(t, true)) {
            taken = &t;
            break;
        }
    if (!taken)
        for (const auto& t : _controller->states[static_cast<size_t>(_state)].transitions)
            if (Eligible(t, false)) {
                taken = &t;
                break;
            }
    if (!taken) return false;
    // Only triggers this transition tested are cleared; others stay set for a later one.
    for (const AnimatorCondition& c : taken->conditions)
        if (_controller->parameters[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
            _values[static_cast<size_t>(c.parameter)] = 0;  // consumed
    Enter(taken->destination, 0);
    return true;
}

inline double Animator::EffectiveSpeed() const noexcept {
    const AnimatorState& st = _controller->states[static_cast<size_t>(_state)];
    // Negative values of speed and of the speed parameter count as 0, which makes Advance hold the
    // clip where it is.
    double s = std::max(0.0f, speed) * double(st.speed);
    if (st.speedParameter >= 0) s *= std::max(0.0f, _values[static_cast<size_t>(st.speedParameter)]);
    return s;
}

// Moves the clip to normalised time `to`, firing the events on the way. Returns false when a
// handler destroyed, disabled or moved the animator; the caller must then stop without touching
// its members.
inline bool Animator::RunTo(double to) {
    const AnimatorState& st = _controller->states[static_cast<size_t>(_state)];
    const double from = _time;
    // Events fire after `from` up to and including `to`, so one on the border between two steps
    // fires once. Just after entry, `from` itself is included.
    const bool inclusive = _fireAtStart;
    _fireAtStart = false;
    if (st.clip < 0) {
        _time = to;
        return true;
    }
    const AnimationClip& clip = _controller->clips[static_cast<size_t>(st.clip)];
    if (clip.events.empty()) {
        _time = to;
        return true;
    }
    const uint64_t entries = _entries;
    // Pass k of the clip fires its event e at normalised time k + e.time.
    const double kFirst = std::max(0.0, std::floor(from) - 1);
    const double kLast = clip.loop ? std::floor(to) : 0.0;
    for (double k = kFirst; k <= kLast; ++k) {
        for (const AnimationEvent& ev : clip.events) {
            const double at = k + double(ev.time);
            if (at < from || (at == from && !inclusive)) continue;
            // Leaving at the first event beyond `to` relies on the clip's events being in time
            // order.
            if (at > to) {
                _time = to;
                return true;
            }
            // The handler sees the clip at the event's own time. timeInState still gives the value
            // from before this stretch, as Advance adds to it afterwards.
            _time = at;
            // Holding the block keeps its alive flag readable after the animator is gone, so that
            // flag has to be tested before any member.
            const std::shared_ptr<LifeBlock> life = Life();  // the handler may destroy this animator
            if (AnimationEvents::Invoke(*gameObject(), ev.function) == 0 && World::HasCurrent())
                AnimationSystem::Current().ReportOnce(
                    "event:" + _controller->source + ":" + clip.name + ":" + ev.function,
                    Who(*this) + ": controller \"" + _controller->source + "\": clip \"" + clip.name + "\": event \"" +
                        ev.function + "\" names a method that no component of the object has (register it with "
                        "BK_ANIMATION_EVENT or AnimationEvents::Register)");
            // The handler may have stopped, destroyed or moved this animator.
            if (!life->alive || !isEnabledInScene() || _entries != entries) return false;
        }
    }
    _time = to;
    return true;
}

void Animator::Advance(float dt) {
    if (!_controller || _state < 0) return;
    // A step of zero, or a negative one, still gets its transition check below.
    double remaining = std::max(0.0, double(dt));
    bool mayTransition = true;
    for (int guard = 0; guard < 1'000'000; ++guard) {
        // At most one transition per instant: the next needs time to pass first.
        if (mayTransition && TakeTransition()) mayTransition = false;
        // Tested after the transition, so one whose exit time falls exactly at the frame's end is
        // taken in this frame.
        if (remaining <= 0) return;
        const double spd = EffectiveSpeed();
        if (spd <= 0) return;
        const double length = _controller->StateLength(_state);
        // Seconds become clip lengths: 0.1 s at speed 2 in a state 0.5 s long adds 0.4.
        const double target = _time + remaining * spd / length;
        // The nearest exit time ahead whose transition could be taken there.
        double checkpoint = std::numeric_limits<double>::infinity();
        // Looks only at exit times still ahead whose conditions hold now. Stopping there lets the
        // new state play the rest of the frame, instead of starting late.
        auto consider = [&](const AnimatorTransition& t, bool anyState) {
            if (t.hasExitTime && double(t.exitTime) > _time && (!anyState || t.canTransitionToSelf || t.destination != _state) &&
                ConditionsHold(t))
                checkpoint = std::min(checkpoint, double(t.exitTime));
        };
        for (const auto& t : _controller->anyStateTransitions) consider(t, true);
        for (const auto& t : _controller->states[static_cast<size_t>(_state)].transitions) consider(t, false);
        const bool stop = checkpoint <= target;
        const double to = stop ? checkpoint : target;
        // Converts the distance back to seconds: from 0.5 to an exit at 0.9, with length 0.5 and
        // speed 2, uses 0.1 s, and the remainder goes to the next round.
        const double used = stop ? (to - _time) * length / spd : remaining;
        // A handler moved or ended this animator, so the rest of the frame is dropped.
        if (!RunTo(to)) return;
        _seconds += used;
        remaining = stop ? std::max(0.0, remaining - used) : 0.0;
        mayTransition = true;
        if (!stop) return;  // parameters changed by event handlers count from the next step
    }
}

}  // namespace Engine
