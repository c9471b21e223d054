/*
 * Drives UI controls through the scripted pointer and checks what came of it. A path is resolved
 * to an object, a layout pass gives its centre on screen, and a press and release there are queued
 * in the InputSystem before the world is stepped so the UI can react. Click judges success by a
 * temporary onClick listener, not by the raycast it makes beforehand, which serves the error text.
 */
#include "engine/ui/UITestDriver.h"

#include <functional>

#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"

namespace Engine {

SceneObject* UITestDriver::Find(std::string_view path) const {
    if (SceneObject* o = _world.Find(path)) return o;
    SceneObject* found = nullptr;
    std::function<void(SceneObject&)> visit = [&](SceneObject& o) {
        // An inactive object hides its whole subtree from this search.
        if (found || !o.activeInTree()) return;
        if (o.name == path) {
            found = &o;
            return;
        }
        const std::string p = o.Path();
        // Accepts a path tail that starts at a name boundary: "Panel/Button" (12 characters)
        // matches "HUD/Panel/Button" (16) because p[3] is '/', but not "HUD/MyPanel/Button", where
        // p[5] is 'y'.
        if (p.size() > path.size() && p.compare(p.size() - path.size(), path.size(), path) == 0 &&
            p[p.size() - path.size() - 1] == '/') {
            found = &o;
            return;
        }
        for (const auto& c : o.children()) visit(*c);
    };
    _world.ForEachRoot([&](SceneObject& r) {
        visit(r);
        return found == nullptr;
    });
    return found;
}

Button* UITestDriver::FindButton(std::string_view path) const {
    SceneObject* o = Find(path);
    return o ? o->Get<Button>() : nullptr;
}

Vector2 UITestDriver::ScreenCenter(SceneObject& object) const {
    UISystem::Get().Layout();
    auto* rt = object.Get<UIRect>();
    return rt ? rt->ScreenCenter() : Vector2(0);
}

std::string UITestDriver::HitPath(const Vector2& screen) const {
    UISystem& ui = UISystem::Get();
    ui.Layout();
    RaycastResult r;
    if (!ui.Raycast(screen, r)) return {};
    return r.gameObject ? r.gameObject->Path() : std::string();
}

bool UITestDriver::Click(std::string_view path, std::string* error) {
    Button* b = FindButton(path);
    if (!b) {
        if (error) *error = Find(path) ? "\"" + std::string(path) + "\" has no Button" : "no active object \"" + std::string(path) + "\"";
        return false;
    }
    return Click(*b, error);
}

bool UITestDriver::Click(Button& button, std::string* error) {
    // The click may destroy the button, so after the tap it is reached through this Ref.
    Ref<Button> ref(&button);
    const Vector2 at = ScreenCenter(*button.gameObject());
    std::string taker;
    {
        UISystem& ui = UISystem::Get();
        RaycastResult r;
        // Asked before the tap, because the tap's own effects may change what lies at this point.
        SceneObject* hit = ui.Raycast(at, r) ? r.gameObject : nullptr;
        SceneObject* handler = UISystem::GetEventHandler<PointerClickHandler>(hit);
        if (handler != button.gameObject()) taker = hit ? hit->Path() : std::string("nothing");
    }
    int clicks = 0;
    auto listener = button.onClick.AddListener(nullptr, [&clicks] { ++clicks; });
    Tap(at);
    // The listener holds a reference to the local `clicks`, so it must not outlive this call.
    if (Button* b = ref.Get()) b->onClick.RemoveListener(listener);
    if (clicks > 0) return true;
    if (error) {
        if (!taker.empty()) *error = "the tap at (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ") went to " + taker;
        else if (!ref) *error = "the button was destroyed";
        else if (!ref->IsInteractable()) *error = "the button is not interactable";
        else *error = "the button did not click";
    }
    return false;
}

void UITestDriver::Tap(const Vector2& screen) {
    InputSystem& in = InputSystem::Get();
    in.PressAt(screen);
    in.Release();
    _world.StepFrames(2);
}

void UITestDriver::Drag(const Vector2& from, const Vector2& to, int frames) {
    // Zero or negative `frames` count as 1, giving one move and 3 steps.
    InputSystem::Get().Swipe(from, to, std::max(1, frames));
    _world.StepFrames(std::max(1, frames) + 2);
}

}  // namespace Engine
