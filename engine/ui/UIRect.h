// UIRect: the rectangle of a UI object.
//
// It sits next to the object's Transform (it does not replace it). The
// rectangle is described by anchors (fractions of the parent
// rectangle, min and max corners), a pivot (fraction of the own rectangle), a
// size delta (own size minus the anchored span of the parent) and an anchored
// position (pivot offset from the anchor reference point). Rotation and scale
// come from the Transform.
//
// Who owns the position. When the parent has a UIRect, the UI layout
// pass writes `transform.localPosition.xy` = anchor reference + anchorOffset
// each frame (z is left as it is). Code may move the object either way: set
// `anchorOffset`, or write the Transform (localPosition, SetPosition, a
// tween of either); a Transform write since the last layout pass is adopted
// into anchorOffset at the next one. When both changed, anchorOffset
// wins. Without a parent rectangle (a canvas root) the Transform is the truth
// and anchorOffset only mirrors localPosition.xy.
//
// Units are the parent canvas's units: reference pixels for a screen canvas
// (1080 x 1920 reference scaled to the screen), plain local units for a
// world-space canvas.
#pragma once

#include "engine/core/SceneObject.h"
#include "engine/ui/Rect.h"

namespace Engine {

class Canvas;
class Camera;
class CanvasGroup;
class Graphic;
class LayoutGroup;
class ContentSizeFitter;
class Selectable;
class ClipRect;
class SafeAreaFitter;
class Slider;
class Text;

enum class RectAxis { Horizontal = 0, Vertical = 1 };

// What the layout pass found for a rectangle in the current frame (read by
// raycasts and the draw list; valid when `frame` is the layout's frame).
struct RectFrameState {
    Matrix4 world{1.0f};      // local-to-world of the object
    Rect rect;                // local rectangle
    Vector3 corners[4];       // world corners: bottom-left, top-left, top-right, bottom-right
    Rect bounds;              // x/y bounds of the corners (screen pixels on overlay canvases)
    bool axisAligned = true;  // corners form an x/y-aligned rectangle
    Canvas* canvas = nullptr; // nearest canvas (sorting) and its root
    Canvas* rootCanvas = nullptr;
    float alpha = 1;            // product of canvas-group alphas
    bool interactable = true;   // every group on the way is interactable
    bool blocksPointer = true; // every group on the way blocks raycasts
    bool clipped = false;       // inside a ClipRect
    Rect clip;                  // clip rectangle, world x/y (screen pixels on overlay canvases)
    int64_t frame = -1;         // layout pass that wrote this
    int depth = 0;              // draw order within the root canvas
};

// A point (x, y, 0) of a rectangle's local space through its world matrix.
inline Vector3 AffinePoint(const Matrix4& m, float x, float y) noexcept {
    return Vector3(m[3]) + Vector3(m[0]) * x + Vector3(m[1]) * y;
}

// The UI components on a rectangle's object, found by the layout pass and
// kept until the object's component list changes (count or last component).
struct UIParts {
    Canvas* canvas = nullptr;
    CanvasGroup* group = nullptr;
    Graphic* graphics[4] = {};
    int graphicCount = 0;
    LayoutGroup* layout = nullptr;
    ContentSizeFitter* fitter = nullptr;
    Selectable* selectables[4] = {};
    int selectableCount = 0;
    Slider* slider = nullptr;
    Text* text = nullptr;
    ClipRect* mask = nullptr;
    SafeAreaFitter* safeArea = nullptr;
    size_t componentCount = ~size_t(0);
    uint64_t lastComponentId = 0;
};

class UIRect final : public Behaviour<UIRect> {
public:
    UIRect();

    // ---- authored -----------------------------------------------------------
    Vector2 anchorMin{0.5f, 0.5f};      // fractions of the parent rectangle, 0..1
    Vector2 anchorMax{0.5f, 0.5f};      // fractions of the parent rectangle, 0..1, >= anchorMin
    Vector2 pivot{0.5f, 0.5f};          // fraction of the own rectangle, usually 0..1
    Vector2 sizeOffset{100.0f, 100.0f};  // canvas units; the size when both anchors meet
    Vector2 anchorOffset{0, 0};     // canvas units, pivot from the anchor reference

    // ---- geometry, computed on demand from the current fields -------------------
    // Local rectangle (origin at the pivot).
    [[nodiscard]] Rect rect() const;
    [[nodiscard]] Vector2 size() const { return rect().size(); }
    [[nodiscard]] UIRect* parentRect() const;
    // Corners in the object's local space, then world space: bottom-left,
    // top-left, top-right, bottom-right (clockwise from bottom-left).
    void GetLocalCorners(Vector3 out[4]) const;
    void GetWorldCorners(Vector3 out[4]) const;
    // Sets sizeOffset so the size along `axis` is `size` with the current anchors.
    void SetSizeKeepingAnchors(RectAxis axis, float size);
    // Edges as offsets from the anchor corners (offsetMin / offsetMax).
    [[nodiscard]] Vector2 offsetMin() const { return anchorOffset - sizeOffset * pivot; }
    [[nodiscard]] Vector2 offsetMax() const { return anchorOffset + sizeOffset * (Vector2(1) - pivot); }
    void SetOffsetMin(const Vector2& v);
    void SetOffsetMax(const Vector2& v);
    // Stretches to the parent's full rectangle (anchors 0..1, no offsets).
    void StretchToParent();

    // Screen point to the rectangle's local space, on the rectangle's plane.
    // Overlay canvases need no camera; world-space ones use `camera` (or the
    // main camera). False when the ray misses the plane.
    bool ScreenPointToLocalPoint(const Vector2& screen, Vector2& local, Camera* camera = nullptr) const;
    [[nodiscard]] bool ContainsScreenPoint(const Vector2& screen, Camera* camera = nullptr) const;
    // Centre of the rectangle in screen pixels (the main camera for world-space canvases).
    [[nodiscard]] Vector2 ScreenCenter(Camera* camera = nullptr) const;

    // ---- used by the layout pass -------------------------------------------------------
    // The anchor reference point in the parent's local space.
    [[nodiscard]] Vector2 AnchorReference(const Rect& parentRect) const;
    [[nodiscard]] Rect ComputeRect(const Rect* parentRect) const;
    // Adopts a Transform write, then writes localPosition.xy (layout pass).
    void ApplyLayout(const Rect* parentRect);
    [[nodiscard]] const RectFrameState& frameState() const noexcept { return _frame; }
    RectFrameState& mutableFrameState() noexcept { return _frame; }
    // The object's UI components (refreshed when its component list changed).
    const UIParts& Parts();
    // Visible (laid out) in the latest layout pass.
    [[nodiscard]] bool WasLaidOut() const noexcept;

    // Adds a UIRect to the object if it has none; returns it.
    static UIRect& Ensure(SceneObject& object);

private:
    Vector2 _appliedLocal{0, 0};     // localPosition.xy the layout last wrote
    Vector2 _appliedAnchored{0, 0};  // anchorOffset that produced it
    RectFrameState _frame;
    UIParts _parts;
};

}  // namespace Engine
