// Slider: a value in [minValue, maxValue] shown by a fill rectangle and a
// handle, changed by code or by pressing and dragging along it.
//
// Setting the value clamps it to the range (and rounds it with wholeNumbers);
// onValueChanged is raised only when the stored value actually changes. The
// fill's anchors (and the handle's) follow the normalised value every layout
// pass. Dragging maps the pointer onto the fill area (the fill's parent, else
// the handle's parent, else the slider itself) along `direction`.
#pragma once

#include "engine/core/Fields.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace Engine {

class UIRect;

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider final : public Behaviour<Slider, Selectable>, public DragHandler, public BeginDragHandler {
public:
    Ref<UIRect> fillRect;    // stretched from the start to the value
    Ref<UIRect> handleRect;  // placed at the value
    SliderDirection direction = SliderDirection::LeftToRight;
    UIEvent<float> onValueChanged;

    [[nodiscard]] float value() const noexcept { return _value; }
    void SetValue(float v);                // clamps, rounds, notifies on change
    void SetValueWithoutNotify(float v);
    [[nodiscard]] float minValue() const noexcept { return _minValue; }
    [[nodiscard]] float maxValue() const noexcept { return _maxValue; }
    void SetMinValue(float v);             // re-clamps the value (notifies on change)
    void SetMaxValue(float v);
    [[nodiscard]] bool wholeNumbers() const noexcept { return _wholeNumbers; }
    void SetWholeNumbers(bool whole);
    // 0..1 along the range (0 when the range is empty).
    [[nodiscard]] float normalizedValue() const;
    void SetNormalizedValue(float n);

    // Moves the fill and handle anchors (layout pass).
    void UpdateVisuals();

    void OnPointerDown(const PointerEventData& eventData) override;
    void OnBeginDrag(const PointerEventData& eventData) override;
    void OnDrag(const PointerEventData& eventData) override;

    static void RegisterFields(TypeBuilder<Slider>& t);

private:
    float ClampValue(float v) const;
    void Set(float v, bool notify);
    void UpdateDrag(const PointerEventData& eventData);

    float _minValue = 0;      // authored "minValue"
    float _maxValue = 1;      // authored "maxValue"
    bool _wholeNumbers = false;  // authored "wholeNumbers"
    float _value = 0;         // authored "value"
};

}  // namespace Engine
