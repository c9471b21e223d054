/*
 * Projects a world target through the main camera in AfterUpdate and moves this object there when
 * the projected point has shifted.
 */
#include "game/ui/layout/WorldPointFollower.h"

#include "engine/core/Fields.h"
#include "engine/physics/Camera.h"
#include "engine/ui/Canvas.h"

namespace Corvalis::Scripts::UI {

void WorldPointFollower::AfterUpdate() {
    const Engine::SceneObject* target = _target.Get();
    const Engine::Camera* camera = Engine::Camera::main();
    const Engine::Canvas* canvas = Engine::FindCanvasInParents(*gameObject());
    if (!target || !camera || !canvas) return;
    const Engine::Vector3 screen = camera->ScreenPointOf(target->transform().position());
    if (screen.z <= 0) return;  // behind the camera
    const Engine::Vector2 at(screen.x, screen.y);
    // Shifts under a hundredth of a pixel are ignored. The far-off starting value of _placedAt
    // lets the first visible point through.
    if (glm::distance(at, _placedAt) < 0.01f) return;
    _placedAt = at;
    const Engine::Canvas* root = canvas->rootCanvas();
    // Turns the offset from canvas units into pixels: an offset of 10 at scale 2 moves the object
    // 20 pixels. Its z is kept.
    const float scale = root ? root->scaleFactor() : 1.0f;
    Engine::Transform& t = gameObject()->transform();
    // Overlay canvases place their objects in screen pixels.
    t.SetPosition({screen.x + _offset.x * scale, screen.y + _offset.y * scale, t.position().z});
}

void WorldPointFollower::RegisterFields(Engine::TypeBuilder<WorldPointFollower>& t) {
    t.Field("_target", &WorldPointFollower::_target).Field("_offset", &WorldPointFollower::_offset);
}

BK_REGISTER_TYPE(WorldPointFollower, "WorldPointFollower") { WorldPointFollower::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI
