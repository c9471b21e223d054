// The autoplayer's way through the tutorial.
//
// It follows the tutorial as a player does: while a lesson's overlay is on
// screen it watches the finger and does what the finger shows, through the
// scripted pointer at screen points: a tap where the finger taps (the field,
// the hand's card, the upgrade tab), and for the merge lesson a drag from
// where the finger presses to where it lets go, once it has seen the finger
// do it. Lessons freeze the game, so it paces itself on unscaled time.
//
// Until a lesson has been taught the autoplayer leaves its subject alone: no
// merges before the merge lesson, no card purchases before the card lesson.
// After the last lesson, which opens the upgrade screen, it goes back to the
// battle tab. Outside the tutorial it does nothing and allows everything.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/tutorial/TutorialMode.h"

namespace Engine {
class Scene;
}

namespace Player {

class TutorialFollower {
public:
    // True while a lesson is on screen: the follower has the pointer, the rest of the autoplayer waits.
    bool Lead();
    [[nodiscard]] bool MayMerge();
    [[nodiscard]] bool MayBuyLevels();
    // On the upgrade screen the last lesson opened: presses the battle tab; true when it did.
    bool ReturnToBattle();

private:
    using Lesson = Corvalis::Scripts::Managers::TutorialMode::Lesson;

    // The running tutorial of the active scene, or none (found again when the scene changes).
    Corvalis::Scripts::Managers::TutorialMode* Running();
    void Watch(Lesson lesson, double now);

    Engine::Ref<Corvalis::Scripts::Managers::TutorialMode> _tutorial;
    const Engine::Scene* _searchedIn = nullptr;  // the scene _tutorial was looked for in
    Lesson _watching = Lesson::None;             // the lesson on screen
    double _nextPressAt = 0;                     // unscaled seconds
    bool _sawPress = false;                      // merge lesson: the finger went down …
    bool _sawRelease = false;                    // … and came up again
    Engine::Vector2 _dragFrom{0, 0};             // screen pixels
    Engine::Vector2 _dragTo{0, 0};
};

}  // namespace Player
