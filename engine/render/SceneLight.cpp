/*
 * Swaps the render system's light for this object's own while it is enabled and puts the old one
 * back afterwards. _before carries the replaced light from OnEnabled to OnDisabled.
 */
#include "engine/render/SceneLight.h"

#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace Engine {

BK_REGISTER_TYPE(SceneLight, "SceneLight") {
    t.Field("direction", &SceneLight::direction)
        .Field("color", &SceneLight::color)
        .Field("ambientSky", &SceneLight::ambientSky)
        .Field("ambientGround", &SceneLight::ambientGround);
}

void SceneLight::OnEnabled() {
    RenderSystem* render = World::Current().FindSystem<RenderSystem>();
    // _applied stays false here, so OnDisabled restores nothing.
    if (!render) return;
    _before = render->settings.light;
    // A zero direction would light nothing: keep the one before.
    const Vector3 way = glm::length(direction) > 1e-6f ? glm::normalize(direction) : _before.direction;
    render->settings.light = {way, color, ambientSky, ambientGround};
    _applied = true;
}

void SceneLight::OnDisabled() {
    if (!_applied) return;
    // Cleared first, so a second call cannot restore the old light again.
    _applied = false;
    if (RenderSystem* render = World::Current().FindSystem<RenderSystem>()) render->settings.light = _before;
}

}  // namespace Engine
