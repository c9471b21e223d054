// ScrollViewWithContentIndicators: a left and a right arrow on a horizontal
// scroll view, each shown while more content lies beyond that edge.
//
// Judged on the content's anchored position x, its width C, the viewport's
// width V and half an item's width h (items of equal width: C / 2 / children):
// the left arrow shows once x <= -h (half an item is hidden on the left), the
// right one while C + x >= V + h. Both start hidden and change when the view
// scrolls (its value-changed event) and when the content or the viewport
// change size (the first layout, a turned screen), so the first page already
// shows the arrow towards the rest.
#pragma once

#include "engine/core/Fwd.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Math.h"

namespace Engine {
class CanvasGroup;
class ScrollView;
}  // namespace Engine

namespace Corvalis::Scripts::UI {

class ScrollViewWithContentIndicators final : public Engine::Behaviour<ScrollViewWithContentIndicators> {
public:
    // The scroll view's value-changed listener; the value itself is not read.
    void OnScrollValueChanged(Engine::Vector2 newValue);
    [[nodiscard]] bool IsLeftVisible() const noexcept { return _isLeftVisible; }
    [[nodiscard]] bool IsRightVisible() const noexcept { return _isRightVisible; }

    static void RegisterFields(Engine::TypeBuilder<ScrollViewWithContentIndicators>& t);

protected:
    void OnCreate() override;
    void OnStart() override;
    void Update() override;

private:
    Engine::Ref<Engine::ScrollView> _scrollRect;              // authored; else the one on this object, taken at creation
    Engine::Ref<Engine::CanvasGroup> _contentIndicatorLeft;   // authored
    Engine::Ref<Engine::CanvasGroup> _contentIndicatorRight;  // authored
    bool _isLeftVisible = false;
    bool _isRightVisible = false;
    Engine::Vector2 _judgedSizes{0.0f};  // viewport and content width last judged at (0 = never)
};

}  // namespace Corvalis::Scripts::UI
