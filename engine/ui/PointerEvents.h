// Pointer callbacks that any component may receive.
//
// A component implements one or more of these interfaces next to its
// Component base (`class Unit : public Behaviour<Unit>, public PointerDownHandler`).
// The UI system (UISystem.h) sends them for the primary pointer:
//
//   OnPointerDown   the pointer went down over the object (or a child of it
//                   that has no handler of its own)
//   OnPointerUp     the press that went down on this object ended, wherever
//                   the pointer is now
//   OnPointerClick  the press ended over the same object it went down on, and
//                   no drag took it over
//   OnBeginDrag / OnDrag / OnEndDrag
//                   the pointer moved more than the drag threshold while held;
//                   OnDrag every frame it moves after that
//
// The target is found from the object hit
// (a UI graphic, or a collider under the camera ray when no UI is hit), walk
// up the parents to the first object that has an active, enabled component
// implementing the interface; every such component on that object is called.
// Calls happen in the RoutePointer step of the frame (Frame.h), on the main thread.
#pragma once

#include "engine/core/SceneObject.h"
#include "engine/core/Math.h"

namespace Engine {

class Canvas;

// What a raycast of the pointer found.
struct RaycastResult {
    SceneObject* gameObject = nullptr;  // the graphic's or the collider's object
    Canvas* canvas = nullptr;          // for UI hits; nullptr for colliders
    Vector3 worldPosition{0};          // hit point (screen pixels for overlay canvases)
    float distance = 0;                // along the camera ray (colliders, world canvases)
    int sortingOrder = 0;              // of the canvas
    int depth = 0;                     // draw order within the canvas (later = on top)
    bool isUI = false;
    [[nodiscard]] bool isValid() const noexcept { return gameObject != nullptr; }
};

struct PointerEventData {
    Vector2 position{0};       // screen pixels, origin bottom-left, y up
    Vector2 delta{0};          // movement since the last frame, pixels
    Vector2 pressPosition{0};  // where the current press went down
    SceneObject* pointerEnter = nullptr;      // object under the pointer now
    SceneObject* pointerPress = nullptr;      // object that received OnPointerDown (or the click target)
    SceneObject* rawPointerPress = nullptr;   // object hit at the press, handler or not
    SceneObject* pointerDrag = nullptr;       // object receiving drag callbacks
    RaycastResult pointerCurrentRaycast;     // hit under the pointer this frame
    RaycastResult pointerPressRaycast;       // hit when the press went down
    bool dragging = false;
    bool eligibleForClick = false;
    int clickCount = 0;
    double clickTime = 0;  // unscaled seconds of the last click
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& eventData) = 0;
};

class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& eventData) = 0;
};

class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& eventData) = 0;
};

class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEventData& eventData) = 0;
};

class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEventData& eventData) = 0;
};

// Called on the drag target when a press goes down (before any drag starts).
class InitializePotentialDragHandler {
public:
    virtual ~InitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(const PointerEventData& eventData) = 0;
};

class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& eventData) = 0;
};

class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnDrag(const PointerEventData& eventData) = 0;
};

class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void OnEndDrag(const PointerEventData& eventData) = 0;
};

}  // namespace Engine
