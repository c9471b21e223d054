// ModelStage: a place in the 3D world seen through a window of the interface.
//
// The upgrade screen shows its unit models in the world, drawn before the
// overlay: the screen leaves a clear window (`_window`) and this component
// keeps its object where the main camera sees the middle of the window's
// lower edge, `_depth` world units in front of the camera, turned to face the
// camera and upright on the screen, so a model stands in the window.
// Its world scale stays `_scale` whatever its parents' scale, so it may hang
// under a canvas (and so be shown and hidden with it) while what it holds
// keeps world sizes. It follows the window and the camera after every frame's
// updates; without either, or before the window's first layout, it stays
// where it is.
#pragma once

#include "engine/core/Fwd.h"
#include "engine/core/SceneObject.h"

namespace Engine {
class UIRect;
}

namespace Corvalis::Scripts::UI::Upgrade {

class ModelStage final : public Engine::Behaviour<ModelStage> {
public:
    // Moves the object to the window's centre as the camera sees it now.
    void Place();

    static void RegisterFields(Engine::TypeBuilder<ModelStage>& t);

protected:
    void OnEnabled() override { Place(); }
    void AfterUpdate() override { Place(); }

private:
    Engine::Ref<Engine::UIRect> _window;  // authored: the clear part of the screen the models show through
    float _depth = 7;                            // world units in front of the camera, 0.5..500
    float _scale = 1;                            // world scale of the object, 0.01..100
    float _turn = 0;                             // degrees about the object's vertical, added to facing the camera
};

}  // namespace Corvalis::Scripts::UI::Upgrade
