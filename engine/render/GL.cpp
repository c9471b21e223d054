/*
 * Holds the one definition of each GL entry point, null until Load looks it up by name, and a flag
 * saying whether the last Load found them all.
 */
#include "engine/render/GL.h"

#include <SDL2/SDL_video.h>

namespace Engine::gl {

#define BK_GL_DEFINE(type, name) type name = nullptr;
BK_GL_FUNCTIONS(BK_GL_DEFINE)
#undef BK_GL_DEFINE

namespace {
bool g_loaded = false;
}

bool Load(std::string& error) {
#define BK_GL_LOAD(type, name)                                        \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
    if (!name) {                                                      \
        error = "OpenGL function gl" #name " is not available";       \
        g_loaded = false;                                             \
        return false;                                                 \
    }
    BK_GL_FUNCTIONS(BK_GL_LOAD)
#undef BK_GL_LOAD
    g_loaded = true;
    return true;
}

bool Loaded() noexcept { return g_loaded; }
// The pointers keep their old values; only the flag tells that they no longer count.
void Unload() noexcept { g_loaded = false; }

}  // namespace Engine::gl
