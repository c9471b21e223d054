/*
 * Static input queries that keep no state here: each call goes to the object InputSystem::Get()
 * returns, and only the pointer position, touch count and indexed touch are adapted on the way
 * back.
 */
#include "engine/input/Input.h"

#include "engine/input/InputSystem.h"

namespace Engine {

bool Input::ButtonWentDown(int button) { return InputSystem::Get().ButtonDown(button); }
bool Input::ButtonIsDown(int button) { return InputSystem::Get().ButtonHeld(button); }
bool Input::ButtonWentUp(int button) { return InputSystem::Get().ButtonUp(button); }

Vector3 Input::mousePosition() {
    const Vector2 p = InputSystem::Get().PointerPosition();
    // Widens the 2D position with z = 0, so (120, 45) becomes (120, 45, 0).
    return {p.x, p.y, 0};
}

Vector2 Input::mouseDelta() { return InputSystem::Get().PointerDelta(); }
bool Input::mousePresent() { return InputSystem::Get().MouseSeen(); }

int Input::touchCount() { return static_cast<int>(InputSystem::Get().Touches().size()); }

Touch Input::GetTouch(int index) {
    const auto& t = InputSystem::Get().Touches();
    // With two touches, 0 and 1 are valid; -1 or 2 yields a default Touch instead of indexing
    // outside the vector.
    if (index < 0 || index >= static_cast<int>(t.size())) return Touch{};
    return t[static_cast<size_t>(index)];
}

// Hands on a reference without copying the list, whereas GetTouch returns one touch by value.
const std::vector<Touch>& Input::touches() { return InputSystem::Get().Touches(); }

}  // namespace Engine
