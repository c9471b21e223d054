// Camera: a perspective view of the world, for rays through screen points and
// for projecting world points onto the screen.
//
// The camera looks along its object's forward (+Z) with its up (+Y); scale is
// ignored. Screen points are pixels with the origin at the bottom-left corner
// (Screen.h); the screen's size is what the platform set there, and the
// aspect ratio follows it. `Camera::main()` is the first enabled camera
// tagged "MainCamera", or else the first enabled camera.
//
// Matrices follow OpenGL clip space (x, y, z in -1..1 after the divide), so
// the renderer can use ProjectionMatrix() * WorldToCameraMatrix() directly.
#pragma once

#include "engine/core/SceneObject.h"
#include "engine/physics/Geometry.h"

namespace Engine {

class Camera final : public Behaviour<Camera> {
public:
    float fieldOfView = 60.0f;     // degrees, vertical, 1..179
    float nearClipPlane = 0.3f;    // world units, > 0
    float farClipPlane = 1000.0f;  // world units, > nearClipPlane
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};  // cleared to before drawing
    int depth = 0;                 // draw order among cameras, lower first

    // The main camera of the current world, or nullptr.
    [[nodiscard]] static Camera* main();

    // Width over height of the screen.
    [[nodiscard]] float aspect() const noexcept;
    [[nodiscard]] int pixelWidth() const noexcept;
    [[nodiscard]] int pixelHeight() const noexcept;

    // Ray from the near plane through a screen pixel (x, y; z ignored).
    [[nodiscard]] Ray RayThroughScreenPoint(const Vector3& screenPoint) const;
    [[nodiscard]] Ray RayThroughScreenPoint(const Vector2& screenPoint) const { return RayThroughScreenPoint(Vector3(screenPoint, 0)); }
    // Screen pixel of a world point; z is its depth in world units in front of
    // the camera (negative behind it, where x and y are not meaningful).
    [[nodiscard]] Vector3 ScreenPointOf(const Vector3& world) const;
    // The world point at pixel (x, y) and depth z in front of the camera.
    [[nodiscard]] Vector3 ScreenToWorldPoint(const Vector3& screenPoint) const;
    // Viewport coordinates: 0..1 across the screen, z as above.
    [[nodiscard]] Vector3 ViewportPointOf(const Vector3& world) const;
    [[nodiscard]] Ray RayThroughViewportPoint(const Vector3& viewportPoint) const;

    [[nodiscard]] Matrix4 WorldToCameraMatrix() const;  // view matrix (camera looks along +Z)
    [[nodiscard]] Matrix4 ProjectionMatrix() const;     // perspective into OpenGL clip space

protected:
    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace Engine
