/*
 * Turns pointer drags into changes of the content's anchorOffset and keeps it gliding or springing
 * afterwards. OnBeginDrag records where the pointer and the content stood, OnDrag places the
 * content from those two, and OnEndDrag just drops the dragging flag, leaving the velocity that
 * AfterUpdate measured. AfterUpdate then runs the glide or the spring and raises onValueChanged.
 * Both paths take their bounds correction from CalculateOffset, which compares ContentBounds with
 * ViewBounds, so the two rectangles must stay in the same space.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Time.h"
#include "engine/ui/UIRect.h"

namespace Engine {

namespace {

// Softens a pull past the edge: the result nears viewSize but stays short of it, and keeps the
// sign of the pull. In a view of 200, a pull of 100 gives (1 - 1 / 1.275) * 200, about 43.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1)) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

// A critically damped spring towards the target (smooth damp).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x) and stays between 0 and 1 for x >= 0, so a long frame cannot make the
    // spring blow up.
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float originalTo = target;
    target = current - change;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float output = target + (change + temp) * e;
    // Passing the target counts as arriving: the output snaps to it and the speed becomes zero, so
    // the spring does not swing to and fro.
    if ((originalTo - current > 0.0f) == (output > originalTo)) {
        output = originalTo;
        velocity = dt > 0 ? (output - originalTo) / dt : 0;
    }
    return output;
}

}  // namespace

UIRect* ScrollView::View() const {
    if (UIRect* v = viewport.Get()) return v;
    return gameObject()->Get<UIRect>();
}

Rect ScrollView::ViewBounds() const {
    UIRect* v = View();
    return v ? v->rect() : Rect{};
}

Rect ScrollView::ContentBounds() const {
    UIRect* c = content.Get();
    UIRect* v = View();
    if (!c || !v) return {};
    const Rect view = v->rect();
    const Rect* parent = nullptr;
    Rect parentRect;
    if (UIRect* p = c->parentRect()) {
        parentRect = p->rect();
        parent = &parentRect;
    }
    const Rect r = c->ComputeRect(parent);
    // Scaling the content's rectangle and adding its anchor position gives its place in the
    // parent's space, which is the view's space only while the content is a direct child of the
    // viewport. Rotation is not taken into account.
    const Vector2 lp = parent ? c->AnchorReference(*parent) + c->anchorOffset : c->anchorOffset;
    const Vector2 s(c->transform().localScale.x, c->transform().localScale.y);
    Vector2 mn = lp + r.min() * s, mx = lp + r.max() * s;
    // A content smaller than the view rests on the side its pivot names.
    Vector2 size = mx - mn, center = (mn + mx) * 0.5f;
    for (int axis = 0; axis < 2; ++axis) {
        // Small content is widened to the view's size so that the bounds check aligns the pivot's
        // side. In a view of 0..300, content at 200..300 with pivot 1 has excess 200; its centre
        // moves from 250 to 150 and the bounds become 0..300, already in place.
        const float excess = view.size()[axis] - size[axis];
        if (excess > 0) {
            center[axis] -= excess * (c->pivot[axis] - 0.5f);
            size[axis] = view.size()[axis];
        }
    }
    return Rect::MinMax(center - size * 0.5f, center + size * 0.5f);
}

Vector2 ScrollView::CalculateOffset(const Vector2& delta) const {
    Vector2 offset(0);
    if (movementType == MovementType::Unrestricted) return offset;
    const Rect cb = ContentBounds(), vb = ViewBounds();
    Vector2 mn = cb.min() + delta, mx = cb.max() + delta;
    const bool axes[2] = {horizontal, vertical};
    for (int axis = 0; axis < 2; ++axis) {
        if (!axes[axis]) continue;
        // A positive value is a gap on the right or top, a negative minOffset one on the left or
        // bottom. With a view of 0..100, content at 20..320 gives -20 and content at -250..50
        // gives +50. The 0.001 tolerance keeps rounding noise from starting a correction.
        const float maxOffset = vb.max()[axis] - mx[axis];
        const float minOffset = vb.min()[axis] - mn[axis];
        if (minOffset < -0.001f) offset[axis] = minOffset;
        else if (maxOffset > 0.001f) offset[axis] = maxOffset;
    }
    return offset;
}

void ScrollView::SetContentAnchoredPosition(Vector2 position) {
    UIRect* c = content.Get();
    if (!c) return;
    // A locked axis keeps the offset it has now, whatever the caller worked out for it.
    if (!horizontal) position.x = c->anchorOffset.x;
    if (!vertical) position.y = c->anchorOffset.y;
    c->anchorOffset = position;
}

void ScrollView::OnInitializePotentialDrag(const PointerEventData&) { _velocity = Vector2(0); }

void ScrollView::OnBeginDrag(const PointerEventData& e) {
    UIRect* v = View();
    UIRect* c = content.Get();
    if (!v || !c) return;
    Vector2 local;
    // If the pointer cannot be mapped into the view, no drag starts, and OnDrag ignores the moves
    // that follow.
    if (!v->ScreenPointToLocalPoint(e.position, local)) return;
    _pointerStartLocal = local;
    _contentStart = c->anchorOffset;
    _dragging = true;
}

void ScrollView::OnDrag(const PointerEventData& e) {
    if (!_dragging) return;
    UIRect* v = View();
    UIRect* c = content.Get();
    if (!v || !c) return;
    Vector2 local;
    if (!v->ScreenPointToLocalPoint(e.position, local)) return;
    // Measured from the start of the drag, not from the last event, so corrections made at an edge
    // do not add up and the content meets the pointer again on the way back.
    Vector2 position = _contentStart + (local - _pointerStartLocal);
    const Vector2 offset = CalculateOffset(position - c->anchorOffset);
    // This puts the content exactly on the edge; Elastic then gives back the softened part. Pulled
    // 100 too far right in a view of 200, the offset is -100 and the content ends about 43 past
    // the edge.
    position += offset;
    if (movementType == MovementType::Elastic) {
        const Rect vb = ViewBounds();
        if (offset.x != 0) position.x -= RubberDelta(offset.x, vb.width);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, vb.height);
    }
    SetContentAnchoredPosition(position);
}

void ScrollView::OnEndDrag(const PointerEventData&) { _dragging = false; }

void ScrollView::AfterUpdate() {
    UIRect* c = content.Get();
    if (!c) return;
    const float dt = Time::unscaledFrameDelta();
    const Vector2 offset = CalculateOffset(Vector2(0));
    if (!_dragging && (offset != Vector2(0) || _velocity != Vector2(0)) && dt > 0) {
        Vector2 position = c->anchorOffset;
        for (int axis = 0; axis < 2; ++axis) {
            // Out of bounds, the spring takes over from inertia on that axis and starts with the
            // current velocity, so a fast glide runs on into the spring without a jerk.
            if (movementType == MovementType::Elastic && offset[axis] != 0) {
                float speed = _velocity[axis];
                position[axis] = SmoothDamp(c->anchorOffset[axis], c->anchorOffset[axis] + offset[axis], speed,
                                            elasticity, dt);
                if (std::fabs(speed) < 1) speed = 0;
                _velocity[axis] = speed;
            } else if (inertia) {
                // Raising the rate to dt makes the slowdown independent of the frame rate. At
                // 0.135 and dt 0.1 the factor is about 0.82, so 1000 units per second become about
                // 820. Speeds below 1 are cut to zero so that the glide ends.
                _velocity[axis] *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
                if (std::fabs(_velocity[axis]) < 1) _velocity[axis] = 0;
                position[axis] += _velocity[axis] * dt;
            } else {
                _velocity[axis] = 0;
            }
        }
        if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchorOffset);
        SetContentAnchoredPosition(position);
    }
    if (_dragging && inertia && dt > 0 && _hasPrev) {
        // Blends in a tenfold dt share of the latest speed, one sixth at 60 frames per second, so
        // one uneven frame does not decide the release speed. The cap at 1 keeps long frames from
        // overshooting.
        const Vector2 newVelocity = (c->anchorOffset - _prevPosition) / dt;
        _velocity = glm::mix(_velocity, newVelocity, std::min(dt * 10, 1.0f));
    }
    if (!horizontal) _velocity.x = 0;
    if (!vertical) _velocity.y = 0;
    // Compares with the previous frame, so moves made by SetNormalizedPosition are reported here
    // too. The first frame has nothing to compare with and raises no event.
    if (_hasPrev && c->anchorOffset != _prevPosition) onValueChanged.Invoke(normalizedPosition());
    _prevPosition = c->anchorOffset;
    _hasPrev = true;
}

Vector2 ScrollView::normalizedPosition() const {
    const Rect cb = ContentBounds(), vb = ViewBounds();
    Vector2 n(0);
    for (int axis = 0; axis < 2; ++axis) {
        const float hidden = cb.size()[axis] - vb.size()[axis];
        // With nothing hidden there is no range to divide by, so the result is just one end or the
        // other.
        if (hidden <= 0.001f) n[axis] = vb.min()[axis] > cb.min()[axis] + 0.001f ? 1.0f : 0.0f;
        else n[axis] = (vb.min()[axis] - cb.min()[axis]) / hidden;
    }
    return n;
}

void ScrollView::SetNormalizedPosition(const Vector2& n) {
    UIRect* c = content.Get();
    if (!c) return;
    const Rect cb = ContentBounds(), vb = ViewBounds();
    Vector2 position = c->anchorOffset;
    for (int axis = 0; axis < 2; ++axis) {
        const float hidden = cb.size()[axis] - vb.size()[axis];
        // The inverse of normalizedPosition: with content 400 wide, a view of 0..100 and n = 0.5,
        // hidden is 300 and the content's left edge goes to -150. n is not clamped, and axes
        // locked for dragging are moved as well.
        const float minPosition = vb.min()[axis] - n[axis] * hidden;
        position[axis] += minPosition - cb.min()[axis];
    }
    c->anchorOffset = position;
    _velocity = Vector2(0);
}

void ScrollView::SetHorizontalNormalizedPosition(float x) { SetNormalizedPosition({x, normalizedPosition().y}); }
void ScrollView::SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({normalizedPosition().x, y}); }

}  // namespace Engine
