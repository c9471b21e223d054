/*
 * Keeps an initialized flag and an activation count in one static state, which Shutdown puts back
 * to its defaults.
 */
#include "game/analytics/SocialSdk.h"

#include "engine/core/Log.h"

namespace Corvalis::Scripts::Analytics {

namespace {
struct SocialState {
    bool initialized = false;
    int activations = 0;
};
SocialState& State() {
    static SocialState state;
    return state;
}
}  // namespace

bool SocialSdk::IsInitialized() noexcept { return State().initialized; }

void SocialSdk::Init(const std::function<void()>& onInitComplete) {
    // Set before the callback, so code run from it already sees the layer as initialized. The
    // callback runs inside this call, and an empty one is skipped because invoking it would throw.
    State().initialized = true;
    if (onInitComplete) onInitComplete();
}

void SocialSdk::ActivateApp() {
    ++State().activations;
    Engine::Log::Info("Social: app activated");
}

int SocialSdk::Activations() noexcept { return State().activations; }

void SocialSdk::Shutdown() { State() = SocialState{}; }

}  // namespace Corvalis::Scripts::Analytics
