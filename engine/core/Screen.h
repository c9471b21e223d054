// The screen: size of the drawable area in pixels and its safe area.
//
// One place where the window, the cameras, the UI and the input agree on the
// screen's size. Positions on the screen are pixels with the origin at the
// bottom-left corner, x to the right, y up (the pointer, camera rays and the
// UI all use this convention). The platform sets the size when it opens or
// resizes the window; headless runs and tests keep the default portrait
// 720×1280 unless they choose another.
#pragma once

namespace Engine {

// A rectangle on the screen in pixels, origin bottom-left.
struct ScreenRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    [[nodiscard]] bool Contains(float px, float py) const noexcept {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

class Screen {
public:
    static constexpr int kDefaultWidth = 720;
    static constexpr int kDefaultHeight = 1280;

    // Drawable size in pixels, > 0.
    [[nodiscard]] static int width() noexcept;
    [[nodiscard]] static int height() noexcept;
    // Part of the screen not covered by notches or rounded corners; the whole
    // screen unless the platform says otherwise. Reset to the whole screen by
    // SetResolution.
    [[nodiscard]] static ScreenRect safeArea() noexcept;
    // Dots per inch of the display; 0 when unknown.
    [[nodiscard]] static float dpi() noexcept;

    // Sets the size (values below 1 become 1) and makes the safe area the whole screen.
    static void SetResolution(int widthPixels, int heightPixels) noexcept;
    static void SetSafeArea(const ScreenRect& area) noexcept;
    static void SetDpi(float dotsPerInch) noexcept;
    // Back to 720×1280, full safe area, unknown dpi (tests).
    static void Reset() noexcept;
};

}  // namespace Engine
