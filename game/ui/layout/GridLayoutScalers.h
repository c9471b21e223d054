// Grid scalers: grids that adapt to the screen's aspect.
//
//   GridLayoutScaler          square cells that fill the grid's own width for
//                             a fixed number of columns (a list of items)
//   GridLayoutCellSizeScaler  cells that divide the parent's area into a fixed
//                             number of columns and rows per page (a paged view)
//
// Both watch the size of the rectangle they measure every frame and recompute
// the grid only when it changed (squared difference of at least 1e-10), so a
// screen turned or resized re-flows the grid and a still one costs a compare.
// The first frame always updates, since the last size starts at (0, 0). The
// grid and the rectangles are taken from the object when first activated.
#pragma once

#include "engine/core/Fwd.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Math.h"

namespace Engine {
class GridLayout;
class UIRect;
}  // namespace Engine

namespace Corvalis::Scripts::UI {

// Whether `size` differs from `last` by enough to lay the grid out again.
[[nodiscard]] bool GridSizeChanged(const Engine::Vector2& size, const Engine::Vector2& last) noexcept;

class GridLayoutScaler final : public Engine::Behaviour<GridLayoutScaler> {
public:
    // Gap, square cell size and column count from the grid's current width.
    void UpdateValues();
    [[nodiscard]] int Rows() const noexcept { return _rows; }
    [[nodiscard]] float SpacingCalculated() const noexcept { return _spacingCalculated; }

    static void RegisterFields(Engine::TypeBuilder<GridLayoutScaler>& t);

protected:
    void OnStart() override;
    void Update() override;

private:
    Engine::Ref<Engine::GridLayout> _gridLayoutGroup;        // taken when first activated, own object
    Engine::Ref<Engine::UIRect> _parentRectTransform;  // taken when first activated, own object: its width is shared out
    int _cols = 5;                    // columns, >= 1
    int _rows = 0;                    // rows the children need (computed)
    float _spacing = 10;              // canvas units between cells, >= 0
    bool _useRelativeSpacing = false; // derive the gap from the width instead
    float _relativeSpacing = 0.025f;  // gap as a fraction of the width, 0..1
    Engine::Vector2 _lastSize{0, 0};  // the size last acted on
    float _spacingCalculated = 0;     // the gap in use (computed)
};

class GridLayoutCellSizeScaler final : public Engine::Behaviour<GridLayoutCellSizeScaler> {
public:
    // Cell size = the parent's width / columns by its height / rows (unrounded).
    void UpdateValues();
    [[nodiscard]] int ColsOnPage() const noexcept { return _colsOnPage; }
    [[nodiscard]] int RowsOnPage() const noexcept { return _rowsOnPage; }

    static void RegisterFields(Engine::TypeBuilder<GridLayoutCellSizeScaler>& t);

protected:
    void OnStart() override;
    void Update() override;

private:
    Engine::Ref<Engine::GridLayout> _gridLayoutGroup;        // taken when first activated, own object
    Engine::Ref<Engine::UIRect> _parentRectTransform;  // the nearest rectangle on the parent or above
    Engine::Ref<Engine::UIRect> _rectTransform;        // its own rectangle
    int _colsOnPage = 2;              // columns per page, >= 1
    int _rowsOnPage = 4;              // rows per page, >= 1
    Engine::Vector2 _lastSize{0, 0};  // the parent size last acted on
};

}  // namespace Corvalis::Scripts::UI
