// Pointer and touch input: the primary pointer (mouse button 0 or the first
// finger), the other mouse buttons and every touch, as they stand in the
// current frame.
//
// State changes once a frame, in the PollInput step (engine/core/Frame.h), from
// what the InputSystem was fed since the last frame: SDL events (the live
// source) or a script (tests, autoplay). Reading it is free and never
// changes it, so every component sees the same values all frame long.
//
// Conventions. Positions are screen pixels, origin at the bottom-left corner
// (engine/core/Screen.h). The mouse's left button is a touch pointer too:
// pressing it makes finger 0 begin, so code written for touches works with a
// mouse. With several fingers the first one down (while none was down) is
// the primary pointer and drives button 0 and mousePosition; the others are
// only touches. A press and a release never fall into the same frame: a
// click shorter than a frame is seen as down in one frame, up in the next.
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace Engine {

// What a finger did this frame.
enum class TouchState {
    Pressed,  // the finger touched the screen this frame
    Moved,    // it moved this frame
    Held,     // it is down and did not move this frame
    Lifted,   // it was lifted this frame (last frame it is listed)
    Lost,     // the system took it away (focus lost); last frame it is listed
};

struct Touch {
    int fingerId = 0;         // small number, stable while the finger is down; lowest free one is reused
    Vector2 position{0, 0};   // pixels, origin bottom-left
    Vector2 deltaPosition{0, 0};  // moved since the last frame
    Vector2 rawPosition{0, 0};    // where it began
    float frameDelta = 0;      // unscaled seconds since its last change
    int tapCount = 1;
    TouchState state = TouchState::Pressed;
};

class Input {
public:
    // Button 0 is the primary pointer (left mouse button or the primary finger);
    // 1 is the right and 2 the middle mouse button. Other numbers read false.
    [[nodiscard]] static bool ButtonWentDown(int button);  // went down this frame
    [[nodiscard]] static bool ButtonIsDown(int button);    // is down
    [[nodiscard]] static bool ButtonWentUp(int button);    // went up this frame
    // The primary pointer's position (z = 0); the mouse's hover position when no button is down.
    [[nodiscard]] static Vector3 mousePosition();
    // The pointer moved this frame by this many pixels.
    [[nodiscard]] static Vector2 mouseDelta();
    [[nodiscard]] static bool mousePresent();

    [[nodiscard]] static int touchCount();
    // Touches in the order their fingers went down; `index` in [0, touchCount).
    // Out of range gives a default touch.
    [[nodiscard]] static Touch GetTouch(int index);
    [[nodiscard]] static const std::vector<Touch>& touches();
};

}  // namespace Engine
