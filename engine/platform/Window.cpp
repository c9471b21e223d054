#include "engine/platform/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/GL.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/Models.h"
#include "engine/ui/Sprites.h"

namespace Engine {

namespace {

bool IsInvisibleDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// The current context's device ("llvmpipe (LLVM 15.0.6, 256 bits)"); "" with `error` set.
std::string DeviceOf(std::string& error) {
    if (!gl::Load(error)) return "";
    const char* device = reinterpret_cast<const char*>(gl::GetString(GL_RENDERER));
    if (!device) error = "no OpenGL context is current";
    return device ? device : "";
}

// The usable area of the display the window opens on, less the frame the
// window manager draws round the window (`frame`: left, top, right, bottom).
bool UsableArea(int& width, int& height, const int frame[4]) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return false;
    width = usable.w - frame[0] - frame[2];
    height = usable.h - frame[1] - frame[3];
    return width > 0 && height > 0;
}

// Shrinks an open window that does not fit its display's usable area, and
// puts it inside that area.
void FitToDisplay(SDL_Window* window, int askedWidth, int askedHeight) {
    int frame[4] = {0, 0, 0, 0};  // left, top, right, bottom
    SDL_GetWindowBordersSize(window, &frame[1], &frame[0], &frame[3], &frame[2]);
    int maxW = 0, maxH = 0;
    if (!UsableArea(maxW, maxH, frame)) return;
    const WindowSize fit = FitInside(askedWidth, askedHeight, maxW, maxH);
    if (fit.width == askedWidth && fit.height == askedHeight) return;
    SDL_Rect usable{};
    SDL_GetDisplayUsableBounds(0, &usable);
    SDL_SetWindowSize(window, fit.width, fit.height);
    SDL_SetWindowPosition(window, usable.x + frame[0] + (maxW - fit.width) / 2,
                          usable.y + frame[1] + (maxH - fit.height) / 2);
}

}  // namespace

WindowSize FitInside(int width, int height, int maxWidth, int maxHeight) noexcept {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (maxWidth <= 0 || maxHeight <= 0 || (width <= maxWidth && height <= maxHeight)) return {width, height};
    const double k = std::min(double(maxWidth) / width, double(maxHeight) / height);
    // Rounded down, so the fitted window never pokes out of the area.
    return {std::max(1, int(std::floor(width * k))), std::max(1, int(std::floor(height * k)))};
}

bool Window::DisplayAvailable(std::string& why) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // The video subsystem is started only when it is not already up, so repeated checks do not
    // raise SDL's count of initialisations.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("no display to open a window on (") + SDL_GetError() + ")";
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // Asked for by name, an invisible driver is what the user wants (screenshots).
    if (IsInvisibleDriver(driver) && !(asked && *asked)) {
        why = "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)";
        return false;
    }
    return true;
}

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
    std::string why;
    if (!DisplayAvailable(why)) {
        error = why;
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
    w->_offscreen = IsInvisibleDriver(SDL_GetCurrentVideoDriver());
    GLContextOptions c;
    c.width = options.width;
    c.height = options.height;
#ifdef __EMSCRIPTEN__
    const bool fitWindow = false;  // the page scales the canvas to the browser's window itself
#else
    const bool fitWindow = !w->_offscreen && options.fitToDisplay;
#endif
    if (fitWindow) {
        // Fitted before it opens, so a window too tall never shows; the frame is only known after.
        const int noFrame[4] = {0, 0, 0, 0};
        if (int maxW = 0, maxH = 0; UsableArea(maxW, maxH, noFrame)) {
            const WindowSize fit = FitInside(c.width, c.height, maxW, maxH);
            c.width = fit.width;
            c.height = fit.height;
        }
    }
    c.title = options.title;
    // Made hidden and shown once it can draw: the driver's start and a
    // second context (below) happen before anyone sees the window.
    c.visible = false;
    c.vsync = options.vsync;
#ifdef __EMSCRIPTEN__
    c.api = GLApi::Gles;  // WebGL2 is GLES 3.0
#endif
    const bool wanted = !w->_offscreen && options.multisampling != Multisampling::Off && options.msaaSamples > 0;
    c.msaaSamples = wanted ? options.msaaSamples : 0;
    // What the renderer needs of the CPU (the models' meshes, the sprite
    // pictures) is made on another thread while the context is made; nothing
    // else touches either meanwhile, and the future waits however this ends.
    auto prepare = [] {
        (void)ModelLibrary::MeshCount();
        Sprites::Paint();
    };
#ifdef __EMSCRIPTEN__
    prepare();  // the page runs one thread: made here, before the context
#else
    std::future<void> prepared = std::async(std::launch::async, prepare);
#endif
    w->_context = GLContext::Create(c, error);
    if (!w->_context) return nullptr;
    // Which rasteriser draws is only known once a context exists: asked of
    // the context before the renderer is built, so that it is built once.
    if (wanted) {
        const std::string device = DeviceOf(error);
        if (device.empty()) return nullptr;
        if (!KeepsMultisampling(options.multisampling, GLRenderer::IsSoftwareDevice(device))) {
            Log::Info("window: multisampling off on the software rasteriser \"" + device + "\"");
            c.msaaSamples = 0;
            w->_context.reset();
            w->_context = GLContext::Create(c, error);
            if (!w->_context) return nullptr;
        }
    }
#ifndef __EMSCRIPTEN__
    prepared.wait();
#endif
    w->_renderer = GLRenderer::Create(
        error, options.firstFrameAtOnce ? GLRenderer::StartUp::Deferred : GLRenderer::StartUp::Whole);
    if (!w->_renderer) {
        error = "the OpenGL context cannot draw the game: " + error;
        return nullptr;
    }
    if (c.width != options.width || c.height != options.height)
        Log::Info("window: " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                  " does not fit the display's usable area; opened at " + std::to_string(c.width) + "x" +
                  std::to_string(c.height));
    if (!w->_offscreen) {
        SDL_ShowWindow(w->_context->window());
        // Its frame is known once it shows.
        if (fitWindow) FitToDisplay(w->_context->window(), c.width, c.height);
    }
    w->_multisampled = c.msaaSamples > 0 && w->_renderer->multisampled();
    w->_description = w->_renderer->description();
    w->SyncScreen();
    Log::Info("window: " + std::to_string(Screen::width()) + "x" + std::to_string(Screen::height()) + " pixels, " +
              w->_description + (w->_context->vsyncOn() ? ", vsync" : "") + (w->_multisampled ? ", multisampled" : "") +
              (w->_offscreen ? ", offscreen" : ""));
    return w;
}

Window::~Window() {
    _renderer.reset();  // before its context
    _context.reset();
}

std::unique_ptr<GLRenderer> Window::TakeRenderer() { return std::move(_renderer); }

void Window::SyncScreen() {
    int w = 0, h = 0;
    _context->DrawableSize(w, h);
    // A drawable without area, as a minimised window can report, leaves the last good size in
    // place.
    if (w > 0 && h > 0 && (w != Screen::width() || h != Screen::height())) Screen::SetResolution(w, h);
    float ddpi = 0;
    const int display = SDL_GetWindowDisplayIndex(_context->window());
    // When the display or its density is unknown, Screen keeps the DPI it had.
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) Screen::SetDpi(ddpi);
}

}  // namespace Engine
