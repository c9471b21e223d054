// UITestDriver: clicks and drags UI controls the way a person does, through
// the scripted pointer (InputSystem) and the real routing, for tests and the
// autoplay.
//
//   UITestDriver ui(h.world);
//   EXPECT_TRUE(ui.Click("HUD/Panel/UpgradeButton"));   // steps the frames it needs
//
// A control is found by its path ("Root/Child/Leaf") or, failing that, by
// the name of any active object (first in hierarchy order). Click presses at
// the centre of its rectangle on screen, releases in the next frame and
// reports whether the button's onClick ran; when something else lies on top,
// the tap still happens (as it would for a person) and the error says what
// took it.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/World.h"
#include "engine/ui/Rect.h"

namespace Engine {

class Button;
class UIRect;

class UITestDriver {
public:
    explicit UITestDriver(World& world) : _world(world) {}

    // An active object by path or name, or nullptr.
    [[nodiscard]] SceneObject* Find(std::string_view pathOrName) const;
    [[nodiscard]] Button* FindButton(std::string_view pathOrName) const;
    // Screen centre of an object's rectangle (after a layout pass).
    [[nodiscard]] Vector2 ScreenCenter(SceneObject& object) const;

    // Taps the button; true when its onClick ran. `error` says why not.
    bool Click(std::string_view pathOrName, std::string* error = nullptr);
    bool Click(Button& button, std::string* error = nullptr);
    // Press at `screen`, release in the next frame (steps 2 frames).
    void Tap(const Vector2& screen);
    // Press at `from`, `frames` moves to `to`, release (steps frames + 2).
    void Drag(const Vector2& from, const Vector2& to, int frames = 10);
    // What the pointer would hit at a screen point: "Root/Child" or "" for nothing.
    [[nodiscard]] std::string HitPath(const Vector2& screen) const;

private:
    World& _world;
};

}  // namespace Engine
