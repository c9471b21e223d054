// Graphic: a UI element that draws into its UIRect and can be hit by
// the pointer. Image and Text derive from it.
//
// The drawn colour is `color` x the owning Selectable's tint (press,
// disabled) x the canvas groups' alpha. `catchesPointer` makes the rectangle
// catch the pointer (also when fully transparent); disabling the
// component or deactivating the object removes it from drawing and hits.
#pragma once

#include "engine/core/SceneObject.h"
#include "engine/ui/Rect.h"

namespace Engine {

class UIRect;
class Canvas;
struct UIDrawList;
struct RectFrameState;

class Graphic : public Component {
public:
    Color color{1, 1, 1, 1};     // linear RGBA, 0..1
    bool catchesPointer = true;   // catches the pointer within its rectangle

    [[nodiscard]] UIRect& rectTransform() const;
    // The colour a control's transition multiplies in (not authored; 1 = none).
    void SetTint(const Color& tint) noexcept { _tint = tint; }
    [[nodiscard]] const Color& tint() const noexcept { return _tint; }
    // Final colour with tint and group alpha applied.
    [[nodiscard]] Color DrawColor(float groupAlpha) const noexcept { return color * _tint * Color(1, 1, 1, groupAlpha); }

    // Appends this graphic's quads (layout pass has run this frame).
    virtual void Emit(UIDrawList& list, const RectFrameState& state) = 0;
    // Whether a point in the rectangle's local space hits it (default: the rectangle).
    [[nodiscard]] virtual bool HitLocal(const Vector2& local, const Rect& rect) const { return rect.Contains(local); }

protected:
    void OnCreate() override;

private:
    Color _tint{1, 1, 1, 1};
};

}  // namespace Engine
