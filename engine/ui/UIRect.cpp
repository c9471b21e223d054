/*
 * Computes a UI rectangle from its parent's rectangle, its anchors, its pivot and its size offset,
 * and keeps the object's Transform in step with it. The geometry queries walk up the parent chain
 * on each call, so they see field changes before the next layout. ApplyLayout carries positions
 * both ways between anchorOffset and the Transform, using the values it last wrote to tell which
 * side moved. Screen tests cast a ray onto the rectangle's plane, and Parts caches the object's UI
 * components.
 */
#include "engine/ui/UIRect.h"

#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

namespace Engine {

namespace Detail {
void EnsureUITypesRegistered();
}

UIRect::UIRect() { Detail::EnsureUITypesRegistered(); }

UIRect* UIRect::parentRect() const {
    SceneObject* p = gameObject() ? gameObject()->parentObject() : nullptr;
    return p ? p->Get<UIRect>() : nullptr;
}

// The origin is the pivot. With a parent 200 wide, anchors 0 to 1, sizeOffset -20 and pivot 0.5,
// the width is 180 and x starts at -90.
Rect UIRect::ComputeRect(const Rect* parent) const {
    Vector2 size = sizeOffset;
    if (parent) size += parent->size() * (anchorMax - anchorMin);
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Rect UIRect::rect() const {
    const UIRect* p = parentRect();
    if (!p) return ComputeRect(nullptr);
    const Rect pr = p->rect();
    return ComputeRect(&pr);
}

Vector2 UIRect::AnchorReference(const Rect& parent) const {
    const Vector2 anchor = anchorMin + (anchorMax - anchorMin) * pivot;
    return parent.min() + parent.size() * anchor;
}

void UIRect::ApplyLayout(const Rect* parent) {
    Vector3& lp = transform().localPosition;
    if (!parent) {
        anchorOffset = Vector2(lp.x, lp.y);
        // Recording both values here means that a parent rectangle gained later sees neither side
        // as changed and keeps anchorOffset.
        _appliedLocal = anchorOffset;
        _appliedAnchored = anchorOffset;
        return;
    }
    const Vector2 ref = AnchorReference(*parent);
    // Exact comparison works because these are the very floats stored last time. A moved or
    // resized parent changes ref but not lp, so it is not mistaken for a Transform write.
    const bool localChanged = lp.x != _appliedLocal.x || lp.y != _appliedLocal.y;
    const bool anchoredChanged = anchorOffset != _appliedAnchored;
    // With ref 50 and x last written as 60, a Transform write of 80 gives an offset of 30, and the
    // lines below put 80 back.
    if (localChanged && !anchoredChanged) anchorOffset = Vector2(lp.x, lp.y) - ref;
    lp.x = ref.x + anchorOffset.x;
    lp.y = ref.y + anchorOffset.y;
    _appliedLocal = Vector2(lp.x, lp.y);
    _appliedAnchored = anchorOffset;
}

bool UIRect::WasLaidOut() const noexcept {
    const UISystem* ui = UISystem::Find();
    return ui && _frame.frame == ui->layoutPass();
}

void UIRect::GetLocalCorners(Vector3 out[4]) const {
    const Rect r = rect();
    out[0] = {r.x, r.y, 0};
    out[1] = {r.x, r.yMax(), 0};
    out[2] = {r.xMax(), r.yMax(), 0};
    out[3] = {r.xMax(), r.y, 0};
}

void UIRect::GetWorldCorners(Vector3 out[4]) const {
    GetLocalCorners(out);
    const Matrix4 m = transform().LocalToWorld();
    for (int i = 0; i < 4; ++i) out[i] = Vector3(m * Vector4(out[i], 1.0f));
}

void UIRect::SetSizeKeepingAnchors(RectAxis axis, float size) {
    const int a = static_cast<int>(axis);
    const UIRect* p = parentRect();
    const float parentSize = p ? p->rect().size()[a] : 0.0f;
    // For a parent span of 200 and a size of 150 this stores -50; without a parent the size is
    // stored as it is.
    sizeOffset[a] = size - parentSize * (anchorMax[a] - anchorMin[a]);
}

// Moves the min edges and leaves the max edges in place. With size 100, pivot 0.5 and offset 0,
// setting -30 gives size 80 and offset 10, so the max edge stays at 50.
void UIRect::SetOffsetMin(const Vector2& v) {
    const Vector2 offset = v - (anchorOffset - sizeOffset * pivot);
    sizeOffset -= offset;
    anchorOffset += offset * (Vector2(1) - pivot);
}

void UIRect::SetOffsetMax(const Vector2& v) {
    const Vector2 offset = v - (anchorOffset + sizeOffset * (Vector2(1) - pivot));
    sizeOffset += offset;
    anchorOffset += offset * pivot;
}

void UIRect::StretchToParent() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeOffset = {0, 0};
    anchorOffset = {0, 0};
}

bool UIRect::ScreenPointToLocalPoint(const Vector2& screen, Vector2& local, Camera* camera) const {
    Vector3 origin, direction;
    bool line = true;
    if (!UISystem::ScreenRay(*this, screen, camera, origin, direction, line)) return false;
    const Matrix4 inv = glm::inverse(transform().LocalToWorld());
    const Vector3 o = Vector3(inv * Vector4(origin, 1.0f));
    // A w of 0 keeps the matrix's translation out of the direction.
    const Vector3 d = Vector3(inv * Vector4(direction, 0.0f));
    // A ray parallel to the plane has no single hit, and the division below would blow up.
    if (std::fabs(d.z) < 1e-12f) return false;
    const float t = -o.z / d.z;
    // A full line may meet the plane behind its origin; a ray may not.
    if (!line && t < 0) return false;
    const Vector3 p = o + d * t;
    local = {p.x, p.y};
    return true;
}

bool UIRect::ContainsScreenPoint(const Vector2& screen, Camera* camera) const {
    Vector2 local;
    return ScreenPointToLocalPoint(screen, local, camera) && rect().Contains(local);
}

Vector2 UIRect::ScreenCenter(Camera* camera) const {
    const Rect r = rect();
    const Vector3 world = transform().TransformPoint(Vector3(r.center(), 0));
    return UISystem::WorldToScreen(*this, world, camera);
}

const UIParts& UIRect::Parts() {
    const auto& comps = gameObject()->components();
    const uint64_t lastId = comps.empty() ? 0 : comps.back()->InstanceId();
    // The default componentCount matches no real list, so the first call always builds the cache.
    if (_parts.componentCount == comps.size() && _parts.lastComponentId == lastId) return _parts;
    UIParts k;
    k.componentCount = comps.size();
    k.lastComponentId = lastId;
    for (const auto& up : comps) {
        Component* c = up.get();
        if (c == this) continue;
        // Each component lands in the first branch that matches, which is why Text is sought among
        // graphics and Slider among selectables. Graphics and selectables past the fourth are left
        // out.
        if (auto* g = dynamic_cast<Graphic*>(c)) {
            if (k.graphicCount < 4) k.graphics[k.graphicCount++] = g;
            if (!k.text) k.text = dynamic_cast<Text*>(g);
        } else if (auto* s = dynamic_cast<Selectable*>(c)) {
            if (k.selectableCount < 4) k.selectables[k.selectableCount++] = s;
            if (!k.slider) k.slider = dynamic_cast<Slider*>(s);
        } else if (auto* cv = dynamic_cast<Canvas*>(c)) {
            if (!k.canvas) k.canvas = cv;
        } else if (auto* cg = dynamic_cast<CanvasGroup*>(c)) {
            if (!k.group) k.group = cg;
        } else if (auto* lg = dynamic_cast<LayoutGroup*>(c)) {
            if (!k.layout) k.layout = lg;
        } else if (auto* f = dynamic_cast<ContentSizeFitter*>(c)) {
            k.fitter = f;
        } else if (auto* m = dynamic_cast<ClipRect*>(c)) {
            k.mask = m;
        } else if (auto* sa = dynamic_cast<SafeAreaFitter*>(c)) {
            k.safeArea = sa;
        }
    }
    _parts = k;
    return _parts;
}

UIRect& UIRect::Ensure(SceneObject& object) {
    if (auto* rt = object.Get<UIRect>()) return *rt;
    return *object.AddComponent<UIRect>();
}

}  // namespace Engine
