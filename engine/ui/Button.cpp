#include "engine/ui/Button.h"

#include "engine/ui/CanvasGroup.h"

namespace Engine {

void Button::OnPointerClick(const PointerEventData&) { Press(); }

Button::PressObserver Button::s_pressObserver = nullptr;

void Button::SetPressObserver(PressObserver observer) noexcept { s_pressObserver = observer; }

void Button::Press() {
    if (!isEnabledInScene()) return;
    if (!IsInteractable()) {
        // A screen whose groups hold every control (an overlay, a fade) refuses nothing in particular.
        if (!interactable && CanvasGroup::EffectiveInteractable(*gameObject())) onRefusedClick.Invoke();
        return;
    }
    if (s_pressObserver) s_pressObserver(*this);
    onClick.Invoke();
}

}  // namespace Engine
