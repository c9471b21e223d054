/*
 * Re-flows two kinds of grid from the size of a rectangle polled once a frame. Each Update hands
 * its rectangle and its own _lastSize to Resized, which stores a changed size and returns true,
 * and only then does UpdateValues write to the GridLayout. UpdateValues reads the rectangle afresh
 * and ignores _lastSize, so a direct call also works once OnStart has taken the references.
 */
#include "game/ui/layout/GridLayoutScalers.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UIRect.h"

namespace Corvalis::Scripts::UI {

namespace {
constexpr float kSameSizeSquared = 1e-10f;  // canvas units squared
}

bool GridSizeChanged(const Engine::Vector2& size, const Engine::Vector2& last) noexcept {
    const Engine::Vector2 d = size - last;
    // Comparing squares spares the root: the limit is a distance of 1e-5 units, so a width going
    // from 500 to 500.5 gives 0.25 and counts.
    return d.x * d.x + d.y * d.y >= kSameSizeSquared;
}

namespace {
// The per-frame test of both scalers: whether `measured` changed size since
// `last`, which then takes the new size.
bool Resized(const Engine::UIRect* measured, Engine::Vector2& last) {
    if (!measured) return false;
    const Engine::Vector2 size = measured->size();
    if (!GridSizeChanged(size, last)) return false;
    // Stored only on an accepted change, so drifts too small for one frame add up against the old
    // size until they count.
    last = size;
    return true;
}
}  // namespace

// ---- square cells over the width --------------------------------------------------------------

void GridLayoutScaler::OnStart() {
    _gridLayoutGroup = gameObject()->Get<Engine::GridLayout>();
    _parentRectTransform = gameObject()->Get<Engine::UIRect>();
    _lastSize = Engine::Vector2(0, 0);
}

void GridLayoutScaler::Update() {
    if (Resized(_parentRectTransform.Get(), _lastSize)) UpdateValues();
}

void GridLayoutScaler::UpdateValues() {
    Engine::GridLayout* grid = _gridLayoutGroup.Get();
    const Engine::UIRect* measured = _parentRectTransform.Get();
    if (!grid || !measured) return;
    const float width = measured->size().x;
    const int cols = std::max(1, _cols);
    _spacingCalculated = _useRelativeSpacing ? width * _relativeSpacing : _spacing;
    // A row has one gap fewer than cells: width 500, no padding, 5 columns and gap 10 leave 460,
    // so cells of 92. Gaps and padding wider than the grid make this negative, which the clamp
    // below turns into 0.
    const float free = width - float(grid->padding.left) - float(grid->padding.right) - _spacingCalculated * float(cols - 1);
    // Whole units keep the cells' edges on pixels; halves go to the even neighbour.
    const float cell = std::max(0.0f, std::nearbyint(free / float(cols)));
    const int children = static_cast<int>(gameObject()->children().size());
    // Rounds up: 11 children in 5 columns give (11 + 4) / 5 = 3 rows, and no children give 0.
    _rows = (children + cols - 1) / cols;
    grid->constraintCount = cols;
    grid->cellSize = Engine::Vector2(cell, cell);
    grid->spacing = Engine::Vector2(_spacingCalculated, _spacingCalculated);
}

void GridLayoutScaler::RegisterFields(Engine::TypeBuilder<GridLayoutScaler>& t) {
    t.Field("_cols", &GridLayoutScaler::_cols, Engine::Range{1, 1000}, "columns")
        .Field("_spacing", &GridLayoutScaler::_spacing, Engine::Range{0, 1e5}, "canvas units")
        .Field("_useRelativeSpacing", &GridLayoutScaler::_useRelativeSpacing)
        .Field("_relativeSpacing", &GridLayoutScaler::_relativeSpacing, Engine::Range{0, 1}, "fraction of the width");
}

BK_REGISTER_TYPE(GridLayoutScaler, "GridLayoutScaler") { GridLayoutScaler::RegisterFields(t); }

// ---- cells per page --------------------------------------------------------------------------

void GridLayoutCellSizeScaler::OnStart() {
    _gridLayoutGroup = gameObject()->Get<Engine::GridLayout>();
    _rectTransform = gameObject()->Get<Engine::UIRect>();
    const Engine::SceneObject* parent = gameObject()->parentObject();
    // The search starts at the parent so that this object's own rectangle is not the one measured.
    // Without a parent the reference is null and Update does nothing.
    _parentRectTransform = parent ? parent->GetInParent<Engine::UIRect>() : nullptr;
    _lastSize = Engine::Vector2(0, 0);
}

void GridLayoutCellSizeScaler::Update() {
    if (Resized(_parentRectTransform.Get(), _lastSize)) UpdateValues();
}

void GridLayoutCellSizeScaler::UpdateValues() {
    Engine::GridLayout* grid = _gridLayoutGroup.Get();
    const Engine::UIRect* parent = _parentRectTransform.Get();
    if (!grid || !parent) return;
    const Engine::Vector2 size = parent->size();
    // Gaps and padding are not taken off: a parent of 800 by 600 with 2 columns and 4 rows gives
    // cells of 400 by 150.
    grid->cellSize = Engine::Vector2(size.x / float(std::max(1, _colsOnPage)), size.y / float(std::max(1, _rowsOnPage)));
}

void GridLayoutCellSizeScaler::RegisterFields(Engine::TypeBuilder<GridLayoutCellSizeScaler>& t) {
    t.Field("_colsOnPage", &GridLayoutCellSizeScaler::_colsOnPage, Engine::Range{1, 1000}, "columns")
        .Field("_rowsOnPage", &GridLayoutCellSizeScaler::_rowsOnPage, Engine::Range{1, 1000}, "rows");
}

BK_REGISTER_TYPE(GridLayoutCellSizeScaler, "GridLayoutCellSizeScaler") { GridLayoutCellSizeScaler::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI
