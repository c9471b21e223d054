// Build and platform flags the game reads.
//
// "Development build in the desktop editor" is our --dev flag (or a Debug
// build): only then do the game's log channels speak. RuntimePlatformId numbers
// are the fixed values the game's code compares against.
#pragma once

namespace Engine {

enum class RuntimePlatformId : int {
    LinuxPlayer = 13,
    WindowsEditor = 7,
    Android = 11,
};

class Platform {
public:
    [[nodiscard]] static bool IsDevelopmentBuild() noexcept;
    // WindowsEditor in a development build, LinuxPlayer otherwise.
    [[nodiscard]] static RuntimePlatformId RuntimePlatform() noexcept;
    [[nodiscard]] static bool IsEditor() noexcept { return RuntimePlatform() == RuntimePlatformId::WindowsEditor; }
    // Whether the player runs without a window.
    [[nodiscard]] static bool IsHeadless() noexcept;

    static void SetDevelopmentBuild(bool dev) noexcept;
    static void SetHeadless(bool headless) noexcept;
};

}  // namespace Engine
