/*
 * Keeps one process-wide paused flag and listener list, and calls the listeners in the order added
 * whenever the flag really changes.
 */
#include "engine/platform/ApplicationEvents.h"

#include <algorithm>

#include "engine/settings/StoredSettings.h"

namespace Engine {

namespace {
struct PauseState {
    std::vector<ApplicationEvents::PauseListener> listeners;
    bool paused = false;
};
PauseState& State() {
    static PauseState state;
    return state;
}
}  // namespace

void ApplicationEvents::AddPauseListener(const PauseListener& listener) { State().listeners.push_back(listener); }

void ApplicationEvents::RemovePauseListener(const PauseListener& listener) {
    auto& listeners = State().listeners;
    // Searches from the back, so of equal listeners the latest added goes: A, B, A becomes A, B.
    auto last = std::find(listeners.rbegin(), listeners.rend(), listener);
    if (last != listeners.rend()) listeners.erase(std::next(last).base());
}

void ApplicationEvents::SetPaused(bool paused) {
    PauseState& state = State();
    if (state.paused == paused) return;
    // Set before the calls below, so listeners already read the new value from IsPaused().
    state.paused = paused;
    if (paused) StoredSettings::WaitUntilDurable();
    std::erase_if(state.listeners, [](const PauseListener& l) { return l.IsDead(); });
    // Iterates a copy, because a listener may add or remove listeners while being called.
    const std::vector<PauseListener> present = state.listeners;
    for (const PauseListener& l : present) l(paused);
}

bool ApplicationEvents::IsPaused() noexcept { return State().paused; }

}  // namespace Engine
