/*
 * Each phase change stores the new phase before raising its event, so a listener that reads the
 * state sees the phase just entered.
 */
#include "game/tutorial/TutorialState.h"

namespace Corvalis::Scripts::Tutorial {

void TutorialState::Start() {
    _currentState = TutorialStateType::Start;
    OnStart.Invoke();
}

void TutorialState::Execution() {
    _currentState = TutorialStateType::Execution;
    OnExecution.Invoke();
}

// The listeners are dropped only after the Invoke; dropped earlier, the OnEnd ones would never
// run.
void TutorialState::End() {
    _currentState = TutorialStateType::End;
    OnEnd.Invoke();
    OnStart.RemoveAllListener();
    OnExecution.RemoveAllListener();
    OnEnd.RemoveAllListener();
}

void TutorialState::Next(TutorialState& state) {
    switch (state._currentState) {
        case TutorialStateType::Start: state.Execution(); break;
        case TutorialStateType::Execution: state.End(); break;
        case TutorialStateType::End: break;
    }
}

}  // namespace Corvalis::Scripts::Tutorial
