// Math types of the engine: glm vectors, quaternions and a colour.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace Engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;
// Linear RGBA, each channel 0..1.
using Color = glm::vec4;

inline constexpr Vector3 kForward{0, 0, 1};
inline constexpr Vector3 kUp{0, 1, 0};
inline constexpr Vector3 kRight{1, 0, 0};

// Rotation from Euler angles in degrees, applied Z, then X, then Y (yaw last).
Quaternion EulerDegrees(const Vector3& degrees);
Vector3 ToEulerDegrees(const Quaternion& q);
// Rotation that looks along `forward` with `up` as up; identity for a zero forward.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = kUp);

}  // namespace Engine
