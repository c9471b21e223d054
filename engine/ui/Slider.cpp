/*
 * Keeps a number within a range and shows it through the anchors of the fill and handle. Setters
 * and drags alike end in Set, which clamps, stores, moves the anchors and then notifies. A drag
 * first turns the pointer into a fraction of the area, and SetNormalizedValue turns that into a
 * value.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/UIRect.h"

namespace Engine {

float Slider::ClampValue(float v) const {
    // The limits may be authored in reverse order, and std::clamp needs the lower one first.
    const float lo = std::min(_minValue, _maxValue), hi = std::max(_minValue, _maxValue);
    v = std::clamp(v, lo, hi);
    if (_wholeNumbers) v = std::nearbyint(v);  // halves to even
    return v;
}

void Slider::Set(float v, bool notify) {
    const float nv = ClampValue(v);
    if (nv == _value) return;
    _value = nv;
    // The anchors move before the event, so listeners already see the new position.
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(_value);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::SetMinValue(float v) {
    _minValue = v;
    Set(_value, true);
    // Set returns early when the value itself is unchanged, yet its fraction of the new range may
    // differ, so the anchors are refreshed here too.
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    _maxValue = v;
    Set(_value, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool whole) {
    _wholeNumbers = whole;
    Set(_value, true);
}

float Slider::normalizedValue() const {
    if (_maxValue == _minValue) return 0;
    // Also works for a reversed range: from 10 down to 0, the value 7.5 gives -2.5 / -10 = 0.25.
    return std::clamp((_value - _minValue) / (_maxValue - _minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float n) { SetValue(_minValue + (_maxValue - _minValue) * std::clamp(n, 0.0f, 1.0f)); }

void Slider::UpdateVisuals() {
    const float n = normalizedValue();
    const int axis = (direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft) ? 0 : 1;
    const bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    if (UIRect* fill = fillRect.Get()) {
        // Only the anchors along the sliding axis are replaced; the authored ones across it stay.
        Vector2 mn = fill->anchorMin, mx = fill->anchorMax;
        if (reverse) {
            mn[axis] = 1 - n;
            mx[axis] = 1;
        } else {
            mn[axis] = 0;
            mx[axis] = n;
        }
        fill->anchorMin = mn;
        fill->anchorMax = mx;
    }
    if (UIRect* handle = handleRect.Get()) {
        Vector2 mn = handle->anchorMin, mx = handle->anchorMax;
        mn[axis] = mx[axis] = reverse ? 1 - n : n;
        handle->anchorMin = mn;
        handle->anchorMax = mx;
    }
}

void Slider::UpdateDrag(const PointerEventData& e) {
    if (!IsInteractable()) return;
    UIRect* area = nullptr;
    if (UIRect* f = fillRect.Get()) area = f->parentRect();
    if (!area)
        if (UIRect* h = handleRect.Get()) area = h->parentRect();
    if (!area) area = gameObject()->Get<UIRect>();
    if (!area) return;
    Vector2 local;
    if (!area->ScreenPointToLocalPoint(e.position, local)) return;
    const Rect r = area->rect();
    const int axis = (direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft) ? 0 : 1;
    const float extent = r.size()[axis];
    if (extent <= 0) return;
    // For RightToLeft on an area from -100 to 100, a pointer at 50 gives 150 / 200 = 0.75, flipped
    // to 0.25. Positions beyond the ends are clamped by SetNormalizedValue.
    float n = (local[axis] - r.min()[axis]) / extent;
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) n = 1 - n;
    SetNormalizedValue(n);
}

void Slider::OnPointerDown(const PointerEventData& e) {
    Selectable::OnPointerDown(e);
    UpdateDrag(e);
}

void Slider::OnBeginDrag(const PointerEventData&) {}

void Slider::OnDrag(const PointerEventData& e) { UpdateDrag(e); }

void Slider::RegisterFields(TypeBuilder<Slider>& t) {
    // The fields are bound directly to the members, not to the setters that clamp and notify.
    t.Field("minValue", &Slider::_minValue)
        .Field("maxValue", &Slider::_maxValue)
        .Field("wholeNumbers", &Slider::_wholeNumbers)
        .Field("value", &Slider::_value)
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Field("direction", &Slider::direction);
}

}  // namespace Engine
