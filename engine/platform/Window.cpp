#include "engine/platform/Window.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/GLRenderer.h"

namespace Engine {

namespace {

bool IsInvisibleDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

}  // namespace

bool Window::DisplayAvailable(std::string& why) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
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
    c.title = options.title;
    c.visible = !w->_offscreen;
    c.vsync = options.vsync;
#ifdef __EMSCRIPTEN__
    c.api = GLApi::Gles;  // WebGL2 is GLES 3.0
#endif
    const bool wanted = !w->_offscreen && options.multisampling != Multisampling::Off && options.msaaSamples > 0;
    c.msaaSamples = wanted ? options.msaaSamples : 0;
    auto open = [&]() -> bool {
        w->_renderer.reset();
        w->_context.reset();
        w->_context = GLContext::Create(c, error);
        if (!w->_context) return false;
        w->_renderer = GLRenderer::Create(error);
        if (!w->_renderer) {
            error = "the OpenGL context cannot draw the game: " + error;
            return false;
        }
        return true;
    };
    if (!open()) return nullptr;
    // Which rasteriser draws is only known once a context exists.
    if (wanted && !KeepsMultisampling(options.multisampling, w->_renderer->isSoftware())) {
        Log::Info("window: multisampling off on the software rasteriser \"" + w->_renderer->description() + "\"");
        c.msaaSamples = 0;
        if (!open()) return nullptr;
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
    if (w > 0 && h > 0 && (w != Screen::width() || h != Screen::height())) Screen::SetResolution(w, h);
    float ddpi = 0;
    const int display = SDL_GetWindowDisplayIndex(_context->window());
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) Screen::SetDpi(ddpi);
}

}  // namespace Engine
