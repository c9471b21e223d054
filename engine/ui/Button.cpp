#include "engine/ui/Button.h"

namespace Engine {

void Button::OnPointerClick(const PointerEventData&) { Press(); }

Button::PressObserver Button::s_pressObserver = nullptr;

void Button::SetPressObserver(PressObserver observer) noexcept { s_pressObserver = observer; }

void Button::Press() {
    if (!isEnabledInScene() || !IsInteractable()) return;
    if (s_pressObserver) s_pressObserver(*this);
    onClick.Invoke();
}

}  // namespace Engine
