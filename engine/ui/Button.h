// Button: raises onClick when a press that went down on it ends over it
// (no drag took it over) while it is interactable. The same press on a
// button whose own `interactable` is off, where its canvas groups would let
// it be pressed, raises onRefusedClick instead: a control can tell the
// player why nothing happened (a price not covered) rather than stay mute.
#pragma once

#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace Engine {

class Button final : public Behaviour<Button, Selectable>, public PointerClickHandler {
public:
    UIEvent<> onClick;
    UIEvent<> onRefusedClick;  // clicked while its own interactable was off

    void OnPointerClick(const PointerEventData& eventData) override;
    // Clicks the button as a press would (interactable and active only); for
    // code paths that mimic a tap. Tests click through the pointer (UITestDriver).
    void Press();

    // One process-wide listener told of every press that clicks a button
    // (the game ticks a sound); null for none.
    using PressObserver = void (*)(const Button&);
    static void SetPressObserver(PressObserver observer) noexcept;

private:
    static PressObserver s_pressObserver;
};

}  // namespace Engine
