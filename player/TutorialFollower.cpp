/*
 * Turns what the tutorial's finger shows into scripted taps and swipes. Lead holds the pointer
 * while a lesson's overlay is visible: Watch restarts the pacing for each new lesson, then Lead
 * taps under the finger or, for merging, records a press and release before it drags. The other
 * queries ask the same tutorial, which Running looks up again when the active scene changes.
 */
#include "player/TutorialFollower.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIRect.h"
#include "game/tutorial/TutorialFinger.h"
#include "game/ui/CanvasSwitchPanel.h"
#include "game/ui/GlobalCanvasController.h"

namespace Player {

namespace {

using namespace Corvalis::Scripts;
using Managers::TutorialMode;

// Unscaled seconds: how long a lesson is looked at before the first press, and between presses.
constexpr double kLookSeconds = 0.6;
constexpr double kRetrySeconds = 1.5;
// Frames the pointer takes over the merge drag.
constexpr int kDragFrames = 12;

Engine::Vector2 ScreenPointOf(const Engine::Transform& t) {
    const Engine::Vector3 p = t.position();  // overlay canvases: world units are screen pixels
    return {p.x, p.y};
}

}  // namespace

TutorialMode* TutorialFollower::Running() {
    Engine::World& world = Engine::World::Current();
    const Engine::Scene* active = world.GetActiveScene();
    // The search runs once per scene change, and finding nothing is remembered as well. Clearing
    // _watching makes a lesson in the new scene start its look time afresh.
    if (active != _searchedIn) {
        _searchedIn = active;
        _tutorial = world.FindFirst<TutorialMode>();
        _watching = Lesson::None;
    }
    TutorialMode* tutorial = _tutorial.Get();
    return tutorial && tutorial->IsTutorialMode() ? tutorial : nullptr;
}

bool TutorialFollower::Lead() {
    TutorialMode* tutorial = Running();
    if (!tutorial) return false;
    const Engine::CanvasGroup* overlay = tutorial->Overlay();
    const Lesson lesson = tutorial->TaughtLesson();
    const Managers::TutorialFinger* finger = tutorial->Finger();
    if (lesson == Lesson::None || !overlay || overlay->alpha < 0.5f || !finger || !finger->UIRectOf()) {
        // Forgetting the lesson here gives the same one, shown again later, its full look time and
        // a clean drag record.
        _watching = Lesson::None;
        return false;
    }
    const double now = Engine::Time::unscaledTime();
    if (lesson != _watching) Watch(lesson, now);
    auto& input = Engine::InputSystem::Get();
    // An earlier gesture is still playing: true holds the caller off without queuing a second one
    // on top.
    if (input.ScriptPending()) return true;
    const Engine::Vector2 at = ScreenPointOf(finger->UIRectOf()->transform());

    if (lesson == Lesson::Merge) {
        // The finger presses on one warrior, slides to another and lets go.
        if (finger->IsTouching()) {
            // _dragFrom keeps only the first touching position, while _dragTo follows the finger
            // and so ends at the last point touched.
            if (!_sawPress) _dragFrom = at;
            _sawPress = true;
            _dragTo = at;
        } else if (_sawPress) {
            _sawRelease = true;
        }
        if (!_sawRelease || now < _nextPressAt) return true;
        input.Swipe(_dragFrom, _dragTo, kDragFrames);
        // With both flags down, a retry needs a whole new press and release from the finger
        // besides the wait.
        _sawPress = _sawRelease = false;
        _nextPressAt = now + kRetrySeconds;
        return true;
    }
    if (now < _nextPressAt) return true;
    input.Tap(at);
    // A lesson first seen at 10.0 is tapped at 10.6 at the earliest and, if still up, again from
    // 12.1 on.
    _nextPressAt = now + kRetrySeconds;
    return true;
}

void TutorialFollower::Watch(Lesson lesson, double now) {
    _watching = lesson;
    _nextPressAt = now + kLookSeconds;
    _sawPress = _sawRelease = false;
}

bool TutorialFollower::MayMerge() {
    const TutorialMode* tutorial = Running();
    if (!tutorial) return true;
    // While the tutorial runs, a missing merge lesson counts as not taught, so merging stays
    // barred.
    const auto* lesson = tutorial->MergeTutorial();
    return lesson && lesson->CurrentState() == Corvalis::Scripts::Tutorial::TutorialStateType::End;
}

bool TutorialFollower::MayBuyLevels() {
    const TutorialMode* tutorial = Running();
    if (!tutorial) return true;
    const auto* lesson = tutorial->ActiveCardTutorial();
    return lesson && lesson->CurrentState() == Corvalis::Scripts::Tutorial::TutorialStateType::End;
}

bool TutorialFollower::ReturnToBattle() {
    const TutorialMode* tutorial = Running();
    if (!tutorial || !tutorial->IsFinished()) return false;
    const UI::GlobalCanvasController* canvases = UI::GlobalCanvasController::Instance();
    if (!canvases || canvases->GetCurrentCanvas() != UI::GameplayPanels::CanvasType::Upgrade) return false;
    const UI::SharedPanels::CanvasSwitchPanel* tabs = canvases->CanvasSwitchPanel();
    const Engine::Button* battle = tabs ? tabs->GameplayButton() : nullptr;
    const auto* rect = battle ? battle->gameObject()->Get<Engine::UIRect>() : nullptr;
    if (!rect) return false;
    Engine::InputSystem::Get().Tap(rect->ScreenCenter());
    return true;
}

}  // namespace Player
