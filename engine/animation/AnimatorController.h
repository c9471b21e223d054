// Animator controllers: the authored state machine an Animator plays.
//
// A controller is a JSON file under the content root (content/animation/…):
//
//   { "name": "Warrior",
//     "parameters": [ { "name": "MoveSpeed", "type": "float", "default": 1 },
//                     { "name": "IsMoving",  "type": "bool" },
//                     { "name": "Attack",    "type": "trigger" } ],
//     "clips": [ { "name": "Idle",   "length": 1.2, "loop": true },
//                { "name": "Walk",   "length": 0.8, "loop": true, "pose": "walk" },
//                { "name": "Attack", "length": 0.9, "pose": "swing",
//                  "events": [ { "time": 0.5, "function": "DealDamage" } ] } ],
//     "defaultState": "Idle",
//     "states": [
//       { "name": "Idle", "clip": "Idle",
//         "transitions": [ { "to": "Walk",   "conditions": [ { "parameter": "IsMoving" } ] },
//                          { "to": "Attack", "conditions": [ { "parameter": "Attack" } ] } ] },
//       { "name": "Walk", "clip": "Walk", "speedParameter": "MoveSpeed",
//         "transitions": [ { "to": "Idle", "conditions": [ { "parameter": "IsMoving", "mode": "ifNot" } ] } ] },
//       { "name": "Attack", "clip": "Attack",
//         "transitions": [ { "to": "Idle", "exitTime": 1 } ] } ],
//     "anyState": [ { "to": "Die", "conditions": [ { "parameter": "IsDead" } ], "canTransitionToSelf": false } ] }
//
// Parameters: "float" (default 0), "bool" (default false), "trigger" (set
// until a transition that tests it is taken, or until reset).
// Clips: `length` seconds (> 0), `loop` (default false), `pose` (what the
// renderer draws; default the clip's name in lower case), `events` at
// normalised times 0..1 naming a method of the object's components.
// States: `clip` (by name; a state without a clip lasts 1 second), `speed`
// (default 1, >= 0), `speedParameter` (a float multiplying it), `transitions`.
// Transitions: `to`, `conditions` (all must hold), `exitTime` (normalised
// state time the transition waits for: 1 = the end of the clip's first
// pass; once reached it stays allowed), `canTransitionToSelf` (any-state
// transitions only, default true). Conditions: `parameter` and `mode` — "if"
// / "ifNot" for bools and triggers (default "if"), "greater", "less",
// "equals", "notEqual" against `threshold` for floats. Keys starting with
// "//" are comments.
//
// A controller is immutable once loaded and shared by every Animator that
// plays it (for the run).
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class AnimatorParameterType { Float, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultValue = 0;  // bools and triggers: 0 or 1
};

// A named method called when a clip's playback passes `time`.
struct AnimationEvent {
    float time = 0;         // normalised clip time, 0..1
    std::string function;   // method registered with AnimationEvents (or handled by a receiver)
};

struct AnimationClip {
    std::string name;
    float length = 1;       // seconds, > 0
    bool loop = false;
    std::string pose;       // what the renderer draws ("walk", "swing", …)
    std::vector<AnimationEvent> events;  // sorted by time
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    int parameter = -1;     // index into parameters
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
};

struct AnimatorTransition {
    int destination = -1;   // state index
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;     // normalised state time, >= 0
    bool canTransitionToSelf = true;  // any-state transitions only
};

struct AnimatorState {
    std::string name;
    int clip = -1;          // clip index, -1: none (lasts one second)
    float speed = 1;        // >= 0
    int speedParameter = -1;  // float parameter multiplying speed, -1: none
    std::vector<AnimatorTransition> transitions;
};

class AnimatorController {
public:
    std::string name;       // "Warrior"
    std::string source;     // where it came from, for messages ("animation/warrior.json")
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimationClip> clips;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyStateTransitions;
    int defaultState = 0;

    [[nodiscard]] int FindParameter(std::string_view parameterName) const noexcept;
    [[nodiscard]] int FindState(std::string_view stateName) const noexcept;
    [[nodiscard]] int FindClip(std::string_view clipName) const noexcept;
    // Seconds of one pass of a state at speed 1.
    [[nodiscard]] float StateLength(int state) const noexcept;

    // Builds a controller from JSON; nullptr with `error` naming `source` and
    // where in the file the problem is.
    [[nodiscard]] static std::shared_ptr<const AnimatorController> FromJson(const nlohmann::json& json,
                                                                           const std::string& source,
                                                                           std::string& error);
    // Parses JSON text (comments allowed) and builds it; nullptr with `error` set.
    [[nodiscard]] static std::shared_ptr<const AnimatorController> FromText(std::string_view text, const std::string& source,
                                                                           std::string& error);
    // Reads and builds a regular file; nullptr with `error` set.
    [[nodiscard]] static std::shared_ptr<const AnimatorController> LoadFile(const std::string& filePath,
                                                                           const std::string& source,
                                                                           std::string& error);
};

}  // namespace Engine
