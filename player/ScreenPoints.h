// Where the built-in player presses to reach a control.
#pragma once

#include "engine/core/Math.h"
#include "engine/ui/UIRect.h"

namespace Player {

// The centre of a control on the screen (overlay canvases: world corners are pixels).
inline Engine::Vector2 ScreenCentreOf(const Engine::UIRect& rect) {
    Engine::Vector3 corners[4];
    rect.GetWorldCorners(corners);
    return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
}

}  // namespace Player
