// Layout groups: components that place their children (active children with
// a UIRect, in sibling order) during the layout pass, before the
// children themselves are laid out. Children are driven: their anchors, size
// and position are overwritten each pass.
//
//   GridLayout        cells of `cellSize` with `spacing`, filled from
//                          `startCorner` along `startAxis`; `constraint`
//                          fixes the column or row count (Flexible: as many
//                          columns as fit the width). Children
//                          get anchors (0,1) and size = cellSize, and the
//                          block of cells is placed by `childAlignment`.
//   HorizontalLayoutGroup  children in a row (column) with their own sizes, or
//   VerticalLayoutGroup    with sizes set by the group (childControl…) and
//                          spare room shared out (childForceExpand…).
//   ContentSizeFitter      sizes its own rectangle to the preferred size of
//                          its layout group (or of its Text) on each axis set
//                          to PreferredSize; used for scroll contents.
#pragma once

#include "engine/core/SceneObject.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Text.h"

namespace Engine {

class UIRect;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;  // canvas units
    [[nodiscard]] int horizontal() const noexcept { return left + right; }
    [[nodiscard]] int vertical() const noexcept { return top + bottom; }
    friend bool operator==(const RectOffset&, const RectOffset&) = default;
};

class LayoutGroup : public Component {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Places the children of this object inside `rect` (its local rectangle).
    virtual void Arrange(const Rect& rect) = 0;
    // Size the children need, padding included (for ContentSizeFitter).
    [[nodiscard]] virtual Vector2 PreferredSize(const Rect& rect) const = 0;

    // Active children with a UIRect, in order (reused buffer).
    void CollectChildren() const;

protected:
    mutable std::vector<UIRect*> _children;
};

enum class GridCorner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
enum class GridAxis { Horizontal = 0, Vertical = 1 };
enum class GridConstraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

class GridLayout final : public Behaviour<GridLayout, LayoutGroup> {
public:
    Vector2 cellSize{100, 100};  // canvas units
    Vector2 spacing{0, 0};       // canvas units between cells
    GridCorner startCorner = GridCorner::UpperLeft;
    GridAxis startAxis = GridAxis::Horizontal;
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;     // columns or rows, >= 1

    void Arrange(const Rect& rect) override;
    [[nodiscard]] Vector2 PreferredSize(const Rect& rect) const override;
    // Columns and rows used for `childCount` children in a rectangle `width` x `height`.
    void GridShape(int childCount, const Rect& rect, int& columns, int& rows) const;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;                   // canvas units between children
    bool childForceExpandWidth = false;  // share spare width (rows) / stretch to width (columns)
    bool childForceExpandHeight = false;
    bool childControlWidth = false;      // set children's widths (else keep their own)
    bool childControlHeight = false;

protected:
    void ArrangeAlong(const Rect& rect, int axis);
    [[nodiscard]] Vector2 PreferredAlong(int axis, const Rect& rect) const;

private:
    std::vector<float> _sizes;  // reused every pass
};

class HorizontalLayoutGroup final : public Behaviour<HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup> {
public:
    void Arrange(const Rect& rect) override { ArrangeAlong(rect, 0); }
    [[nodiscard]] Vector2 PreferredSize(const Rect& rect) const override { return PreferredAlong(0, rect); }
};

class VerticalLayoutGroup final : public Behaviour<VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup> {
public:
    void Arrange(const Rect& rect) override { ArrangeAlong(rect, 1); }
    [[nodiscard]] Vector2 PreferredSize(const Rect& rect) const override { return PreferredAlong(1, rect); }
};

enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

class ContentSizeFitter final : public Behaviour<ContentSizeFitter> {
public:
    FitMode horizontalFit = FitMode::Unconstrained;  // MinSize acts as PreferredSize
    FitMode verticalFit = FitMode::Unconstrained;

    // Sets the own sizeOffset from the preferred size (layout pass, before the rect is computed).
    void Fit(UIRect& self, const Rect* parentRect);
};

}  // namespace Engine
