// The application going to the background and coming back.
//
// The main loop raises Pause(true) when the window is minimised or the
// operating system sends the application to the background, and Pause(false)
// when it returns; each change is raised once. Before a pause is announced
// the stored settings are made power-safe, since a phone may end a
// background application without warning. Listeners are delegates held
// weakly: a destroyed listener is never called. Main thread only.
#pragma once

#include <vector>

#include "engine/core/Delegate.h"

namespace Engine {

class ApplicationEvents {
public:
    using PauseListener = Delegate<void(bool)>;

    static void AddPauseListener(const PauseListener& listener);
    static void RemovePauseListener(const PauseListener& listener);
    // Raises the change to every listener present now (nothing when unchanged).
    static void SetPaused(bool paused);
    [[nodiscard]] static bool IsPaused() noexcept;
};

}  // namespace Engine
