// Selectable: the shared part of controls that react to the pointer (Button,
// Slider): interactability and the colour tint of a target graphic.
//
// A control is interactable when its own `interactable` is set and every
// canvas group above it is interactable. Its state is Disabled (not
// interactable), Pressed (the pointer went down on it and is still held,
// wherever it is now) or Normal; the target graphic (authored, or the
// Graphic on the same object) is tinted with the state's colour x
// colorMultiplier. The tint is applied at once (no fade) each layout pass.
#pragma once

#include "engine/core/SceneObject.h"
#include "engine/ui/PointerEvents.h"

namespace Engine {

class Graphic;

enum class SelectableTransition { None = 0, ColorTint = 1 };
enum class SelectionState { Normal = 0, Highlighted, Pressed, Selected, Disabled };

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.9608f, 0.9608f, 0.9608f, 1};
    Color pressedColor{0.7843f, 0.7843f, 0.7843f, 1};
    Color selectedColor{0.9608f, 0.9608f, 0.9608f, 1};
    Color disabledColor{0.7843f, 0.7843f, 0.7843f, 0.5f};
    float colorMultiplier = 1;  // 1..5
    float fadeDuration = 0.1f;  // kept for content; tints apply at once
    friend bool operator==(const ColorBlock&, const ColorBlock&) = default;
};

class Selectable : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    bool interactable = true;
    SelectableTransition transition = SelectableTransition::ColorTint;
    ColorBlock colors;
    Ref<Graphic> targetGraphic;  // defaults to the Graphic on this object

    // Own flag and every canvas group above.
    [[nodiscard]] bool IsInteractable() const;
    [[nodiscard]] SelectionState currentState() const;
    [[nodiscard]] bool isPressed() const noexcept { return _pressed; }
    [[nodiscard]] Graphic* target() const;
    // Sets the target's tint for the current state (layout pass); `sameObject`
    // is the first Graphic on this object, the target when none is authored.
    void ApplyTransition(bool groupsInteractable, Graphic* sameObject);

    void OnPointerDown(const PointerEventData& eventData) override;
    void OnPointerUp(const PointerEventData& eventData) override;

protected:
    void OnDisabled() override;

private:
    bool _pressed = false;
};

}  // namespace Engine
