/*
 * Converts between Euler angles in degrees and quaternions, and builds look rotations. The two
 * Euler functions rely on the same rotation order and must change together.
 */
#include "engine/core/Math.h"

#include <cmath>

namespace Engine {

Quaternion EulerDegrees(const Vector3& d) {
    const Vector3 r = glm::radians(d);
    const Quaternion qx = glm::angleAxis(r.x, kRight);
    const Quaternion qy = glm::angleAxis(r.y, kUp);
    const Quaternion qz = glm::angleAxis(r.z, kForward);
    return qy * qx * qz;
}

Vector3 ToEulerDegrees(const Quaternion& q) {
    // Inverse of EulerDegrees (Y·X·Z order).
    const Matrix4 m = glm::toMat4(q);
    // In this order m[2][1] is minus the sine of the pitch; the clamp keeps rounding from giving
    // asin a value outside its domain.
    float x = std::asin(glm::clamp(-m[2][1], -1.0f, 1.0f));
    float y, z;
    if (std::abs(m[2][1]) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Near a pitch of 90 or -90 degrees yaw and roll turn about the same axis, so roll is
        // fixed at 0 and yaw takes the whole turn.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    Vector3 e = glm::degrees(Vector3(x, y, z));
    // Negative angles gain a full turn: -90 becomes 270.
    for (int i = 0; i < 3; ++i)
        if (e[i] < 0) e[i] += 360.0f;
    return e;
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    if (glm::dot(forward, forward) < 1e-12f) return Quaternion(1, 0, 0, 0);
    const Vector3 f = glm::normalize(forward);
    Vector3 u = up;
    // An up almost parallel to forward would make the cross product vanish, so another axis
    // replaces it.
    if (std::abs(glm::dot(f, glm::normalize(u))) > 0.9999f) u = std::abs(f.y) < 0.9f ? kUp : kForward;
    const Vector3 r = glm::normalize(glm::cross(u, f));
    const Vector3 uu = glm::cross(f, r);
    glm::mat3 m(r, uu, f);
    return glm::quat_cast(m);
}

}  // namespace Engine
