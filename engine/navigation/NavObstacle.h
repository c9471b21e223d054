// Says how an object carves the navigation surface, where the default rule
// (NavSurface.h) is not what the content wants.
//
// Put it on a castle, gate or obstacle template root. It governs the colliders
// of its object and of every descendant (the nearest NavObstacle up the parents
// decides):
//   carve = false          none of those colliders carve;
//   carve = true, no size  all of them carve, triggers and ignored layers included;
//   carve = true, size     this box carves instead of those colliders.
// A disabled NavObstacle has no say: its colliders follow the default rule.
// It is read when the surface is (re)built, not every frame.
#pragma once

#include "engine/core/SceneObject.h"
#include "engine/core/Math.h"

namespace Engine {

class NavObstacle : public Behaviour<NavObstacle> {
public:
    bool carve = true;        // see above
    Vector3 center{0, 0, 0};  // local to the object: centre of the carved box
    Vector3 size{0, 0, 0};    // local to the object, world units; all zero = carve the colliders

    [[nodiscard]] bool HasBox() const noexcept { return size.x > 0 && size.y > 0 && size.z > 0; }
};

}  // namespace Engine
