// TutorialState: one lesson of the tutorial as three phases.
//
// A lesson waits for the player's progress (Start), teaches (Execution) and is
// done (End). Each phase change raises its event; the tutorial subscribes its
// steps to them. End drops every listener, so a lesson runs to its end once
// and a later Next on it does nothing. Going back to Start from Execution is
// allowed (the listeners are still there): the lesson waits again.
#pragma once

#include "game/foundations/CustomAction.h"

namespace Corvalis::Scripts::Tutorial {

enum class TutorialStateType { Start = 0, Execution = 1, End = 2 };

class TutorialState {
public:
    Utils::CustomAction<> OnStart;      // the lesson starts waiting for the player's progress
    Utils::CustomAction<> OnExecution;  // the lesson begins teaching
    Utils::CustomAction<> OnEnd;        // the lesson is done

    void Start();
    void Execution();
    // Raises OnEnd, then removes every listener of the three events.
    void End();
    // Start → Execution → End; nothing from End.
    static void Next(TutorialState& state);

    [[nodiscard]] TutorialStateType CurrentState() const noexcept { return _currentState; }

private:
    TutorialStateType _currentState = TutorialStateType::Start;
};

}  // namespace Corvalis::Scripts::Tutorial
