// Procedural poses: what a unit's parts do for the clip its animator plays.
//
// The animator says which clip plays and how far through it is; the pose
// turns that into a rotation or offset per part: walking swings legs and arms
// and bobs the body, an attack swings the sword, draws and looses the bow or
// thrusts the staff by the model's style, a cast raises both arms, a death
// topples the unit forwards (a rider's horse falls to its side). Sinking
// after death needs nothing here: the game moves the object down through
// the ground.
#pragma once

#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Models.h"

namespace Engine {

enum class PoseAction : uint8_t { Idle, Walk, Attack, Cast, Die };

struct PoseInput {
    PoseAction action = PoseAction::Idle;
    float phase = 0;  // 0..1 through the clip; for Die, 1 and above = lying still
    float time = 0;   // seconds, for idle breathing and waving flags
    float seed = 0;   // per-object offset so a crowd does not move in step
};

// The action a clip stands for, from its name ("Walk", "Run", "Attack",
// "Shoot", "Cast", "Death"…); Idle for anything else.
[[nodiscard]] PoseAction PoseActionForClip(std::string_view clipName);

// Writes one model-space matrix per part of `model` into `out`.
void EvaluatePose(const Model& model, const PoseInput& input, Matrix4* out);

}  // namespace Engine
