#include "game/ui/HealthBar.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"
#include "game/placeables/ThinkingPlaceable.h"

namespace Corvalis::Scripts::UI {

using Placeables::Placeable;
using Placeables::ThinkingPlaceable;

namespace {
// Where the widget floats relative to the bar's origin (the placeable's position).
constexpr Engine::Vector3 kUnitOffset{0, 3, 0};
constexpr Engine::Vector3 kBuildingOffset{0, 4, -2};
// Buildings and castles are big: their bar is four times as wide and twice as high.
constexpr float kBuildingWidthFactor = 4;
constexpr float kBuildingHeightFactor = 2;
}  // namespace

void HealthBar::Initialise(const ThinkingPlaceable& p) {
    originalHP = p.hitPoints;
    transformToFollow = p.gameObject();
    // A battle has hundreds of bars and each changes seldom: laid out only
    // then, and (every change of one marked) drawn together as one run.
    _canvas = Get<Engine::Canvas>();
    if (Engine::Canvas* canvas = _canvas.Get()) {
        canvas->layoutOnChange = true;
        canvas->marksEveryChange = true;
        canvas->MarkChanged();
    }

    if (Engine::UIRect* fill = bar.Get())
        if (auto* image = fill->Get<Engine::Image>()) image->color = p.faction == Placeable::Faction::Player ? blue : red;

    Engine::SceneObject* widget = wholeWidget.Get();
    if (!widget) return;
    Engine::Transform& w = widget->transform();
    if (p.GetPlaceableType() == Placeable::PlaceableType::Unit) {
        w.localPosition = kUnitOffset;
    } else {
        w.localPosition = kBuildingOffset;
        w.localScale.x *= kBuildingWidthFactor;
        w.localScale.y *= kBuildingHeightFactor;
    }
    widget->SetActiveFlag(false);
}

void HealthBar::SetHealth(double newHP) {
    Engine::SceneObject* widget = wholeWidget.Get();
    if (!widget) return;
    if (isHidden) {
        widget->SetActiveFlag(true);
        isHidden = false;
    }
    if (Engine::Canvas* canvas = _canvas.Get()) canvas->MarkChanged();
    // A bar made for a placeable with no hit points reads full once it has some
    // (x / 0 is +infinity, clamped to 1); a negative reference reads empty.
    float fraction = 0;
    if (newHP > 0) fraction = std::clamp(static_cast<float>(newHP / originalHP), 0.0f, 1.0f);
    if (Engine::UIRect* fill = bar.Get()) fill->transform().localScale = Engine::Vector3(fraction, 1, 1);
}

void HealthBar::Move() {
    Engine::SceneObject* followed = transformToFollow.Get();
    if (!followed) return;
    MoveTo(followed->transform().position());
}

void HealthBar::MoveTo(const Engine::Vector3& at) {
    if (_placed && at == _placedAt) return;
    if (at != transform().position()) {
        transform().SetPosition(at);
        if (Engine::Canvas* canvas = _canvas.Get()) canvas->MarkChanged();  // its canvas marks every change, its moves too
    }
    _placedAt = at;
    _placed = true;
}

float HealthBar::Fraction() const {
    const Engine::UIRect* fill = bar.Get();
    return fill ? fill->transform().localScale.x : 1.0f;
}

BK_REGISTER_TYPE(HealthBar, "HealthBar") {
    t.Field("bar", &HealthBar::bar)
        .Field("wholeWidget", &HealthBar::wholeWidget)
        .Field("red", &HealthBar::red)
        .Field("blue", &HealthBar::blue);
}

}  // namespace Corvalis::Scripts::UI
