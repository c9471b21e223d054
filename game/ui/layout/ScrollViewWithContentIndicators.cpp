/*
 * Shows or hides two edge arrows by comparing the content's offset and width with the viewport.
 * Scroll events and Update both end in OnScrollValueChanged, which does all the judging and
 * records the sizes it used in _judgedSizes. Update compares against that record, so it judges
 * again only after a size change that no scroll event has covered.
 */
#include "game/ui/layout/ScrollViewWithContentIndicators.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/ScrollView.h"

namespace Corvalis::Scripts::UI {

namespace {
// Only the alpha changes; the indicator's object stays active. An unset indicator is skipped while
// the visible flags still follow the scroll position.
void SetShown(Engine::CanvasGroup* indicator, bool shown) {
    if (indicator) indicator->alpha = shown ? 1.0f : 0.0f;
}
}  // namespace

void ScrollViewWithContentIndicators::OnCreate() {
    if (!_scrollRect) _scrollRect = gameObject()->Get<Engine::ScrollView>();
}

void ScrollViewWithContentIndicators::OnStart() {
    SetShown(_contentIndicatorLeft.Get(), false);
    SetShown(_contentIndicatorRight.Get(), false);
    _isLeftVisible = _isRightVisible = false;
    if (Engine::ScrollView* view = _scrollRect.Get())
        view->onValueChanged.AddListener<&ScrollViewWithContentIndicators::OnScrollValueChanged>(this);
}

void ScrollViewWithContentIndicators::Update() {
    const Engine::ScrollView* view = _scrollRect.Get();
    const Engine::UIRect* content = view ? view->content.Get() : nullptr;
    if (!content) return;
    const Engine::Vector2 sizes(view->ViewBounds().width, content->size().x);
    // A zero size means there is nothing to judge yet: a content width of 0 would make half an
    // item 0 and show the left arrow at x = 0.
    if (sizes.x <= 0 || sizes.y <= 0 || sizes == _judgedSizes) return;
    OnScrollValueChanged({});
}

void ScrollViewWithContentIndicators::OnScrollValueChanged(Engine::Vector2 /*newValue*/) {
    const Engine::ScrollView* view = _scrollRect.Get();
    const Engine::UIRect* content = view ? view->content.Get() : nullptr;
    if (!content) return;
    const float viewport = view->ViewBounds().width;
    const float width = content->size().x;
    const float x = content->anchorOffset.x;
    _judgedSizes = {viewport, width};
    // At least 1, so empty content does not divide by zero.
    const auto items = static_cast<float>(std::max<size_t>(1, content->gameObject()->children().size()));
    const float halfItem = width * 0.5f / items;

    // Content 1000 wide with 5 children has a half item of 100. In a viewport of 600, the left
    // arrow shows from x = -100 down, and the right one until x drops below -300, where the right
    // edge passes 700.
    if (!_isLeftVisible && x <= -halfItem) {
        SetShown(_contentIndicatorLeft.Get(), _isLeftVisible = true);
    } else if (_isLeftVisible && x > -halfItem) {
        SetShown(_contentIndicatorLeft.Get(), _isLeftVisible = false);
    }
    const float rightEdge = width + x;
    if (!_isRightVisible && rightEdge >= viewport + halfItem) {
        SetShown(_contentIndicatorRight.Get(), _isRightVisible = true);
    } else if (_isRightVisible && rightEdge < viewport + halfItem) {
        SetShown(_contentIndicatorRight.Get(), _isRightVisible = false);
    }
}

void ScrollViewWithContentIndicators::RegisterFields(Engine::TypeBuilder<ScrollViewWithContentIndicators>& t) {
    t.Field("_scrollRect", &ScrollViewWithContentIndicators::_scrollRect)
        .Field("_contentIndicatorLeft", &ScrollViewWithContentIndicators::_contentIndicatorLeft)
        .Field("_contentIndicatorRight", &ScrollViewWithContentIndicators::_contentIndicatorRight);
}

BK_REGISTER_TYPE(ScrollViewWithContentIndicators, "ScrollViewWithContentIndicators") {
    ScrollViewWithContentIndicators::RegisterFields(t);
}

}  // namespace Corvalis::Scripts::UI
