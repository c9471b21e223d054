// SwipeDetector: swipes on the touch screen; an upward swipe opens the debug
// canvas of the battle's screens.
//
// Every touch's travel is judged from where the current swipe started
// (fingerUp) to where the finger is now (fingerDown), while it moves (or only
// when it lifts, with _detectSwipeOnlyAfterRelease): more than SWIPE_THRESHOLD
// pixels along the axis it travelled most is a swipe that way, after which
// the next swipe starts from there, so a long drag swipes again for every
// further stretch. Equal travel on both axes is no swipe.
//
// A drag of one of the player's units is the merge gesture, not a swipe: a
// touch that goes down on a player unit of a running match, or during which
// the match reports a unit dragged, is not judged at all, so dragging a
// warrior upward never opens the debug canvas.
//
// The debug canvas is a tester's tool: the upward swipe opens it only in a
// development build (--dev, or a Debug build), and only from the battle
// canvas, never from behind the upgrade screen or another.
#pragma once

#include "engine/core/Fwd.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Math.h"
#include "game/foundations/Fwd.h"

namespace Corvalis::Scripts::UI {
class GlobalCanvasController;
}

namespace Corvalis::Scripts::ApplicationCore {

class SwipeDetector final : public Engine::Behaviour<SwipeDetector> {
public:
    Engine::Vector2 fingerDown{0, 0};  // screen pixels: the latest touch position
    Engine::Vector2 fingerUp{0, 0};    // screen pixels: where the current swipe started

    // Judges the travel from fingerUp to fingerDown (above).
    void checkSwipe();
    [[nodiscard]] float verticalMove() const noexcept;
    [[nodiscard]] float horizontalValMove() const noexcept;
    void OnSwipeUp();
    void OnSwipeDown();
    void OnSwipeLeft();
    void OnSwipeRight();

    static void RegisterFields(Engine::TypeBuilder<SwipeDetector>& t);

protected:
    void Update() override;

private:
    // Whether the touch now going down (the primary pointer) presses one of the player's units.
    [[nodiscard]] bool PressesPlayerUnit();
    [[nodiscard]] bool UnitDragged() const;

    bool _detectSwipeOnlyAfterRelease = false;                     // judge swipes only when the finger lifts
    Engine::Ref<UI::GlobalCanvasController> _globalCanvasController;  // authored: opens the debug canvas
    float SWIPE_THRESHOLD = 20;                                    // screen pixels, >= 0: least travel that is a swipe
    Engine::Ref<Managers::GameplayManager> _gameplayManager;       // found at the first touch, none outside a battle
    bool _touchMovesUnit = false;                                  // the current touch is a unit's drag
};

}  // namespace Corvalis::Scripts::ApplicationCore
