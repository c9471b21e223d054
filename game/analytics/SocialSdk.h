// SocialSdk: our social-network layer. It has one thing to hear from the
// game: that the application was activated (started), which it records.
// Main thread only.
#pragma once

#include <functional>

namespace Corvalis::Scripts::Analytics {

class SocialSdk {
public:
    [[nodiscard]] static bool IsInitialized() noexcept;
    // Starts the layer, then calls `onInitComplete`.
    static void Init(const std::function<void()>& onInitComplete);
    // Records an app activation (logged as information).
    static void ActivateApp();
    [[nodiscard]] static int Activations() noexcept;
    static void Shutdown();  // forgets everything (tests)
};

}  // namespace Corvalis::Scripts::Analytics
