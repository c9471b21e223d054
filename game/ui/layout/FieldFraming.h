// FieldFraming: keeps the battlefield clear of the interface at every screen shape.
//
// On the main camera of a battle. The camera keeps its authored direction and
// field of view; it moves along its own up and back axes so that the near
// point (the foot of the player's castle) shows just above the controls laid
// over the middle of the screen's bottom (tab bar, hand, mana bar) and the far
// point (the top of the opponent's castle) just below those over the middle
// of its top (currency, wave counter). A control counts once it has been laid
// out (a hidden one where it was last) and while it crosses the middle fifth
// of the screen's width, so a hand moved to a side in landscape leaves the
// castle its room. It acts on the layout of the frame before, whenever the
// screen or those controls have moved.
#pragma once

#include <vector>

#include "engine/core/Fwd.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

namespace Engine {
class UIRect;
}

namespace Corvalis::Scripts::UI {

class FieldFraming final : public Engine::Behaviour<FieldFraming> {
public:
    // The screen band (pixels from the bottom) the field was last fitted into,
    // and the two points kept in view; for tests.
    [[nodiscard]] float bandBottom() const noexcept { return _bandBottom; }
    [[nodiscard]] float bandTop() const noexcept { return _bandTop; }
    [[nodiscard]] const Engine::Vector3& nearPoint() const noexcept { return _nearPoint; }
    [[nodiscard]] const Engine::Vector3& farPoint() const noexcept { return _farPoint; }
    static void RegisterFields(Engine::TypeBuilder<FieldFraming>& t);

protected:
    void OnStart() override;
    void Update() override;

private:
    void Frame(float bottom, float top);

    // ---- authored ----
    Engine::Vector3 _nearPoint{0, 0, -20};  // world units: lowest point to keep in view
    Engine::Vector3 _farPoint{0, 8, 18};    // world units: highest point to keep in view
    std::vector<Engine::Ref<Engine::UIRect>> _below;  // controls under the field
    std::vector<Engine::Ref<Engine::UIRect>> _above;  // controls over the field
    float _margin = 0.01f;                  // fraction of the screen's height kept free at each end, 0..0.2

    // ---- state ----
    Engine::Vector3 _authoredPosition{0};   // the camera's position as authored, taken at start
    float _bandBottom = -1, _bandTop = -1;  // the band last fitted into, screen pixels
};

}  // namespace Corvalis::Scripts::UI
