/*
 * Converts between pixels, viewport coordinates and world points with a perspective model. The
 * tangent of half the vertical field of view is half the view's height at depth 1, and the aspect
 * ratio widens it for x. The ray and projection calls for screen points scale pixels to or from
 * the 0..1 viewport range and leave the rest to their viewport counterparts. Enabled cameras add
 * themselves to the PhysicsWorld, which main() asks for its choice.
 */
#include "engine/physics/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace Engine {

BK_REGISTER_TYPE(Camera, "Camera") {
    t.Field("fieldOfView", &Camera::fieldOfView, Range{1, 179}, "degrees")
        .Field("nearClipPlane", &Camera::nearClipPlane, Range{0.001, 1e5}, "world units")
        .Field("farClipPlane", &Camera::farClipPlane, Range{0.01, 1e7}, "world units")
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("depth", &Camera::depth);
}

Camera* Camera::main() {
    if (!World::HasCurrent()) return nullptr;
    PhysicsWorld* p = World::Current().FindSystem<PhysicsWorld>();
    return p ? p->MainCamera() : nullptr;
}

void Camera::OnEnabled() { PhysicsWorld::Current().AddCamera(this); }

void Camera::OnDisabled() {
    if (PhysicsWorld* p = World::Current().FindSystem<PhysicsWorld>()) p->RemoveCamera(this);
}

int Camera::pixelWidth() const noexcept { return Screen::width(); }
int Camera::pixelHeight() const noexcept { return Screen::height(); }
float Camera::aspect() const noexcept { return float(Screen::width()) / float(Screen::height()); }

namespace {
// The clamp keeps the tangent positive and finite, since 180 degrees would send it towards
// infinity. 60 degrees gives about 0.577.
float TanHalfFov(float fovDegrees) { return std::tan(glm::radians(std::clamp(fovDegrees, 1.0f, 179.0f)) * 0.5f); }
}  // namespace

Ray Camera::RayThroughViewportPoint(const Vector3& v) const {
    const float th = TanHalfFov(fieldOfView);
    // With a 90 degree field of view and an aspect of 2, viewport (1, 0.5) becomes (2, 0, 1), the
    // middle of the right edge at depth 1.
    const Vector3 local((v.x * 2 - 1) * th * aspect(), (v.y * 2 - 1) * th, 1.0f);
    const Quaternion r = transform().rotation();
    const Vector3 dir = r * local;
    // dir is deliberately left unnormalised: its depth along the camera's forward is 1, so scaling
    // by nearClipPlane lands on the near plane for every pixel. Ray normalises its own direction.
    return Ray(transform().position() + dir * nearClipPlane, dir);
}

Ray Camera::RayThroughScreenPoint(const Vector3& s) const {
    return RayThroughViewportPoint(Vector3(s.x / float(pixelWidth()), s.y / float(pixelHeight()), 0));
}

Vector3 Camera::ViewportPointOf(const Vector3& world) const {
    const Vector3 local = glm::inverse(transform().rotation()) * (world - transform().position());
    const float th = TanHalfFov(fieldOfView);
    // A point in the camera's own plane has no projection; the screen centre at depth 0 is
    // returned instead of dividing by zero.
    if (local.z == 0) return {0.5f, 0.5f, 0};
    return {(local.x / (local.z * th * aspect()) + 1) * 0.5f, (local.y / (local.z * th) + 1) * 0.5f, local.z};
}

Vector3 Camera::ScreenPointOf(const Vector3& world) const {
    const Vector3 v = ViewportPointOf(world);
    return {v.x * float(pixelWidth()), v.y * float(pixelHeight()), v.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& s) const {
    const float th = TanHalfFov(fieldOfView);
    const float vx = s.x / float(pixelWidth()), vy = s.y / float(pixelHeight());
    // s.z is depth along the camera's forward, not distance from the camera, so it scales all
    // three components.
    const Vector3 local((vx * 2 - 1) * th * aspect() * s.z, (vy * 2 - 1) * th * s.z, s.z);
    return transform().position() + transform().rotation() * local;
}

Matrix4 Camera::WorldToCameraMatrix() const {
    const Matrix4 camToWorld = glm::translate(Matrix4(1.0f), transform().position()) * glm::toMat4(transform().rotation());
    return glm::inverse(camToWorld);
}

Matrix4 Camera::ProjectionMatrix() const {
    // A near plane of 0 is raised to 0.0001, and the far plane is kept just beyond the near one,
    // because equal planes would divide by zero in the matrix.
    const float n = std::max(nearClipPlane, 1e-4f);
    const float f = std::max(farClipPlane, n * 1.001f);
    return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)), aspect(), n, f);
}

}  // namespace Engine
