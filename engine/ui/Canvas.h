// Canvas: the root of a tree of UI objects, and its draw and event order.
//
// A root canvas (no canvas above it) is either a screen overlay or a
// world-space panel:
//
//   ScreenSpaceOverlay  drawn over the 3D scene in screen pixels. The canvas
//                       drives its own UIRect and Transform: it covers
//                       the screen, and its units are reference pixels scaled
//                       to the screen (`referenceResolution` 1080 x 1920 by
//                       default, matched between width and height by
//                       `matchWidthOrHeight`). World positions of objects
//                       under it are screen pixels (origin bottom-left), so a
//                       camera's screen point can be written straight into a
//                       UI object's position.
//   WorldSpace          a flat panel in the 3D world (health bars). Its
//                       Transform and sizeOffset are authored; one unit of the
//                       rectangle is one local unit of its Transform.
//
// A canvas below another canvas draws as part of its parent unless
// `overrideSorting` is set, in which case it sorts on its own with its own
// `sortingOrder`. Higher sorting orders draw on top and take the pointer
// first; equal orders go by hierarchy order (later on top).
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/ui/Rect.h"

namespace Engine {

class UIRect;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas final : public Behaviour<Canvas> {
public:
    // ---- authored -------------------------------------------------------------------
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;  // ScreenSpaceCamera is drawn as an overlay
    int sortingOrder = 0;              // higher draws on top and takes the pointer first
    bool overrideSorting = false;      // nested canvases only: sort on its own
    Vector2 referenceResolution{1080.0f, 1920.0f};  // reference pixels, > 0
    float matchWidthOrHeight = 0.5f;   // 0 = scale by width, 1 = by height, between: blended in log space
    bool pixelPerfect = false;         // kept for content; has no effect
    bool worldSpaceRaycasts = false;   // world-space roots: take the pointer through the main camera
                                       // (off by default, so health bars never steal a unit's press)
    // Nested canvases: lay the tree out again only when MarkChanged was called
    // or the canvas's own Transform or rectangle, or what it hangs from,
    // changed; else the last layout is reused. For many small panels whose
    // insides seldom change (health bars): whoever changes what is inside
    // (a child's transform, rectangle, activity) calls MarkChanged. A tree
    // with layout groups, fitters, safe areas or selectables is laid out
    // every time all the same (they act in the layout pass).
    bool layoutOnChange = false;
    // layoutOnChange canvases only: every change of the panel is followed by
    // MarkChanged: of what is inside, the looks of its images, and the
    // canvas's own Transform, rectangle and activity too. A world-space root
    // holding nothing but such panels (the health bars) is then laid out and
    // drawn as one run, reading nothing of a panel that was not marked.
    bool marksEveryChange = false;

    // ---- state --------------------------------------------------------------------
    [[nodiscard]] bool isTopLevel() const;
    [[nodiscard]] Canvas* rootCanvas() const;
    // Screen pixels per canvas unit (1 for world-space canvases).
    [[nodiscard]] float scaleFactor() const noexcept { return _scaleFactor; }
    // The order this canvas sorts with (its own when root or overriding, else its parent's).
    [[nodiscard]] int effectiveSortingOrder() const;
    [[nodiscard]] bool isWorldSpace() const;
    // Sorting key of the latest layout pass among canvases of equal order (hierarchy order).
    [[nodiscard]] int hierarchyOrder() const noexcept { return _hierarchyOrder; }

    // Scale factor for a screen and reference (blended between matching the width and the height).
    [[nodiscard]] static float ComputeScaleFactor(Vector2 screen, Vector2 reference, float match);

    // ---- used by the UI system -------------------------------------------------------
    // Root overlay canvases cover the screen: sets the UIRect and Transform.
    void FitToScreen(Vector2 screenSize);
    void SetHierarchyOrder(int order) noexcept { _hierarchyOrder = order; }
    // Something inside changed: the next layout pass lays this canvas out again.
    void MarkChanged() noexcept {
        if (!_changed && _markedInto) _markedInto->push_back(_runIndex);
        _changed = true;
    }
    // Read and cleared by the layout pass.
    [[nodiscard]] bool TakeChanged() noexcept { return std::exchange(_changed, false); }

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class UISystem;
    int _layoutMemo = -1;  // the UI's record of this canvas's last layout (layoutOnChange), -1 = none
    int _panelRun = -1;    // the UI's record of the panels under this root drawn as one run, -1 = none
    // A panel of a run: where MarkChanged says so (room reserved for every panel), and its place there.
    std::vector<int>* _markedInto = nullptr;
    int _runIndex = -1;
    float _scaleFactor = 1.0f;
    int _hierarchyOrder = 0;
    bool _changed = true;
};

// The nearest Canvas on the object or its parents (nullptr when none).
Canvas* FindCanvasInParents(const SceneObject& object);

}  // namespace Engine
