// An offscreen GL context and renderer for tests that look at pixels.
// Tests skip (not fail) only when no GL context can be made at all.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/render/GLContext.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/RenderSystem.h"

namespace Testing {

class GLTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No display needed: the offscreen driver gives EGL with a software rasteriser.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Engine::GLContextOptions o;
        o.visible = false;
        o.vsync = false;
        std::string error;
        context = Engine::GLContext::Create(o, error);
        if (!context) GTEST_SKIP() << "no OpenGL context can be created here: " << error;
        int w = 0, h = 0;
        context->DrawableSize(w, h);
        Engine::Screen::SetResolution(w, h);
        renderer = Engine::GLRenderer::Create(error);
        ASSERT_TRUE(renderer) << "a context exists but the renderer cannot start: " << error;
    }
    void TearDown() override {
        renderer.reset();
        context.reset();
        Engine::Screen::Reset();
    }

    std::unique_ptr<Engine::GLContext> context;
    std::unique_ptr<Engine::GLRenderer> renderer;
};

struct Pixels {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    [[nodiscard]] const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Steps the world one frame and reads what its renderer drew.
inline Pixels StepAndRead(Engine::World& world, Engine::RenderSystem& rs) {
    world.Step();
    Pixels p;
    std::string error;
    EXPECT_TRUE(rs.renderer()->ReadPixels(p.rgba, p.width, p.height, error)) << error;
    return p;
}

// Strongly blue or red pixels: far from the sky, grass, stone and skin tones.
inline bool IsFactionBlue(const uint8_t* p) { return p[2] > 150 && p[2] > 2.2 * p[0] && p[2] > 1.5 * p[1]; }
inline bool IsFactionRed(const uint8_t* p) { return p[0] > 150 && p[0] > 2.2 * p[1] && p[0] > 2.2 * p[2]; }

}  // namespace Testing
