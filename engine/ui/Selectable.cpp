/*
 * Works out whether a control is disabled, pressed or normal, and tints its graphic to match from
 * the pressed flag that the pointer handlers keep.
 */
#include "engine/ui/Selectable.h"

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace Engine {

bool Selectable::IsInteractable() const {
    return interactable && gameObject() && CanvasGroup::EffectiveInteractable(*gameObject());
}

Graphic* Selectable::target() const {
    if (Graphic* g = targetGraphic.Get()) return g;
    return gameObject() ? gameObject()->Get<Graphic>() : nullptr;
}

SelectionState Selectable::currentState() const {
    // Disabled wins over Pressed, so a control switched off while held shows as disabled at once.
    if (!IsInteractable()) return SelectionState::Disabled;
    if (_pressed) return SelectionState::Pressed;
    return SelectionState::Normal;
}

void Selectable::ApplyTransition(bool groupsInteractable, Graphic* sameObject) {
    Graphic* g = targetGraphic.Get();
    if (!g) g = sameObject;
    if (!g) return;
    if (transition != SelectableTransition::ColorTint) {
        // White removes a tint left from an earlier ColorTint setting.
        g->SetTint(Color(1));
        return;
    }
    Color c = colors.normalColor;
    if (!interactable || !groupsInteractable) c = colors.disabledColor;
    else if (_pressed) c = colors.pressedColor;
    g->SetTint(c * colors.colorMultiplier);
}

void Selectable::OnPointerDown(const PointerEventData&) {
    if (IsInteractable()) _pressed = true;
}

void Selectable::OnPointerUp(const PointerEventData&) { _pressed = false; }

// Without this, a control disabled while held could come back still pressed.
void Selectable::OnDisabled() { _pressed = false; }

}  // namespace Engine
