/*
 * Turns touches into up, down, left and right swipes. Update goes through the frame's touches,
 * keeps the start and latest points current, and calls checkSwipe unless _touchMovesUnit marks the
 * touch as a unit's drag. That flag comes from two questions to the match: whether the press hit a
 * player unit, and whether a unit is being dragged now. Each swipe is logged, and the upward one
 * may also switch the canvas.
 */
#include "game/app/SwipeDetector.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/placeables/Unit.h"
#include "game/ui/GlobalCanvasController.h"

namespace Corvalis::Scripts::ApplicationCore {

namespace {
constexpr int kPrimaryPointer = 0;
}

void SwipeDetector::Update() {
    for (const Engine::Touch& touch : Engine::Input::touches()) {
        switch (touch.state) {
            case Engine::TouchState::Pressed:
                fingerUp = fingerDown = touch.position;
                // Decided anew at each press, so an earlier unit drag does not silence the next
                // touch.
                _touchMovesUnit = PressesPlayerUnit();
                break;
            case Engine::TouchState::Moved:
                // Catches a drag the match reports only after the press. The flag then stays set
                // until the next press, so the lift is not judged even if the drag is over by
                // then.
                if (UnitDragged()) _touchMovesUnit = true;
                // Leaves both points alone until the lift, so the whole travel from press to
                // release is judged once.
                if (_detectSwipeOnlyAfterRelease) break;
                fingerDown = touch.position;
                if (!_touchMovesUnit) checkSwipe();
                break;
            case Engine::TouchState::Lifted:
                fingerDown = touch.position;
                if (!_touchMovesUnit) checkSwipe();
                break;
            default:
                if (UnitDragged()) _touchMovesUnit = true;
                break;
        }
    }
}

bool SwipeDetector::PressesPlayerUnit() {
    if (!Engine::Input::ButtonWentDown(kPrimaryPointer)) return false;
    // Searched again at a press while there is no match. UnitDragged uses just this stored
    // reference, so it answers false until a press has found one.
    if (!_gameplayManager) _gameplayManager = Engine::World::Current().FindFirst<Managers::GameplayManager>();
    Managers::GameplayManager* match = _gameplayManager.Get();
    if (!match || match->GameOver()) return false;
    // The same pick the units make of the press this frame.
    const Placeables::Unit* unit = match->UnitUnderPress();
    return unit && unit->faction == Placeables::Placeable::Faction::Player;
}

bool SwipeDetector::UnitDragged() const {
    const Managers::GameplayManager* match = _gameplayManager.Get();
    return match && match->IsDragging();
}

float SwipeDetector::verticalMove() const noexcept { return std::fabs(fingerDown.y - fingerUp.y); }

float SwipeDetector::horizontalValMove() const noexcept { return std::fabs(fingerDown.x - fingerUp.x); }

void SwipeDetector::checkSwipe() {
    const float v = verticalMove();
    const float h = horizontalValMove();
    // With a threshold of 20, a move from (100, 100) to (110, 130) has v = 30 and h = 10: a swipe
    // up. A move to (130, 130) is a tie and does nothing.
    if (v > SWIPE_THRESHOLD && v > h) {
        const float dy = fingerDown.y - fingerUp.y;
        if (dy > 0)
            OnSwipeUp();
        else if (dy < 0)
            OnSwipeDown();
        // The start moves only after a swipe, so short moves add up: 15 pixels and then 10 more
        // make 25, which passes a threshold of 20.
        fingerUp = fingerDown;
    } else if (h > SWIPE_THRESHOLD && h > v) {
        const float dx = fingerDown.x - fingerUp.x;
        if (dx > 0)
            OnSwipeRight();
        else if (dx < 0)
            OnSwipeLeft();
        fingerUp = fingerDown;
    }
}

void SwipeDetector::OnSwipeUp() {
    Engine::Log::Info("Swipe UP");
    if (!Engine::Platform::IsDevelopmentBuild()) return;  // a player never meets the tuning screen
    UI::GlobalCanvasController* canvases = _globalCanvasController.Get();
    using CanvasType = UI::GlobalCanvasController::CanvasType;
    if (canvases && canvases->GetCurrentCanvas() == CanvasType::Gameplay) canvases->ShowCanvas(CanvasType::Debug);
}

void SwipeDetector::OnSwipeDown() { Engine::Log::Info("Swipe Down"); }

void SwipeDetector::OnSwipeLeft() { Engine::Log::Info("Swipe Left"); }

void SwipeDetector::OnSwipeRight() { Engine::Log::Info("Swipe Right"); }

void SwipeDetector::RegisterFields(Engine::TypeBuilder<SwipeDetector>& t) {
    // The match reference and the drag flag are not registered, since they are worked out from the
    // touches at run time.
    t.Field("fingerDown", &SwipeDetector::fingerDown)
        .Field("fingerUp", &SwipeDetector::fingerUp)
        .Field("_detectSwipeOnlyAfterRelease", &SwipeDetector::_detectSwipeOnlyAfterRelease)
        .Field("_globalCanvasController", &SwipeDetector::_globalCanvasController)
        .Field("SWIPE_THRESHOLD", &SwipeDetector::SWIPE_THRESHOLD, Engine::Range{0, 1e5}, "screen pixels");
}

BK_REGISTER_TYPE(SwipeDetector, "SwipeDetector") { SwipeDetector::RegisterFields(t); }

}  // namespace Corvalis::Scripts::ApplicationCore
