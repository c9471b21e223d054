// WorldPointFollower: keeps a UI object over a point of the battlefield.
//
// On an object under a screen overlay canvas. After a frame in which the
// target's place on the screen changed (the camera was fitted to the screen,
// the screen turned), it puts the object where the main camera shows its
// target's position, moved by `_offset` canvas units, so what points at the
// field (the tutorial's finger) still points at it. In between it leaves the
// object alone: children placed elsewhere on the screen stay where they were put.
#pragma once

#include "engine/core/Fwd.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

namespace Corvalis::Scripts::UI {

class WorldPointFollower final : public Engine::Behaviour<WorldPointFollower> {
public:
    static void RegisterFields(Engine::TypeBuilder<WorldPointFollower>& t);

protected:
    void AfterUpdate() override;

private:
    Engine::Ref<Engine::SceneObject> _target;  // authored: the point of the world to stay over
    Engine::Vector2 _offset{0.0f};              // canvas units from that point's place on the screen
    Engine::Vector2 _placedAt{-1e9f};           // the screen point last followed, pixels
};

}  // namespace Corvalis::Scripts::UI
