/*
 * Computes a pose from formulas instead of stored keyframes: one matrix per model part, built from
 * sines and eased curves. PoseActionForClip turns a clip name into an action; EvaluatePose takes
 * that action with a phase and time, gets the joint angles from Compute and combines them into
 * matrices. Nothing is kept between calls, so equal input gives an equal pose. The caller provides
 * `out` with room for as many matrices as the model has parts.
 */
#include "engine/render/Pose.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace Engine {

namespace {

constexpr float kTau = 6.28318530718f;

// Eases from 0 to 1 with no speed at either end, so curves joined at a key do not jerk. An input
// of 0.25 gives about 0.156, and 0.5 gives 0.5. Input outside 0..1 is held at the ends.
float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Piecewise curve through (t0, a) … (t1, b): eased between two keys.
float Key(float t, float t0, float t1, float a, float b) {
    // An empty interval returns the end value and avoids dividing by zero. Outside the interval
    // the curve holds `a` before t0 and `b` after t1, because Smooth clamps.
    if (t1 <= t0) return b;
    return a + (b - a) * Smooth((t - t0) / (t1 - t0));
}

// The search is case-sensitive, so the caller must lower the text first and pass words in lower
// case.
bool Contains(const std::string& lower, const char* word) { return lower.find(word) != std::string::npos; }

struct Angles {
    float body = 0;     // lean forward (+) / back (-), degrees about X
    float bob = 0;      // body lift, world units
    float armLeft = 0;  // degrees about X; negative raises the arm forward
    float armRight = 0;
    float armLeftSide = 0;  // degrees about Z, spreads the arm outwards
    float armRightSide = 0;
    float armRightPull = 0;  // draw-back of the right hand, units along -Z
    float legLeft = 0;
    float legRight = 0;
    // The left leg of the pair takes this angle, the right leg the opposite at 0.8 of it.
    float frontLegs = 0;  // horse gallop swing
    float hindLegs = 0;
    // Degrees about X for the horse; a rider's upper body is carried along with it.
    float mountPitch = 0;
    float fall = 0;  // 0..1 how far toppled
};

// Lays down the idle stance first, then lets the action replace or add to it. Whatever an action
// leaves alone keeps its idle value, such as the raised shield arm during a melee attack.
Angles Compute(const Model& model, const PoseInput& in) {
    Angles a;
    // One breath takes two seconds. The seed is added to the time, so it works as a shift in
    // seconds.
    const float idle = std::sin((in.time + in.seed) * kTau * 0.5f);
    a.bob = 0.012f * idle;
    a.armLeft = -6 + 2 * idle;
    a.armRight = -6 - 2 * idle;
    if (model.style == PoseStyle::Melee || model.style == PoseStyle::Rider) a.armLeft = -45;  // shield up
    if (model.style == PoseStyle::Archer) a.armLeft = -20;
    if (model.style == PoseStyle::Mage) a.armRight = -12;

    // Wraps the phase so looping clips can count on: 2.25 becomes 0.25, and exactly 1 becomes 0.
    // Die reads in.phase directly, since wrapping 1 to 0 would stand the body up again.
    const float p = in.phase - std::floor(in.phase);
    switch (in.action) {
        case PoseAction::Idle:
            break;
        case PoseAction::Walk: {
            const float s = std::sin(p * kTau);
            a.legLeft = 32 * s;
            a.legRight = -32 * s;
            // The absolute value lifts the body twice per stride, highest when the legs are
            // furthest apart. It replaces the idle bob.
            a.bob = 0.06f * std::abs(s);
            a.body = 4;
            // Shield bearers keep the left arm at its fixed -45. For the others each arm swings
            // against the leg on its own side.
            if (model.style != PoseStyle::Melee && model.style != PoseStyle::Rider) a.armLeft += -22 * s;
            a.armRight += 22 * s;
            a.frontLegs = 30 * s;
            a.hindLegs = -30 * s;
            // The horse rocks at twice the stride's rate.
            a.mountPitch = 3 * std::sin(p * kTau * 2);
            break;
        }
        case PoseAction::Attack:
            // In each curve below a segment starts at the value where the previous one ended, so
            // change such values in pairs or the limb will jump. In the melee swing, p = 0.2 is
            // halfway through the wind-up, which puts the arm at -87.5 degrees.
            switch (model.style) {
                case PoseStyle::Melee:
                case PoseStyle::Rider:
                    // Wind up over the head, strike down in front, recover.
                    a.armRight = p < 0.4f    ? Key(p, 0, 0.4f, -10, -165)
                                 : p < 0.55f ? Key(p, 0.4f, 0.55f, -165, -35)
                                             : Key(p, 0.55f, 1, -35, -10);
                    // The body leans back during the wind-up and is thrown forward with the
                    // strike, on the same key times as the arm.
                    a.body = p < 0.4f    ? Key(p, 0, 0.4f, 0, -6)
                             : p < 0.55f ? Key(p, 0.4f, 0.55f, -6, 14)
                                         : Key(p, 0.55f, 1, 14, 0);
                    break;
                case PoseStyle::Archer:
                    // Raise the bow, draw the string back, loose, lower.
                    a.armLeft = p < 0.25f ? Key(p, 0, 0.25f, -20, -88) : p < 0.85f ? -88 : Key(p, 0.85f, 1, -88, -20);
                    a.armLeftSide = 0;
                    a.armRight = p < 0.25f ? Key(p, 0, 0.25f, -6, -88) : p < 0.85f ? -88 : Key(p, 0.85f, 1, -88, -6);
                    // The draw takes 0.35 of the clip and the release only 0.05, so the hand snaps
                    // back. Both arms stay level at -88 until 0.85, after the shot.
                    a.armRightPull = p < 0.25f   ? 0
                                     : p < 0.6f  ? Key(p, 0.25f, 0.6f, 0, 0.32f)
                                     : p < 0.65f ? Key(p, 0.6f, 0.65f, 0.32f, 0)
                                                 : 0;
                    a.body = -3;
                    break;
                case PoseStyle::Mage:
                    // Thrust the staff forward at the target.
                    a.armRight = p < 0.45f  ? Key(p, 0, 0.45f, -12, -40)
                                 : p < 0.6f ? Key(p, 0.45f, 0.6f, -40, -95)
                                            : Key(p, 0.6f, 1, -95, -12);
                    // The lean begins at 0.3, before the thrust at 0.45. Earlier than that Key
                    // holds it at 0, so no separate case is needed.
                    a.body = p < 0.6f ? Key(p, 0.3f, 0.6f, 0, 10) : Key(p, 0.6f, 1, 10, 0);
                    break;
                // EvaluatePose returns before calling Compute for this style; the case completes
                // the switch.
                case PoseStyle::None:
                    break;
            }
            break;
        case PoseAction::Cast: {
            // One value drives the whole cast: up by 0.3, held until 0.8, down again at the end.
            // At full raise the arms stand at -166 degrees.
            const float raise = p < 0.3f ? Smooth(p / 0.3f) : p < 0.8f ? 1 : 1 - Smooth((p - 0.8f) / 0.2f);
            a.armLeft = -6 - 160 * raise;
            a.armRight = -6 - 160 * raise;
            a.armLeftSide = -20 * raise;
            a.armRightSide = 20 * raise;
            a.body = -8 * raise;
            // Three waves per clip make the body hover. The sine is shifted into 0..1, so the body
            // only rises, by 0.08 at most, and settles as the arms come down.
            a.bob = 0.08f * raise * (0.5f + 0.5f * std::sin(p * kTau * 3));
            break;
        }
        case PoseAction::Die:
            // The factor 1.6 ends the fall early: at phase 0.3125 the unit is half down, and from
            // 0.625 on it lies still for the rest of the clip.
            a.fall = Smooth(std::clamp(in.phase, 0.0f, 1.0f) * 1.6f);
            a.armLeft = -25 * a.fall;
            a.armRight = -25 * a.fall;
            a.armLeftSide = -25 * a.fall;
            a.armRightSide = 25 * a.fall;
            break;
    }
    return a;
}

// For parts whose geometry is built around their own origin: it turns the part there, then moves
// it to its pivot. The shift is added after the turn, so it follows the body's axes and not those
// of the rotated arm.
Matrix4 RotateAt(const Vector3& pivot, const Matrix4& rotation, const Vector3& shift = {0, 0, 0}) {
    return glm::translate(Matrix4(1.0f), pivot + shift) * rotation;
}

// Rotation about a point.
Matrix4 About(const Vector3& pivot, const Matrix4& rotation) {
    // Unlike RotateAt, this expects geometry already placed in model space and leaves the pivot
    // point where it is.
    return glm::translate(Matrix4(1.0f), pivot) * rotation * glm::translate(Matrix4(1.0f), -pivot);
}

Matrix4 Rx(float deg) { return glm::rotate(Matrix4(1.0f), glm::radians(deg), Vector3(1, 0, 0)); }
Matrix4 Rz(float deg) { return glm::rotate(Matrix4(1.0f), glm::radians(deg), Vector3(0, 0, 1)); }
Matrix4 Ry(float deg) { return glm::rotate(Matrix4(1.0f), glm::radians(deg), Vector3(0, 1, 0)); }

}  // namespace

// Words may match anywhere in the name and the first matching group wins, so the order of the
// tests matters: "RunAttack" becomes Attack, not Walk, and anything that speaks of death becomes
// Die.
PoseAction PoseActionForClip(std::string_view clipName) {
    std::string lower(clipName);
    // The cast to unsigned char is required, because tolower is undefined for negative values
    // other than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (Contains(lower, "death") || Contains(lower, "die") || Contains(lower, "dead") || Contains(lower, "fall") ||
        Contains(lower, "sink"))
        return PoseAction::Die;
    if (Contains(lower, "cast") || Contains(lower, "spell")) return PoseAction::Cast;
    if (Contains(lower, "attack") || Contains(lower, "shoot") || Contains(lower, "swing") || Contains(lower, "hit") ||
        Contains(lower, "fire"))
        return PoseAction::Attack;
    if (Contains(lower, "walk") || Contains(lower, "run") || Contains(lower, "move") || Contains(lower, "gallop"))
        return PoseAction::Walk;
    return PoseAction::Idle;
}

void EvaluatePose(const Model& model, const PoseInput& in, Matrix4* out) {
    if (model.style == PoseStyle::None) {
        // Static models: only flags move.
        for (size_t i = 0; i < model.parts.size(); ++i) {
            const ModelPart& part = model.parts[i];
            if (part.role == PartRole::Flag) {
                // The pivot's x shifts the wave, so flags side by side on one model do not move in
                // step. They swing 12 degrees to either side.
                const float wave = 12 * std::sin((in.time + part.pivot.x * 0.37f) * 2.6f);
                out[i] = RotateAt(part.pivot, Ry(wave));
            } else {
                out[i] = glm::translate(Matrix4(1.0f), part.pivot);
            }
        }
        return;
    }

    const Angles a = Compute(model, in);
    // The fall: humanoids topple forwards over their toes, so weapons and
    // shields end under them; a rider's horse rolls onto its side.
    Matrix4 root(1.0f);
    // Only Die sets `fall`; for every other action the root stays the identity.
    if (a.fall > 0) {
        if (model.style == PoseStyle::Rider)
            root = About({0.5f, 0, 0}, Rz(-80 * a.fall));
        else
            root = About({0, 0, 0.25f}, Rx(84 * a.fall));
    }
    const Matrix4 mount = About({0, 0.9f, 0}, Rx(a.mountPitch));
    // A rider's body bobs first and then tilts with the horse, so it stays in the saddle. Other
    // styles get the bob alone.
    const Matrix4 upper =
        (model.style == PoseStyle::Rider ? mount : Matrix4(1.0f)) * glm::translate(Matrix4(1.0f), {0, a.bob, 0});

    // Upper-body parts lean about the body's pivot.
    Vector3 bodyPivot{0, 0.72f, 0};
    // The height of 0.72 above serves models without a Body part; with several, the last one sets
    // the pivot.
    for (const auto& part : model.parts)
        if (part.role == PartRole::Body) bodyPivot = part.pivot;
    const Matrix4 lean = About(bodyPivot, Rx(a.body));

    // Products apply from right to left: a part's own turn about its pivot comes first, then the
    // lean, then the bob or mount tilt, and the root last.
    for (size_t i = 0; i < model.parts.size(); ++i) {
        const ModelPart& part = model.parts[i];
        Matrix4 local(1.0f);
        switch (part.role) {
            case PartRole::Static:
                local = glm::translate(Matrix4(1.0f), part.pivot);
                break;
            case PartRole::Flag:
                local = RotateAt(part.pivot, Ry(12 * std::sin(in.time * 2.6f)));
                break;
            // Head and arms share the body's lean and bob, so they stay attached to it at the neck
            // and shoulders.
            case PartRole::Body:
            case PartRole::Head:
                local = upper * lean * glm::translate(Matrix4(1.0f), part.pivot);
                break;
            case PartRole::ArmLeft:
                // The arm is raised about X before it is spread about Z; swapping the two would
                // give a different direction.
                local = upper * lean * RotateAt(part.pivot, Rz(a.armLeftSide) * Rx(a.armLeft));
                break;
            case PartRole::ArmRight:
                local =
                    upper * lean * RotateAt(part.pivot, Rz(a.armRightSide) * Rx(a.armRight), {0, 0, -a.armRightPull});
                break;
            case PartRole::LegLeft:
                // Legs leave out `upper` and `lean`, so the feet do not lift off the ground when
                // the body bobs or bends.
                local = RotateAt(part.pivot, Rx(a.legLeft));
                break;
            case PartRole::LegRight:
                local = RotateAt(part.pivot, Rx(a.legRight));
                break;
            case PartRole::FrontLegLeft:
                local = mount * RotateAt(part.pivot, Rx(a.frontLegs));
                break;
            case PartRole::FrontLegRight:
                // The opposite sign and smaller swing keep the pair apart: at full stride the left
                // front leg is at 30 degrees and the right at -24.
                local = mount * RotateAt(part.pivot, Rx(-a.frontLegs * 0.8f));
                break;
            case PartRole::HindLegLeft:
                local = mount * RotateAt(part.pivot, Rx(a.hindLegs));
                break;
            case PartRole::HindLegRight:
                local = mount * RotateAt(part.pivot, Rx(-a.hindLegs * 0.8f));
                break;
            case PartRole::Mount:
                local = mount * glm::translate(Matrix4(1.0f), part.pivot);
                break;
        }
        // Applying the root to every part topples the finished pose as one piece, horse and legs
        // included.
        out[i] = root * local;
    }
}

}  // namespace Engine
