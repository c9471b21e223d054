// Small builders for UI trees in tests.
#pragma once

#include "engine/core/Screen.h"
#include "engine/ui/UI.h"
#include "Harness.h"

namespace UITest {

using namespace Engine;

// A screen overlay canvas root.
inline Canvas& MakeCanvas(World& w, const std::string& name, int sortingOrder = 0) {
    // No parent is passed, so the canvas becomes a root object. The callers create a scene first.
    SceneObject* o = w.CreateObject(name);
    o->AddComponent<UIRect>();
    Canvas* c = o->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    return *c;
}

// A rectangle under `parent` with the given anchors, pivot, size and position.
inline UIRect& MakeRect(World& w, SceneObject& parent, const std::string& name, Vector2 anchorMin = {0.5f, 0.5f},
                               Vector2 anchorMax = {0.5f, 0.5f}, Vector2 pivot = {0.5f, 0.5f},
                               Vector2 size = {100, 100}, Vector2 position = {0, 0}) {
    SceneObject* o = w.CreateObject(name, &parent.transform());
    UIRect* rt = o->AddComponent<UIRect>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    // With both anchors at one point this is the rectangle's full size. With the anchors spread
    // apart it is added to the span between them.
    rt->sizeOffset = size;
    rt->anchorOffset = position;
    return *rt;
}

// Anchors and pivot are all centred, so position is the offset between the parent's centre and the
// image's centre.
inline Image& MakeImage(World& w, SceneObject& parent, const std::string& name, Vector2 size = {100, 100},
                        Vector2 position = {0, 0}) {
    UIRect& rt = MakeRect(w, parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, size, position);
    return *rt.gameObject()->AddComponent<Image>();
}

// The button goes on the same object as the image, so the image can be reached from the button
// through gameObject().
inline Button& MakeButton(World& w, SceneObject& parent, const std::string& name, Vector2 size = {300, 120},
                          Vector2 position = {0, 0}) {
    Image& img = MakeImage(w, parent, name, size, position);
    return *img.gameObject()->AddComponent<Button>();
}

// Full-screen image under a canvas.
inline Image& MakeFullScreenImage(World& w, SceneObject& parent, const std::string& name) {
    // Anchors at (0, 0) and (1, 1) with a zero size offset make the image follow its parent's
    // size: under a 1080 by 1920 canvas it is 1080 by 1920.
    UIRect& rt = MakeRect(w, parent, name, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
    return *rt.gameObject()->AddComponent<Image>();
}

// Counts the pointer callbacks it receives.
class PointerProbe : public Behaviour<PointerProbe>,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public PointerClickHandler,
                     public BeginDragHandler,
                     public DragHandler,
                     public EndDragHandler {
public:
    int downs = 0, ups = 0, clicks = 0, beginDrags = 0, drags = 0, endDrags = 0;
    // Written by down, up and drag but not by click, begin or end, so after those it still holds
    // the position of an earlier event.
    Vector2 lastPosition{0};
    void OnPointerDown(const PointerEventData& e) override { ++downs; lastPosition = e.position; }
    void OnPointerUp(const PointerEventData& e) override { ++ups; lastPosition = e.position; }
    void OnPointerClick(const PointerEventData&) override { ++clicks; }
    void OnBeginDrag(const PointerEventData&) override { ++beginDrags; }
    void OnDrag(const PointerEventData& e) override { ++drags; lastPosition = e.position; }
    void OnEndDrag(const PointerEventData&) override { ++endDrags; }
};

// Resets the screen to its default size when the test ends.
struct ScreenGuard {
    // Resetting here too drops a size left by an earlier test. The tests declare the guard before
    // the harness, so its destructor runs after the harness is gone.
    ScreenGuard() { Screen::Reset(); }
    ~ScreenGuard() { Screen::Reset(); }
};

}  // namespace UITest
