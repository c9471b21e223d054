/*
 * Positions the children of grids, rows and columns, and resizes a rectangle to fit its content.
 * Arranging first gathers the eligible children into a buffer, then measures them, then writes
 * each child's anchors, size and offset through one shared helper. Measuring runs the other way: a
 * container asks its children for preferred sizes, and a nested layout group answers by measuring
 * its own children. Positions are worked out from the left and top edges, and only the helper
 * converts them to y-up offsets.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ui/UIRect.h"

namespace Engine {

namespace {

// Sets inset and size from the parent's edge, from the left (axis 0) or top (axis 1).
void SetChildAlongAxis(UIRect& rt, int axis, float pos, float size) {
    // Both anchors collapse onto one parent edge, so sizeOffset becomes the full size and
    // anchorOffset locates the pivot. With pos 10, size 100 and pivot 0.5, the x offset is 60. On
    // y the distance is measured down from the top, so the same numbers give -60.
    if (axis == 0) {
        rt.anchorMin.x = rt.anchorMax.x = 0;
        rt.sizeOffset.x = size;
        rt.anchorOffset.x = pos + size * rt.pivot.x;
    } else {
        rt.anchorMin.y = rt.anchorMax.y = 1;
        rt.sizeOffset.y = size;
        rt.anchorOffset.y = -(pos + size * (1 - rt.pivot.y));
    }
}

float AlignmentOnAxis(TextAnchor a, int axis) {
    const int i = static_cast<int>(a);
    return axis == 0 ? float(i % 3) * 0.5f : float(i / 3) * 0.5f;
}

// Preferred size of a child whose parent's rectangle is `parent`.
float PreferredOf(UIRect& rt, int axis, const Rect& parent) {
    // An enabled layout group takes precedence over text; a child with neither reports the size it
    // has now.
    const UIParts& parts = rt.Parts();
    if (parts.layout && parts.layout->enabled()) return parts.layout->PreferredSize(rt.ComputeRect(&parent))[axis];
    if (parts.text && parts.text->enabled()) return axis == 0 ? parts.text->preferredWidth() : parts.text->preferredHeight();
    return rt.ComputeRect(&parent).size()[axis];
}

}  // namespace

// Const callers can refill the buffer because it is mutable. The raw pointers are not owned, and
// each call discards the previous list.
void LayoutGroup::CollectChildren() const {
    _children.clear();
    for (const auto& child : gameObject()->children()) {
        if (!child->activeFlag()) continue;
        if (auto* rt = child->Get<UIRect>()) _children.push_back(rt);
    }
}

// ---- grid ------------------------------------------------------------------------

void GridLayout::GridShape(int n, const Rect& rect, int& columns, int& rows) const {
    // Keeps the divisors below at one or more, even if constraintCount is zero or negative.
    const int count = std::max(1, constraintCount);
    columns = 1;
    rows = 1;
    if (constraint == GridConstraint::FixedColumnCount) {
        columns = count;
        // Integer division rounded up: 7 children in 3 columns give 2 full rows plus 1.
        if (n > columns) rows = n / columns + (n % columns > 0 ? 1 : 0);
    } else if (constraint == GridConstraint::FixedRowCount) {
        rows = count;
        if (n > rows) columns = n / rows + (n % rows > 0 ? 1 : 0);
    } else {
        // A row of k cells has k - 1 gaps, so one spacing is added to the room before dividing:
        // width 320 with cells of 100 and spacing 10 gives 330 / 110 = 3. The 0.001 stops rounding
        // error from losing a cell that fits exactly. A pitch of zero or less counts as unlimited,
        // and callers cap it by the child count.
        const float w = cellSize.x + spacing.x, h = cellSize.y + spacing.y;
        columns = w <= 0 ? std::numeric_limits<int>::max()
                         : std::max(1, static_cast<int>(std::floor((rect.width - float(padding.horizontal()) + spacing.x + 0.001f) / w)));
        rows = h <= 0 ? std::numeric_limits<int>::max()
                      : std::max(1, static_cast<int>(std::floor((rect.height - float(padding.vertical()) + spacing.y + 0.001f) / h)));
    }
}

void GridLayout::Arrange(const Rect& rect) {
    CollectChildren();
    const int n = static_cast<int>(_children.size());
    if (n == 0) return;
    int cellCountX = 1, cellCountY = 1;
    GridShape(n, rect, cellCountX, cellCountY);
    // Splits the corner into two flags: LowerRight is 3, giving right (1) and bottom (1).
    const int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;
    int perMainAxis, actualX, actualY;
    if (startAxis == GridAxis::Horizontal) {
        perMainAxis = cellCountX;
        // Clamping to the child count makes alignment work on occupied cells: 3 children in 5
        // fixed columns are aligned as a block 3 wide.
        actualX = std::clamp(cellCountX, 1, n);
        actualY = std::clamp(cellCountY, 1, static_cast<int>(std::ceil(float(n) / float(perMainAxis))));
    } else {
        perMainAxis = cellCountY;
        actualY = std::clamp(cellCountY, 1, n);
        actualX = std::clamp(cellCountX, 1, static_cast<int>(std::ceil(float(n) / float(perMainAxis))));
    }
    const Vector2 required(float(actualX) * cellSize.x + float(actualX - 1) * spacing.x,
                           float(actualY) * cellSize.y + float(actualY - 1) * spacing.y);
    auto startOffset = [&](int axis) {
        const float req = required[axis] + float(axis == 0 ? padding.horizontal() : padding.vertical());
        // Goes negative when the block is larger than the rectangle; the overflow is then split by
        // the same alignment factor.
        const float surplus = rect.size()[axis] - req;
        return float(axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(childAlignment, axis);
    };
    const Vector2 start(startOffset(0), startOffset(1));
    for (int i = 0; i < n; ++i) {
        int px, py;
        if (startAxis == GridAxis::Horizontal) {
            px = i % perMainAxis;
            py = i / perMainAxis;
        } else {
            px = i / perMainAxis;
            py = i % perMainAxis;
        }
        // Mirrors the index within the occupied block, so with 3 columns index 0 lands in column
        // 2.
        if (cornerX == 1) px = actualX - 1 - px;
        if (cornerY == 1) py = actualY - 1 - py;
        UIRect& c = *_children[static_cast<size_t>(i)];
        SetChildAlongAxis(c, 0, start.x + (cellSize.x + spacing.x) * float(px), cellSize.x);
        SetChildAlongAxis(c, 1, start.y + (cellSize.y + spacing.y) * float(py), cellSize.y);
    }
}

Vector2 GridLayout::PreferredSize(const Rect& rect) const {
    CollectChildren();
    const int n = static_cast<int>(_children.size());
    int cols = 1, rows = 1;
    const int count = std::max(1, constraintCount);
    if (constraint == GridConstraint::FixedColumnCount) {
        cols = count;
        // The small subtraction keeps an exact quotient from rounding up. With no children this
        // yields 0 rows, leaving only padding as the height.
        rows = static_cast<int>(std::ceil(float(n) / float(count) - 0.001f));
    } else if (constraint == GridConstraint::FixedRowCount) {
        rows = count;
        cols = static_cast<int>(std::ceil(float(n) / float(count) - 0.001f));
    } else {
        int fitX = 1, fitY = 1;
        GridShape(n, rect, fitX, fitY);
        // Here the given width decides the columns, and the rows follow from the child count,
        // whatever the rectangle's height.
        cols = std::max(1, std::min(fitX, n));
        rows = static_cast<int>(std::ceil(float(n) / float(cols) - 0.001f));
    }
    cols = std::max(cols, 0);
    rows = std::max(rows, 0);
    // Each cell was counted with a spacing after it, so the last one is taken off: 3 × 110 - 10 =
    // 320.
    return {float(padding.horizontal()) + (cellSize.x + spacing.x) * float(cols) - (cols > 0 ? spacing.x : 0),
            float(padding.vertical()) + (cellSize.y + spacing.y) * float(rows) - (rows > 0 ? spacing.y : 0)};
}

// ---- rows and columns -------------------------------------------------------------------

void HorizontalOrVerticalLayoutGroup::ArrangeAlong(const Rect& rect, int axis) {
    CollectChildren();
    const size_t n = _children.size();
    // Must precede the n - 1 below, which would wrap around for an unsigned zero.
    if (n == 0) return;
    const int cross = 1 - axis;
    const bool control[2] = {childControlWidth, childControlHeight};
    const bool expand[2] = {childForceExpandWidth, childForceExpandHeight};
    const float padStart[2] = {float(padding.left), float(padding.top)};
    const float padTotal[2] = {float(padding.horizontal()), float(padding.vertical())};
    const float avail = rect.size()[axis] - padTotal[axis];
    const float availCross = rect.size()[cross] - padTotal[cross];

    float total = spacing * float(n - 1);
    std::vector<float>& sizes = _sizes;
    sizes.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        UIRect& c = *_children[i];
        // Controlled and expanded children get equal shares whatever their content: 320 available,
        // spacing 10 and 3 children give 100 each.
        if (control[axis]) sizes[i] = expand[axis] ? (avail - spacing * float(n - 1)) / float(n) : PreferredOf(c, axis, rect);
        else sizes[i] = c.ComputeRect(&rect).size()[axis];
        total += sizes[i];
    }
    const float surplus = avail - total;
    float pos = padStart[axis];
    float slotExtra = 0;
    // Children that keep their size get wider slots instead: three of 50 in 300 without spacing
    // leave 150, so each slot gains 50 and a centred child sits 25 into it. Otherwise the whole
    // run shifts by its alignment, backwards if it overflows.
    if (expand[axis] && !control[axis] && surplus > 0) slotExtra = surplus / float(n);
    else pos += surplus * AlignmentOnAxis(childAlignment, axis);
    for (size_t i = 0; i < n; ++i) {
        UIRect& c = *_children[i];
        const float inSlot = slotExtra * AlignmentOnAxis(childAlignment, axis);
        SetChildAlongAxis(c, axis, pos + inSlot, sizes[i]);
        pos += sizes[i] + slotExtra + spacing;
        const float crossSize =
            control[cross] ? (expand[cross] ? availCross : PreferredOf(c, cross, rect)) : c.ComputeRect(&rect).size()[cross];
        const float crossPos = padStart[cross] + (availCross - crossSize) * AlignmentOnAxis(childAlignment, cross);
        SetChildAlongAxis(c, cross, crossPos, crossSize);
    }
}

Vector2 HorizontalOrVerticalLayoutGroup::PreferredAlong(int axis, const Rect& rect) const {
    CollectChildren();
    const int cross = 1 - axis;
    float along = 0, across = 0;
    for (UIRect* c : _children) {
        along += PreferredOf(*c, axis, rect);
        across = std::max(across, PreferredOf(*c, cross, rect));
    }
    // Guarded because an empty list would wrap the unsigned subtraction.
    if (!_children.empty()) along += spacing * float(_children.size() - 1);
    Vector2 out;
    out[axis] = along + float(axis == 0 ? padding.horizontal() : padding.vertical());
    out[cross] = across + float(cross == 0 ? padding.horizontal() : padding.vertical());
    return out;
}

// ---- content size fitter ----------------------------------------------------------------------

void ContentSizeFitter::Fit(UIRect& self, const Rect* parentRect) {
    if (horizontalFit == FitMode::Unconstrained && verticalFit == FitMode::Unconstrained) return;
    const FitMode modes[2] = {horizontalFit, verticalFit};
    // Taken once, before any sizeOffset is written, so both axes are measured from the same
    // rectangle.
    const Rect current = self.ComputeRect(parentRect);
    for (int axis = 0; axis < 2; ++axis) {
        if (modes[axis] == FitMode::Unconstrained) continue;
        float preferred = current.size()[axis];
        if (const auto* g = gameObject()->Get<LayoutGroup>(); g && g->enabled()) preferred = g->PreferredSize(current)[axis];
        else if (const auto* t = gameObject()->Get<Text>(); t && t->enabled())
            preferred = axis == 0 ? t->preferredWidth() : t->preferredHeight();
        const float parentSize = parentRect ? parentRect->size()[axis] : 0.0f;
        // Anchors already stretch the rectangle by a share of the parent, so only the difference
        // is stored: preferred 500 in a parent of 400 with anchors 0 to 1 gives 100.
        self.sizeOffset[axis] = preferred - parentSize * (self.anchorMax[axis] - self.anchorMin[axis]);
    }
}

}  // namespace Engine
