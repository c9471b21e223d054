/*
 * Both click paths meet in Press, which ignores disabled or non-interactable buttons.
 */
#include "engine/ui/Button.h"

namespace Engine {

void Button::OnPointerClick(const PointerEventData&) { Press(); }

void Button::Press() {
    if (!isEnabledInScene() || !IsInteractable()) return;
    onClick.Invoke();
}

}  // namespace Engine
