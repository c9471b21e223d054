// SceneLight: a scene's own sunlight and sky fill.
//
// While enabled it sets the render system's light to its authored values, so
// each battlefield has its own light (a pale winter sun, a warm summer one, a
// low dusty one); when disabled or destroyed it puts back the light that was
// there before, so the next scene starts from the default again. The sky
// colour behind everything is the camera's `backgroundColor`.
#pragma once

#include "engine/core/SceneObject.h"
#include "engine/render/RenderFrame.h"

namespace Engine {

class SceneLight final : public Behaviour<SceneLight> {
public:
    // ---- authored (defaults: the render system's own light) -------------------------
    Vector3 direction{-0.45f, -0.8f, 0.4f};  // the way the light travels; need not be unit length
    Vector3 color{0.82f, 0.78f, 0.7f};
    Vector3 ambientSky{0.52f, 0.56f, 0.64f};
    Vector3 ambientGround{0.3f, 0.28f, 0.25f};

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    LightSettings _before;  // the light this one replaced
    bool _applied = false;
};

}  // namespace Engine
