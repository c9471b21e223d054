/*
 * Holds the process-wide development and headless flags. The development flag starts from the
 * build configuration and also decides the reported platform, so setting it changes what IsEditor
 * returns.
 */
#include "engine/core/Platform.h"

namespace Engine {

namespace {
#ifdef BRIGHTKEEP_DEBUG_BUILD
bool g_dev = true;
#else
bool g_dev = false;
#endif
bool g_headless = true;
}  // namespace

bool Platform::IsDevelopmentBuild() noexcept { return g_dev; }
RuntimePlatformId Platform::RuntimePlatform() noexcept {
    return g_dev ? RuntimePlatformId::WindowsEditor : RuntimePlatformId::LinuxPlayer;
}
bool Platform::IsHeadless() noexcept { return g_headless; }
void Platform::SetDevelopmentBuild(bool dev) noexcept { g_dev = dev; }
void Platform::SetHeadless(bool headless) noexcept { g_headless = headless; }

}  // namespace Engine
