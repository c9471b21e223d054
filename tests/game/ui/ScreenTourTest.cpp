// The screen tour: every screen of every shipped scene, drawn by the real
// renderer at the four screen shapes we ship for, the way a player meets it.
// Each screen brought up must change what is drawn (a panel that lays out but
// never draws, or draws see-through, fails), and no frame may be nearly blank.
// With BRIGHTKEEP_SCREENS_DIR set, every frame is also kept there as a PNG
// named scene_shape_screen.png, for people to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "Harness.h"
#include "ScreenSteps.h"
#include "engine/assets/AssetLoaderSystem.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/GLTestContext.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/UITestDriver.h"

namespace {

using Testing::ScreenShape;
using Testing::ScreenSceneCase;

// Share of pixels that differ clearly between two frames of one size.
double ChangedShare(const Testing::Pixels& a, const Testing::Pixels& b) {
    if (a.width != b.width || a.height != b.height) return 1.0;
    long changed = 0;
    const long n = static_cast<long>(a.width) * a.height;
    for (long i = 0; i < n; ++i) {
        const uint8_t* p = &a.rgba[static_cast<size_t>(i) * 4];
        const uint8_t* q = &b.rgba[static_cast<size_t>(i) * 4];
        if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24) ++changed;
    }
    return static_cast<double>(changed) / static_cast<double>(std::max(1L, n));
}

size_t CoarseColours(const Testing::Pixels& p) {
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < p.rgba.size(); i += 4)
        colours.insert(static_cast<uint32_t>(p.rgba[i] >> 4 | (p.rgba[i + 1] >> 4) << 4 | (p.rgba[i + 2] >> 4) << 8));
    return colours.size();
}

std::string FileName(std::string s) {
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return s;
}

class ScreenTour : public ::testing::TestWithParam<std::tuple<ScreenSceneCase, ScreenShape>> {
protected:
    void TearDown() override {
        Engine::Screen::Reset();
        Engine::Time::timeScale = 1;
        Engine::StoredSettings::Close();
    }
};

TEST_P(ScreenTour, EveryScreenDrawsSomethingOfItsOwn) {
    const auto& [scene, shape] = GetParam();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Engine::GLContextOptions o;
    o.width = shape.width;
    o.height = shape.height;
    o.visible = false;
    o.vsync = false;
    o.highDpi = false;
    std::string error;
    auto context = Engine::GLContext::Create(o, error);
    if (!context) GTEST_SKIP() << "no OpenGL context can be created here: " << error;
    auto renderer = Engine::GLRenderer::Create(error);
    ASSERT_TRUE(renderer) << error;

    Testing::ScreenStage stage(shape);
    ASSERT_TRUE(stage.Load(scene.scene, &error)) << error;
    auto& rs = stage.h.world.GetSystem<Engine::RenderSystem>();
    rs.SetRenderer(std::move(renderer));
    Engine::UITestDriver ui(stage.h.world);

    const char* keepDir = std::getenv("BRIGHTKEEP_SCREENS_DIR");
    Testing::Pixels previous;
    std::string previousScreen;
    for (const Testing::ScreenStep& step : scene.steps) {
        step.show(stage.h.world, ui);
        stage.h.world.StepFrames(3);  // laid out, tweens settled enough to be seen
        Testing::Pixels now = Testing::StepAndRead(stage.h.world, rs);
        const std::string where = std::string(scene.scene) + " at " + shape.name + ", " + step.screen;
        EXPECT_GT(CoarseColours(now), 40u) << where << ": the frame is nearly blank";
        if (!previous.rgba.empty()) {
            EXPECT_GT(ChangedShare(previous, now), 0.01) << where << ": looks the same as " << previousScreen;
        }
        if (keepDir) {
            std::filesystem::create_directories(keepDir);
            const std::string path = std::string(keepDir) + "/" + FileName(std::string(scene.scene) + "_" + shape.name + "_" + step.screen) + ".png";
            EXPECT_TRUE(rs.Screenshot(path, error)) << error;
        }
        previous = std::move(now);
        previousScreen = step.screen;
    }
    rs.SetRenderer(nullptr);  // the renderer goes before its context
}

INSTANTIATE_TEST_SUITE_P(ScenesAndShapes, ScreenTour,
                         ::testing::Combine(::testing::ValuesIn(Testing::ScreenScenes()), ::testing::ValuesIn(Testing::kScreenShapes)),
                         [](const ::testing::TestParamInfo<std::tuple<ScreenSceneCase, ScreenShape>>& info) {
                             return std::string(std::get<0>(info.param).scene) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
