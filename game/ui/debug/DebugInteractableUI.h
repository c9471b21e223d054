// DebugInteractableUI: a value stepper of the debug panel, a label between a
// left and a right arrow button. It holds no value of its own: the panel
// listens to the arrows, changes its value and writes the label back.
#pragma once

#include <string>

#include "engine/core/Fwd.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace Corvalis::Scripts::UI::DebugUI {

class DebugInteractableUI final : public Engine::Behaviour<DebugInteractableUI> {
public:
    using Action = Engine::UIEvent<>::Listener;

    // Attach or detach a listener on the arrow's click; an arrow left unauthored does nothing.
    void SubscribeOnLeftArrow(const Action& action);
    void SubscribeOnRightArrow(const Action& action);
    void UnsubscribeOnLeftArrow(const Action& action);
    void UnsubscribeOnRightArrow(const Action& action);

    // Both arrows, or one, take clicks or refuse them.
    void SetInteractable(bool interactable);
    void SetLeftArrowInteractable(bool interactable);
    void SetRightArrowInteractable(bool interactable);

    void SetText(const std::string& newText);

    static void RegisterFields(Engine::TypeBuilder<DebugInteractableUI>& t);

private:
    Engine::Ref<Engine::Button> _leftArrow;       // authored
    Engine::Ref<Engine::Button> _rightArrow;      // authored
    Engine::Ref<Engine::Text> _changeableText;    // authored: the value's label
};

}  // namespace Corvalis::Scripts::UI::DebugUI
