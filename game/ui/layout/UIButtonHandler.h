// UIButtonHandler: pointer-down and pointer-up on a UI element as two events,
// for controls that act while held (the press and the release, not a click).
#pragma once

#include "engine/core/Fwd.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UIEvent.h"
#include "game/foundations/CustomAction.h"

namespace Corvalis::Scripts::UI {

class UIButtonHandler final : public Engine::Behaviour<UIButtonHandler>,
                              public Engine::PointerDownHandler,
                              public Engine::PointerUpHandler {
public:
    Engine::UIEvent<> onClick;     // kept for listeners that expect it; never raised
    Utils::CustomAction<> onDown;  // the pointer went down on the element
    Utils::CustomAction<> onUp;    // that press ended, wherever the pointer is

    void OnPointerDown(const Engine::PointerEventData& eventData) override;
    void OnPointerUp(const Engine::PointerEventData& eventData) override;
};

}  // namespace Corvalis::Scripts::UI
