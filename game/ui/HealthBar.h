// Health bars: a small world-space bar above every fighter on the field.
//
// HealthBar is the bar's component: hidden until the placeable is first hurt
// (or merged), then the fill's horizontal scale shows the hit points left as
// a fraction of those it had when the bar was made, in the player's blue or
// the opponent's red. The bars are made, moved and destroyed by the
// health-bar registry, UIManager (UIManager.h).
//
// A bar refers to the followed object weakly, and stops moving once it is gone.
// Its canvas is laid out only when the bar changes: a moved owner moves it,
// a health update marks it changed.
#pragma once

#include "engine/core/SceneObject.h"
#include "engine/core/Math.h"

namespace Engine {
class Canvas;
class UIRect;
}
namespace Corvalis::Scripts::Placeables {
class ThinkingPlaceable;
}

namespace Corvalis::Scripts::UI {

class HealthBar final : public Engine::Behaviour<HealthBar> {
public:
    Engine::Ref<Engine::UIRect> bar;        // authored: the fill; its x scale is the health fraction; carries the side's Image
    Engine::Ref<Engine::SceneObject> wholeWidget;   // authored: frame and fill; hidden until the first health update
    bool isHidden = true;                          // not shown yet
    double originalHP = 0;                         // hit points when the bar was made: the 100 % mark
    Engine::Ref<Engine::SceneObject> transformToFollow;  // the placeable's object, whose transform it follows
    Engine::Color red{0.9882353f, 0.13725491f, 0.050980393f, 1.0f};  // (252, 35, 13) / 255: every side but the player's
    Engine::Color blue{0.12156863f, 0.5176471f, 1.0f, 1.0f};         // (31, 132, 255) / 255: the player's side

    HealthBar() = default;

    // Binds the bar to `p`: colour by side, offset and size by kind, hidden.
    void Initialise(const Placeables::ThinkingPlaceable& p);
    // Shows the bar (the first call) and sets the fill to newHP / originalHP, clamped to [0, 1].
    void SetHealth(double newHP);
    // Puts the bar at the followed placeable's position (the widget's offset lifts it above).
    void Move();
    // The same with the followed position known (the registry's walk over every bar).
    void MoveTo(const Engine::Vector3& at);
    // The fill's current fraction (its x scale); 1 without a fill.
    [[nodiscard]] float Fraction() const;

private:
    // Where Move last put the bar: an unmoved owner costs one comparison
    // (the bar's own world position is a product of matrices).
    Engine::Vector3 _placedAt{0};
    bool _placed = false;
    Engine::Ref<Engine::Canvas> _canvas;  // on this object: marked at every change
};

}  // namespace Corvalis::Scripts::UI
