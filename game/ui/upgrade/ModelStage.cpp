#include "game/ui/upgrade/ModelStage.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/physics/Camera.h"
#include "engine/ui/UIRect.h"

namespace Corvalis::Scripts::UI::Upgrade {

void ModelStage::Place() {
    const Engine::UIRect* window = _window.Get();
    const Engine::Camera* camera = Engine::Camera::main();
    if (!window || !camera) return;
    Engine::Transform& t = transform();
    // Never laid out yet (the canvas just shown): its corners mean nothing until the layout pass.
    if (window->frameState().frame < 0) return;
    // Overlay canvases put their objects at screen pixels; the object stands on the window's lower edge.
    Engine::Vector3 corners[4];
    window->GetWorldCorners(corners);
    const Engine::Vector3 foot{(corners[0].x + corners[2].x) / 2, std::min(corners[0].y, corners[2].y), _depth};
    t.SetPosition(camera->ScreenToWorldPoint(foot));
    // Upright on the screen, its front towards the camera.
    t.SetRotation(camera->transform().rotation() * Engine::EulerDegrees({0, 180 + _turn, 0}));

    const Engine::Transform* parent = t.parent();
    const Engine::Vector3 parentScale = parent ? parent->lossyScale() : Engine::Vector3(1);
    if (parentScale.x != 0 && parentScale.y != 0 && parentScale.z != 0)
        t.localScale = Engine::Vector3(_scale) / parentScale;
}

void ModelStage::RegisterFields(Engine::TypeBuilder<ModelStage>& t) {
    t.Field("_window", &ModelStage::_window)
        .Field("_depth", &ModelStage::_depth, Engine::Range{0.5, 500}, "world units")
        .Field("_scale", &ModelStage::_scale, Engine::Range{0.01, 100})
        .Field("_turn", &ModelStage::_turn, Engine::Range{-360, 360}, "degrees");
}

BK_REGISTER_TYPE(ModelStage, "ModelStage") { ModelStage::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI::Upgrade
