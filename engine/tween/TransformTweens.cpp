/*
 * Builds ready-made tweens for a transform's position, rotation and scale out of the generic
 * factories in Tween. A shortcut pairs a getter and a setter over the transform, passes them with
 * the goal and timing to To, RotateTo, Punch or a blendable factory, and hands the result to Bind,
 * which makes the transform's game object the target. Kill and IsTweening then look tweens up by
 * that same object. World forms go through position(), rotation() and their setters, while most
 * local forms read and write the local fields directly. No state is kept here between calls.
 */
#include "engine/tween/TransformTweens.h"

namespace Engine::Tweens {

namespace {

// Every shortcut captures the transform by pointer; the target life check in
// the tween runner guarantees the object is alive whenever these run.
Tween Bind(Tween t, Transform& tr) { return t.SetTarget(tr.gameObject()); }

// One axis (0 = x, 1 = y, 2 = z) of the world position.
Tween MoveAxis(Transform& t, int axis, float to, float seconds) {
    // The closures outlive this call, so they copy the address held in p rather than refer to the
    // parameter.
    Transform* p = &t;
    return Bind(Tween::To([p, axis] { return p->position()[axis]; },
                          [p, axis](float v) {
                              // Reads the whole position again on each write, so the other two
                              // axes keep whatever they hold now. That lets MoveX and MoveY run
                              // together: a vector remembered from the start would undo the other
                              // tween's progress.
                              Vector3 w = p->position();
                              w[axis] = v;
                              p->SetPosition(w);
                          },
                          to, seconds),
                t);
}

// One axis of a local vector field of the transform (localPosition, localScale).
Tween LocalAxis(Transform& t, Vector3 Transform::*field, int axis, float to, float seconds) {
    // The member pointer picks the vector and the axis picks its component, so one body serves
    // both position and scale. The write touches a single float, so tweens on different axes of
    // one field do not disturb each other.
    Transform* p = &t;
    return Bind(Tween::To([p, field, axis] { return (p->*field)[axis]; },
                          [p, field, axis](float v) { (p->*field)[axis] = v; }, to, seconds),
                t);
}

}  // namespace

// ---- moves ------------------------------------------------------------------------------------------

Tween Move(Transform& t, const Vector3& to, float seconds) {
    // Writes all three axes on each step, so it overrides a MoveX, MoveY or MoveZ running on the
    // same transform, unlike the blendable form.
    Transform* p = &t;
    return Bind(Tween::To([p] { return p->position(); }, [p](Vector3 v) { p->SetPosition(v); }, to, seconds), t);
}

Tween MoveX(Transform& t, float to, float seconds) { return MoveAxis(t, 0, to, seconds); }

Tween MoveY(Transform& t, float to, float seconds) { return MoveAxis(t, 1, to, seconds); }

Tween MoveZ(Transform& t, float to, float seconds) { return MoveAxis(t, 2, to, seconds); }

Tween LocalMove(Transform& t, const Vector3& to, float seconds) {
    Transform* p = &t;
    return Bind(Tween::To([p] { return p->localPosition; }, [p](Vector3 v) { p->localPosition = v; }, to, seconds), t);
}

Tween LocalMoveX(Transform& t, float to, float seconds) {
    return LocalAxis(t, &Transform::localPosition, 0, to, seconds);
}

Tween LocalMoveY(Transform& t, float to, float seconds) {
    return LocalAxis(t, &Transform::localPosition, 1, to, seconds);
}

Tween LocalMoveZ(Transform& t, float to, float seconds) {
    return LocalAxis(t, &Transform::localPosition, 2, to, seconds);
}

// ---- scale ---------------------------------------------------------------------------------------------

Tween Scale(Transform& t, const Vector3& to, float seconds) {
    Transform* p = &t;
    return Bind(Tween::To([p] { return p->localScale; }, [p](Vector3 v) { p->localScale = v; }, to, seconds), t);
}

// Fills all three components with the one number, so 2 means a goal of (2, 2, 2). A scale that
// starts uneven, such as (1, 3, 1), therefore ends even.
Tween Scale(Transform& t, float uniform, float seconds) { return Scale(t, Vector3(uniform), seconds); }

Tween ScaleX(Transform& t, float to, float seconds) {
    return LocalAxis(t, &Transform::localScale, 0, to, seconds);
}

Tween ScaleY(Transform& t, float to, float seconds) {
    return LocalAxis(t, &Transform::localScale, 1, to, seconds);
}

Tween ScaleZ(Transform& t, float to, float seconds) {
    return LocalAxis(t, &Transform::localScale, 2, to, seconds);
}

// ---- rotation ----------------------------------------------------------------------------------------------

Tween Rotate(Transform& t, const Vector3& toEuler, float seconds, RotateMode mode) {
    // Interpolates three angles, not an arc, so the path depends on the mode; RotateQuaternion
    // takes the shortest arc instead.
    Transform* p = &t;
    return Bind(Tween::RotateTo([p] { return p->rotation(); }, [p](Quaternion q) { p->SetRotation(q); }, toEuler,
                                seconds, mode),
                t);
}

Tween LocalRotate(Transform& t, const Vector3& toEuler, float seconds, RotateMode mode) {
    Transform* p = &t;
    return Bind(Tween::RotateTo([p] { return p->localRotation; }, [p](Quaternion q) { p->localRotation = q; }, toEuler,
                                seconds, mode),
                t);
}

Tween RotateQuaternion(Transform& t, const Quaternion& to, float seconds) {
    Transform* p = &t;
    return Bind(Tween::To([p] { return p->rotation(); }, [p](Quaternion q) { p->SetRotation(q); }, to, seconds), t);
}

Tween LocalRotateQuaternion(Transform& t, const Quaternion& to, float seconds) {
    Transform* p = &t;
    return Bind(Tween::To([p] { return p->localRotation; }, [p](Quaternion q) { p->localRotation = q; }, to, seconds),
                t);
}

// LookRotation runs during this call, outside the closures, so the goal stays fixed even if the
// object or the point moves later. The starting rotation comes from the getter when the tween
// starts up.
Tween LookAt(Transform& t, const Vector3& worldPoint, float seconds) {
    Transform* p = &t;
    // The goal is taken at the start, from where the object then stands.
    return Bind(Tween::To([p] { return p->rotation(); }, [p](Quaternion q) { p->SetRotation(q); },
                          LookRotation(worldPoint - t.position()), seconds),
                t);
}

// ---- punches ------------------------------------------------------------------------------------------------

Tween PunchPosition(Transform& t, const Vector3& punch, float seconds, int vibrato, float elasticity) {
    // Each step writes the starting local position plus an offset, so other writes to
    // localPosition during the punch are replaced.
    Transform* p = &t;
    return Bind(Tween::Punch([p] { return p->localPosition; }, [p](Vector3 v) { p->localPosition = v; }, punch,
                             seconds, vibrato, elasticity),
                t);
}

// The offset is added to the local Euler angles read at startup, component by component, and then
// turned back into a rotation by the setter.
Tween PunchRotation(Transform& t, const Vector3& punch, float seconds, int vibrato, float elasticity) {
    Transform* p = &t;
    return Bind(Tween::Punch([p] { return p->localEulerAngles(); },
                             [p](Vector3 v) { p->SetLocalEulerAngles(v); }, punch, seconds, vibrato, elasticity),
                t);
}

Tween PunchScale(Transform& t, const Vector3& punch, float seconds, int vibrato, float elasticity) {
    Transform* p = &t;
    return Bind(Tween::Punch([p] { return p->localScale; }, [p](Vector3 v) { p->localScale = v; }, punch, seconds,
                             vibrato, elasticity),
                t);
}

// ---- blendable ----------------------------------------------------------------------------------------------

Tween BlendableMoveBy(Transform& t, const Vector3& by, float seconds) {
    // The getter is called on every step here, not just at startup, because the step's change is
    // added to the current position.
    Transform* p = &t;
    return Bind(Tween::BlendableBy([p] { return p->position(); }, [p](Vector3 v) { p->SetPosition(v); }, by, seconds),
                t);
}

Tween BlendableLocalMoveBy(Transform& t, const Vector3& by, float seconds) {
    Transform* p = &t;
    return Bind(
        Tween::BlendableBy([p] { return p->localPosition; }, [p](Vector3 v) { p->localPosition = v; }, by, seconds), t);
}

Tween BlendableScaleBy(Transform& t, const Vector3& by, float seconds) {
    Transform* p = &t;
    return Bind(Tween::BlendableBy([p] { return p->localScale; }, [p](Vector3 v) { p->localScale = v; }, by, seconds),
                t);
}

// Each step's turn is multiplied on the left of the current world rotation, which is what makes
// the axes those of the world. The local form does the same to localRotation, giving the parent's
// axes.
Tween BlendableRotateBy(Transform& t, const Vector3& by, float seconds) {
    Transform* p = &t;
    return Bind(Tween::BlendableRotateBy([p] { return p->rotation(); }, [p](Quaternion q) { p->SetRotation(q); }, by,
                                         seconds),
                t);
}

Tween BlendableLocalRotateBy(Transform& t, const Vector3& by, float seconds) {
    Transform* p = &t;
    return Bind(Tween::BlendableRotateBy([p] { return p->localRotation; }, [p](Quaternion q) { p->localRotation = q; },
                                         by, seconds),
                t);
}

Tween BlendablePunchRotation(Transform& t, const Vector3& punch, float seconds, int vibrato, float elasticity) {
    Transform* p = &t;
    return Bind(Tween::PunchBy(
                    [p](const Vector3& before, const Vector3& after) {
                        // The turn that leads from the previous punch offset to the new one: undo
                        // before, then apply after. Going from 10 to 25 degrees about one axis
                        // gives a turn of 15 degrees.
                        const Quaternion diff = EulerDegrees(after) * glm::inverse(EulerDegrees(before));
                        // Normalizing on each step keeps rounding errors from building up, since
                        // the result is read back as the input of the next step.
                        p->SetRotation(glm::normalize(diff * p->rotation()));
                    },
                    punch, seconds, vibrato, elasticity),
                t);
}

// ---- control ------------------------------------------------------------------------------------------------

int Kill(Transform& t, bool complete) { return Tween::KillAll(t.gameObject(), complete); }

// Asks by game object, so a tween made elsewhere with the same object as its target counts too.
bool IsTweening(const Transform& t) { return Tween::IsTweening(t.gameObject()); }

}  // namespace Engine::Tweens
