// Animator: plays an animator controller on its object.
//
// The Animator holds the controller's parameters (floats, bools, triggers)
// and the current state, and advances once per frame in the Animate step
// (AnimationSystem). One step of dt game seconds, times `speed`, times the
// state's speed:
//   1. a transition whose conditions hold (any-state transitions first, then
//      the state's, each in authored order) is taken at once; the triggers
//      it tests are consumed; the new state starts at normalised time 0;
//   2. time runs on. A transition with an exit time is taken the moment the
//      state's normalised time reaches it (if its conditions hold then), and
//      the rest of the step runs on in the next state — so a long frame plays
//      what a series of short ones would. Condition changes made during the
//      step (by event handlers) count from the next step.
// At most one transition is taken at any one instant; a state must play for
// a while before the next is taken, so no controller can spin.
//
// Events: every clip event fires exactly once per pass of the clip over its
// time — on entering the state for time 0, at the crossing otherwise, and once
// for each pass when a single frame spans several loops of a looping clip.
// A non-looping clip plays one pass and holds its last pose; its normalised
// time keeps growing past 1. An event whose function no component of the
// object has is reported once per controller, clip and function, and play
// goes on.
//
// Enabling (re)starts the default state with default parameters, unless
// `keepStateOnDisable` is set and the animator played before.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/core/SceneObject.h"

namespace Engine {

class AnimationSystem;

class Animator final : public Behaviour<Animator> {
public:
    std::string controller;          // content path of the controller ("animation/warrior.json"); "" = none
    float speed = 1;                 // multiplier of all playback, >= 0
    bool keepStateOnDisable = false; // keep state and parameters across disable / enable

    Animator() = default;

    // Plays `c` from its default state (code and tests; content uses `controller`).
    void SetController(std::shared_ptr<const AnimatorController> c);
    [[nodiscard]] const AnimatorController* runtimeController() const noexcept { return _controller.get(); }

    // ---- parameters (unknown names or wrong types: reported once per controller and name) ----
    void SetFloat(std::string_view name, float value);
    void SetBool(std::string_view name, bool value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    [[nodiscard]] float GetFloat(std::string_view name) const;
    [[nodiscard]] bool GetBool(std::string_view name) const;
    // Whether a trigger is set and not yet consumed.
    [[nodiscard]] bool GetTrigger(std::string_view name) const;

    // ---- state ----------------------------------------------------------------
    [[nodiscard]] bool IsInState(std::string_view stateName) const noexcept;
    // "" without a controller.
    [[nodiscard]] const std::string& currentStateName() const noexcept;
    // Passes of the current state's clip since it was entered (1.5 = half-way through the second pass).
    [[nodiscard]] double normalizedTime() const noexcept { return _time; }
    // Seconds spent in the current state, at the speeds it played.
    [[nodiscard]] double timeInState() const noexcept;
    // The clip the renderer poses by (nullptr without one) and where in it: 0..1.
    [[nodiscard]] const AnimationClip* currentClip() const noexcept;
    [[nodiscard]] float clipPhase() const noexcept;
    // Jumps to a state at a normalised time (events at that time fire on the next step).
    void Play(std::string_view stateName, float normalizedTime = 0);

    // One step of `dt` game seconds; the AnimationSystem calls it each frame.
    void Advance(float dt);

protected:
    void OnCreate() override;
    void OnEnabled() override;
    void OnDisabled() override;

protected:
    // A clone plays the controller its source loaded, from its default state.
    void OnCloned(const Component& source) override;

private:
    friend class AnimationSystem;

    enum class Access { Float, Bool, Trigger };
    int Parameter(std::string_view name, Access access) const;
    void ResetToDefaults();
    void Enter(int state, double normalizedTime);
    [[nodiscard]] bool ConditionsHold(const AnimatorTransition& t) const noexcept;
    [[nodiscard]] bool Eligible(const AnimatorTransition& t, bool anyState) const noexcept;
    // Takes the first eligible transition; true when one was taken.
    bool TakeTransition();
    // Moves time from _time to `to`, firing events; false when an event handler
    // stopped this animator (disabled, destroyed, or moved it to another state).
    bool RunTo(double to);
    [[nodiscard]] double EffectiveSpeed() const noexcept;

    std::shared_ptr<const AnimatorController> _controller;
    std::vector<float> _values;   // per parameter; bools and triggers 0 or 1
    int _state = -1;
    double _time = 0;             // normalised time in the state
    double _seconds = 0;          // seconds in the state
    bool _fireAtStart = false;    // events at the entry time still to fire
    bool _played = false;
    uint64_t _entries = 0;        // states entered, to notice a Play() from an event handler
    AnimationSystem* _system = nullptr;  // set while registered
    int _slot = -1;
};

}  // namespace Engine
