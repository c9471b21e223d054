/*
 * Swaps a rectangle, a scale and a grid's column count between two sets of values as the screen's
 * shape changes. OnStart saves the portrait set from the object itself, and Update calls Apply
 * only when the shape differs from _applied. Apply writes a whole set each time, so values changed
 * elsewhere on these properties last only until the next switch.
 */
#include "game/ui/layout/ShapeLayout.h"

#include "engine/core/Fields.h"
#include "engine/core/Screen.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UIRect.h"

namespace Corvalis::Scripts::UI {

void ShapeLayout::OnStart() {
    if (const Engine::UIRect* rect = gameObject()->Get<Engine::UIRect>())
        _portrait = {rect->anchorMin, rect->anchorMax, rect->pivot, rect->sizeOffset, rect->anchorOffset};
    if (const Engine::GridLayout* grid = gameObject()->Get<Engine::GridLayout>()) _portraitColumns = grid->constraintCount;
    _portraitScale = gameObject()->transform().localScale;
    // Must follow the captures above, since on a wide screen this call already overwrites the
    // authored values. _applied starts as Unknown, so it applies one shape or the other at once.
    Update();
}

void ShapeLayout::Update() {
    // A square screen counts as portrait.
    const Shape shape = Engine::Screen::width() > Engine::Screen::height() ? Shape::Landscape : Shape::Portrait;
    if (shape != _applied) Apply(shape);
}

void ShapeLayout::Apply(Shape shape) {
    _applied = shape;
    const RectValues landscape{_landscapeAnchorMin, _landscapeAnchorMax, _landscapePivot, _landscapeSizeOffset,
                               _landscapeAnchorOffset};
    const RectValues& v = shape == Shape::Landscape ? landscape : _portrait;
    if (Engine::UIRect* rect = gameObject()->Get<Engine::UIRect>()) {
        rect->anchorMin = v.anchorMin;
        rect->anchorMax = v.anchorMax;
        rect->pivot = v.pivot;
        rect->sizeOffset = v.sizeOffset;
        rect->anchorOffset = v.anchorOffset;
    }
    Engine::Vector3& scale = gameObject()->transform().localScale;
    // Landscape scales x and y alike and keeps the authored z.
    scale = shape == Shape::Landscape ? Engine::Vector3(_landscapeScale, _landscapeScale, _portraitScale.z) : _portraitScale;
    if (Engine::GridLayout* grid = gameObject()->Get<Engine::GridLayout>()) {
        // With 3 authored columns and 5 for landscape, turning the screen gives 5 and turning back
        // 3; a landscape value of 0 gives 3 both ways. If the result is not positive, the grid's
        // count is left alone.
        const int columns = shape == Shape::Landscape && _landscapeColumns > 0 ? _landscapeColumns : _portraitColumns;
        if (columns > 0) grid->constraintCount = columns;
    }
}

void ShapeLayout::RegisterFields(Engine::TypeBuilder<ShapeLayout>& t) {
    t.Field("_landscapeAnchorMin", &ShapeLayout::_landscapeAnchorMin, Engine::Range{0, 1})
        .Field("_landscapeAnchorMax", &ShapeLayout::_landscapeAnchorMax, Engine::Range{0, 1})
        .Field("_landscapePivot", &ShapeLayout::_landscapePivot, Engine::Range{0, 1})
        .Field("_landscapeSizeOffset", &ShapeLayout::_landscapeSizeOffset)
        .Field("_landscapeAnchorOffset", &ShapeLayout::_landscapeAnchorOffset)
        .Field("_landscapeColumns", &ShapeLayout::_landscapeColumns, Engine::Range{0, 64}, "columns")
        .Field("_landscapeScale", &ShapeLayout::_landscapeScale, Engine::Range{0.1, 1});
}

BK_REGISTER_TYPE(ShapeLayout, "ShapeLayout") { ShapeLayout::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI
