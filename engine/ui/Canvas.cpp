/*
 * Works out where a canvas stands by walking up its parent objects, and fits a root overlay to the
 * screen. The walks skip disabled canvases and cache nothing, so enabling, disabling or
 * reparenting changes the answers at once. FitToScreen stores the scale that scaleFactor() then
 * reports.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"

namespace Engine {

Canvas* FindCanvasInParents(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->parentObject())
        if (auto* c = o->Get<Canvas>(); c && c->enabled()) return c;
    return nullptr;
}

bool Canvas::isTopLevel() const {
    for (const SceneObject* o = gameObject()->parentObject(); o; o = o->parentObject())
        if (auto* c = o->Get<Canvas>(); c && c->enabled()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() const {
    // Starts from this canvas, so one with no enabled canvas above it is its own root, even when
    // disabled itself.
    Canvas* root = const_cast<Canvas*>(this);
    for (const SceneObject* o = gameObject()->parentObject(); o; o = o->parentObject())
        if (auto* c = o->Get<Canvas>(); c && c->enabled()) root = c;
    return root;
}

int Canvas::effectiveSortingOrder() const {
    if (overrideSorting || isTopLevel()) return sortingOrder;
    const SceneObject* p = gameObject()->parentObject();
    // The search starts at the parent object: from this one it would find this canvas again and
    // recurse without end. A nested canvas of order 3 under a root of order 5 gives 5.
    Canvas* parent = p ? FindCanvasInParents(*p) : nullptr;
    return parent ? parent->effectiveSortingOrder() : sortingOrder;
}

bool Canvas::isWorldSpace() const { return rootCanvas()->renderMode == RenderMode::WorldSpace; }

float Canvas::ComputeScaleFactor(Vector2 screen, Vector2 reference, float match) {
    // A zero or negative size would put infinity or NaN into the logarithms, and FitToScreen
    // divides by the result.
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    match = std::clamp(match, 0.0f, 1.0f);
    const float logWidth = std::log2(screen.x / reference.x);
    const float logHeight = std::log2(screen.y / reference.y);
    // Screen 2160 x 1920 on reference 1080 x 1920 at match 0.5: the logs are 1 and 0, the blend
    // 0.5, the scale about 1.41.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

void Canvas::FitToScreen(Vector2 screen) {
    _scaleFactor = ComputeScaleFactor(screen, referenceResolution, matchWidthOrHeight);
    UIRect& rt = UIRect::Ensure(*gameObject());
    rt.anchorMin = {0, 0};
    rt.anchorMax = {0, 0};
    rt.pivot = {0.5f, 0.5f};
    // localScale multiplies this division back: a 2160 x 3840 screen at scale 2 gives a 1080 x
    // 1920 rectangle that still covers it.
    rt.sizeOffset = screen / _scaleFactor;
    Transform& t = transform();
    t.localPosition = Vector3(screen * 0.5f, 0.0f);
    t.localRotation = Quaternion(1, 0, 0, 0);
    t.localScale = Vector3(_scaleFactor);
    rt.anchorOffset = screen * 0.5f;
}

void Canvas::OnEnabled() {
    (void)UIRect::Ensure(*gameObject());  // a canvas always has a rectangle
    // Drops a scale left from a time as an overlay.
    if (renderMode == RenderMode::WorldSpace) _scaleFactor = 1.0f;
    UISystem::Get().RegisterCanvas(this);
}

void Canvas::OnDisabled() {
    if (UISystem* ui = UISystem::Find()) ui->UnregisterCanvas(this);
}

}  // namespace Engine
