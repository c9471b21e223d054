// Tween shortcuts on transforms: moves, scales, rotations, punches and their
// blendable forms. Each sets the transform's object as the tween's target,
// so `Tweens::Kill(transform)` finds it and the tween ends quietly when the
// object is destroyed.
//
// Other areas add their own shortcuts on top of the generic Tween::To in this
// namespace (the UI: fades and colours of canvas groups, images and text; the
// renderer: material colours), in the same style:
//
//   Tween Fade(CanvasGroup& g, float alpha, float seconds) {
//       return Tween::To([&g] { return g.alpha; }, [&g](float a) { g.alpha = a; }, alpha, seconds).SetTarget(&g);
//   }
#pragma once

#include "engine/core/SceneObject.h"
#include "engine/tween/Tween.h"

namespace Engine::Tweens {

// ---- moves (world position, or local position for the Local forms) --------------
Tween Move(Transform& t, const Vector3& to, float seconds);
Tween MoveX(Transform& t, float to, float seconds);
Tween MoveY(Transform& t, float to, float seconds);
Tween MoveZ(Transform& t, float to, float seconds);
Tween LocalMove(Transform& t, const Vector3& to, float seconds);
Tween LocalMoveX(Transform& t, float to, float seconds);
Tween LocalMoveY(Transform& t, float to, float seconds);
Tween LocalMoveZ(Transform& t, float to, float seconds);

// ---- scale (local scale) ------------------------------------------------------------
Tween Scale(Transform& t, const Vector3& to, float seconds);
Tween Scale(Transform& t, float uniform, float seconds);
Tween ScaleX(Transform& t, float to, float seconds);
Tween ScaleY(Transform& t, float to, float seconds);
Tween ScaleZ(Transform& t, float to, float seconds);

// ---- rotation -------------------------------------------------------------------------
// To Euler angles in degrees (EulerDegrees order) of the world or local rotation.
Tween Rotate(Transform& t, const Vector3& toEulerDegrees, float seconds, RotateMode mode = RotateMode::Fast);
Tween LocalRotate(Transform& t, const Vector3& toEulerDegrees, float seconds, RotateMode mode = RotateMode::Fast);
Tween RotateQuaternion(Transform& t, const Quaternion& to, float seconds);
Tween LocalRotateQuaternion(Transform& t, const Quaternion& to, float seconds);
// Turns to face a world point (yaw and pitch; up is world up).
Tween LookAt(Transform& t, const Vector3& worldPoint, float seconds);

// ---- punches (see Tween::Punch; each ends exactly where it started) -------------------
// Local position offset.
Tween PunchPosition(Transform& t, const Vector3& punch, float seconds, int vibrato = 10, float elasticity = 1);
// Local rotation, punch given as Euler degrees.
Tween PunchRotation(Transform& t, const Vector3& punchDegrees, float seconds, int vibrato = 10,
                    float elasticity = 1);
// Local scale offset (a negative punch shrinks first).
Tween PunchScale(Transform& t, const Vector3& punch, float seconds, int vibrato = 10, float elasticity = 1);

// ---- blendable: several at once add up; other writes are kept ---------------------------
Tween BlendableMoveBy(Transform& t, const Vector3& by, float seconds);
Tween BlendableLocalMoveBy(Transform& t, const Vector3& by, float seconds);
Tween BlendableScaleBy(Transform& t, const Vector3& by, float seconds);
// Turns by Euler degrees about the world axes (world) or the parent's axes (local).
Tween BlendableRotateBy(Transform& t, const Vector3& byDegrees, float seconds);
Tween BlendableLocalRotateBy(Transform& t, const Vector3& byDegrees, float seconds);
// A rotation punch applied as step differences to the world rotation.
Tween BlendablePunchRotation(Transform& t, const Vector3& punchDegrees, float seconds, int vibrato = 10,
                             float elasticity = 1);

// ---- control ---------------------------------------------------------------------------------
// Kills the tweens targeting the transform's object; returns how many.
int Kill(Transform& t, bool complete = false);
[[nodiscard]] bool IsTweening(const Transform& t);

}  // namespace Engine::Tweens
