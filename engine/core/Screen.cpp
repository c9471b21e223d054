/*
 * Keeps the screen's size, safe area and dpi in process-wide values. Setting the resolution
 * overwrites the safe area, so SetSafeArea has to come after SetResolution.
 */
#include "engine/core/Screen.h"

#include <algorithm>

namespace Engine {

namespace {
int g_width = Screen::kDefaultWidth;
int g_height = Screen::kDefaultHeight;
ScreenRect g_safeArea{0, 0, float(Screen::kDefaultWidth), float(Screen::kDefaultHeight)};
float g_dpi = 0;
}  // namespace

int Screen::width() noexcept { return g_width; }
int Screen::height() noexcept { return g_height; }
ScreenRect Screen::safeArea() noexcept { return g_safeArea; }
float Screen::dpi() noexcept { return g_dpi; }

void Screen::SetResolution(int widthPixels, int heightPixels) noexcept {
    g_width = std::max(1, widthPixels);
    g_height = std::max(1, heightPixels);
    g_safeArea = ScreenRect{0, 0, float(g_width), float(g_height)};
}

// Stored as given, without clamping to the screen.
void Screen::SetSafeArea(const ScreenRect& area) noexcept { g_safeArea = area; }
void Screen::SetDpi(float dotsPerInch) noexcept { g_dpi = std::max(0.0f, dotsPerInch); }

// The safe area becomes the whole screen again through SetResolution.
void Screen::Reset() noexcept {
    SetResolution(kDefaultWidth, kDefaultHeight);
    g_dpi = 0;
}

}  // namespace Engine
