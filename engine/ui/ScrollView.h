// ScrollView: drags a content rectangle inside a viewport, with inertia and
// clamping, as a scroll view on a phone behaves.
//
// The content must be a direct child of the viewport (the viewport defaults
// to the scroll view's own rectangle). Dragging moves the content by the
// pointer's travel; on release it keeps its velocity and slows down by
// `decelerationRate` per second (inertia). Movement is held to the content's
// bounds: Clamped stops at the edge, Elastic lets it go past with growing
// resistance and springs back over `elasticity` seconds, Unrestricted does
// not hold it. A content smaller than the viewport rests at the side its
// pivot names. Scrolling runs on unscaled time (it works while the game is
// paused). onValueChanged carries the normalised position (0 = left/bottom,
// 1 = right/top) whenever the content moved during the frame.
//
// Buttons inside the content still click on a tap; once a drag starts, the
// press on them is cancelled (they get OnPointerUp, no click).
#pragma once

#include "engine/ui/PointerEvents.h"
#include "engine/ui/Rect.h"
#include "engine/ui/UIEvent.h"

namespace Engine {

class UIRect;

enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

class ScrollView final : public Behaviour<ScrollView>,
                         public BeginDragHandler,
                         public DragHandler,
                         public EndDragHandler,
                         public InitializePotentialDragHandler {
public:
    Ref<UIRect> content;
    Ref<UIRect> viewport;  // none: this object's rectangle
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;          // seconds to spring back, > 0
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second, 0..1
    float scrollSensitivity = 1.0f;   // kept for content
    UIEvent<Vector2> onValueChanged;

    [[nodiscard]] Vector2 velocity() const noexcept { return _velocity; }
    void SetVelocity(const Vector2& v) noexcept { _velocity = v; }
    void StopMovement() noexcept { _velocity = Vector2(0); }
    [[nodiscard]] bool isDragging() const noexcept { return _dragging; }

    // 0..1 per axis (0 = left / bottom); setters move the content there.
    [[nodiscard]] Vector2 normalizedPosition() const;
    void SetNormalizedPosition(const Vector2& n);
    [[nodiscard]] float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    [[nodiscard]] float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float x);
    void SetVerticalNormalizedPosition(float y);

    // Content and viewport rectangles in the viewport's local space.
    [[nodiscard]] Rect ContentBounds() const;
    [[nodiscard]] Rect ViewBounds() const;

    void OnInitializePotentialDrag(const PointerEventData& eventData) override;
    void OnBeginDrag(const PointerEventData& eventData) override;
    void OnDrag(const PointerEventData& eventData) override;
    void OnEndDrag(const PointerEventData& eventData) override;

protected:
    void AfterUpdate() override;

private:
    [[nodiscard]] UIRect* View() const;
    // How far the content must move to be back in bounds if moved by `delta`.
    [[nodiscard]] Vector2 CalculateOffset(const Vector2& delta) const;
    void SetContentAnchoredPosition(Vector2 position);

    bool _dragging = false;
    Vector2 _velocity{0};
    Vector2 _pointerStartLocal{0};
    Vector2 _contentStart{0};
    Vector2 _prevPosition{0};
    bool _hasPrev = false;
};

// Cuts the drawing and hit testing of everything below it to its rectangle.
class ClipRect final : public Behaviour<ClipRect> {};

// Keeps its own rectangle inside the screen's safe area (anchors follow the
// safe area as a fraction of the screen; put it on a full-screen child of an
// overlay canvas). With `coversWholeScreen` it does the opposite for a
// backdrop inside a safe-area rectangle: it stretches past its parent over the
// whole screen, so a dimming or opaque panel hides the notch and home-bar
// strips too, while its children still lay out in the parent's safe area
// (give them anchors inside it).
class SafeAreaFitter final : public Behaviour<SafeAreaFitter> {
public:
    bool coversWholeScreen = false;
};

}  // namespace Engine
