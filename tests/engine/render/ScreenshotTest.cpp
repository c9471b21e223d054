/*
 * Renders small scenes through a real GL context and judges the pixels read back, along with the
 * render system's counters. A test builds its scene, hands the fixture's renderer to the world's
 * render system, then steps the world and counts pixels by colour or compares two frames.
 * Comparisons change one setting between frames, and those sensitive to motion stop the global
 * time scale, which must be restored afterwards. The renderer has to be released before its GL
 * context, so teardown order matters.
 */
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "GLTestContext.h"
#include "Harness.h"
#include "RenderTestScene.h"
#include "engine/core/Time.h"
#include "engine/physics/Camera.h"
#include "engine/render/Models.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"

namespace {

using namespace Engine;
using Testing::GLTest;

class RenderedScene : public GLTest {
protected:
    Testing::Harness h;

    void TearDown() override {
        // The renderer goes before its context.
        h.world.GetSystem<RenderSystem>().SetRenderer(nullptr);
        GLTest::TearDown();
    }
    // Moves the renderer out of the fixture, which holds none afterwards, so a test calls this
    // once and then reaches the renderer through the render system.
    RenderSystem& Install() {
        auto& rs = h.world.GetSystem<RenderSystem>();
        rs.SetRenderer(std::move(renderer));
        return rs;
    }
    // Reading a frame also steps the world, so two calls show the same moment only while time is
    // stopped. The statistics read after it belong to this step.
    Testing::Pixels Frame(RenderSystem& rs) { return Testing::StepAndRead(h.world, rs); }
};

TEST_F(RenderedScene, ScreenshotShowsTheFieldWithBothFactionsColours) {
    Testing::BuildBattleScene(h.world, 12);
    auto& rs = Install();
    h.world.Step();
    const std::string path = h.dataDir.str() + "/battle.png";
    std::string error;
    ASSERT_TRUE(rs.Screenshot(path, error)) << error;

    int w = 0, hgt = 0, n = 0;
    // The last argument asks for four channels whatever the file stores, which is why the loop
    // below can step by 4 bytes; n receives the file's own channel count.
    unsigned char* png = stbi_load(path.c_str(), &w, &hgt, &n, 4);
    ASSERT_NE(png, nullptr) << "the screenshot is not a readable PNG";
    EXPECT_EQ(w, Screen::width());
    EXPECT_EQ(hgt, Screen::height());

    // Colours are keyed by the top five bits of each channel, so near-identical shades count once:
    // 200 and 207 both become 25.
    std::set<uint32_t> colours;
    // Counts and sums of row numbers together give the mean row of each faction's colour.
    long blue = 0, red = 0;
    double blueRow = 0, redRow = 0;
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = png + (static_cast<size_t>(y) * w + x) * 4;
            colours.insert(static_cast<uint32_t>(p[0] >> 3 | (p[1] >> 3) << 5 | (p[2] >> 3) << 10));
            // The comma keeps both updates under the one condition.
            if (Testing::IsFactionBlue(p)) ++blue, blueRow += y;
            if (Testing::IsFactionRed(p)) ++red, redRow += y;
        }
    stbi_image_free(png);
    EXPECT_GT(colours.size(), 200u) << "the frame is nearly blank";
    EXPECT_GT(blue, 2000) << "the player's blue is missing";
    EXPECT_GT(red, 2000) << "the opponent's red is missing";
    // The player's side is nearer the camera, so lower on the screen (rows run top to bottom).
    if (blue > 0 && red > 0) {
        // Compares mean rows. The guard avoids dividing by a zero count, a case the expectations
        // above have already reported.
        EXPECT_GT(blueRow / blue, redRow / red);
    }
}

TEST_F(RenderedScene, FiveHundredWarriorsOfFourKindsCostFewDrawCalls) {
    Testing::BuildBattleScene(h.world, 250);
    auto& rs = Install();
    h.world.Step();
    EXPECT_LT(rs.stats().drawCalls, 50);
    // Every unit is drawn: its parts, or one picture.
    const int pictures = rs.stats().impostors;
    EXPECT_GT(pictures, 0) << "far units are drawn as pictures";
    // A unit shown as a picture takes one instance, and any other at least five. With 300
    // pictures, the remaining 200 units must account for 1000 instances or more.
    EXPECT_GE(rs.stats().instances - pictures, (500 - pictures) * 5) << "every unit's parts are drawn";
}

TEST_F(RenderedScene, FresnelRimAndOutlineShowOnTheHighlightedUnit) {
    h.world.CreateScene("Close");
    Camera* cam = Testing::AddBattleCamera(h.world);
    cam->transform().localPosition = {0, 2.2f, -4.5f};
    // Aims from the new position at a point one unit above the origin, where the unit stands, so
    // the position must be set first.
    cam->transform().localRotation = LookRotation(Vector3(0, 1, 0) - cam->transform().localPosition);
    Testing::AddModel(h.world, "Ground", "field", {0, 0, 0});
    SceneObject* unit = Testing::AddModel(h.world, "Unit", "warrior", {0, 0, 0}, 180, "Player");
    // The component is present from the first frame but its front is switched on only for the
    // third, so the earlier frames show that the component alone draws nothing magenta.
    auto* outline = unit->AddComponent<Outline>();
    outline->color = {1, 0, 1, 1};
    auto& rs = Install();

    auto count = [](const Testing::Pixels& p, auto pred) {
        long n = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) n += pred(p.At(x, y));
        return n;
    };
    auto cyan = [](const uint8_t* p) { return p[1] > 200 && p[2] > 200 && p[0] < 150; };
    auto magenta = [](const uint8_t* p) { return p[0] > 200 && p[2] > 200 && p[1] < 80; };

    // The baseline: cyan already in the picture is subtracted from the rim's count.
    const Testing::Pixels plain = Frame(rs);
    Material* m = unit->Get<MeshRenderer>()->material();
    m->SetColor("_FresnelColor", {0, 1, 1, 1});
    m->SetFloat("_FresnelBias", -1.5f);
    const Testing::Pixels rim = Frame(rs);
    EXPECT_GT(count(rim, cyan), count(plain, cyan) + 200) << "the rim highlight does not show";

    outline->frontEnabled = true;
    const Testing::Pixels outlined = Frame(rs);
    EXPECT_EQ(count(rim, magenta), 0);
    EXPECT_GT(count(outlined, magenta), 300) << "the outline does not show";
}

// The soft shadow under a unit is a round disc fading out to its rim, drawn
// on a square around it: every pixel it darkens lies on the ground within
// the disc, and what shows of its inner part is clearly darker.
TEST_F(RenderedScene, ASoftShadowDarkensOnlyTheGroundWithinItsDisc) {
    Testing::BuildBattleScene(h.world, 0);
    struct Placed {
        Vector3 at;
        float scale;
    };
    // Three different scales show that the shadow's radius follows the unit's size.
    const Placed units[] = {{{-4, 0, -6}, 3}, {{3, 0, 2}, 2}, {{5, 0, -9}, 1}};
    const Model* model = ModelLibrary::Find("mage");
    ASSERT_NE(model, nullptr);
    for (const Placed& u : units) {
        SceneObject* o = Testing::AddModel(h.world, "Unit", "mage", u.at, 30, "Player");
        o->transform().localScale = Vector3(u.scale);
    }
    auto& rs = Install();
    Time::timeScale = 0;  // the same idle pose in both frames
    // Only this switch differs between the two frames, so every changed pixel is put down to a
    // shadow.
    rs.settings.drawShadows = false;
    const Testing::Pixels plain = Frame(rs);
    rs.settings.drawShadows = true;
    const Testing::Pixels shaded = Frame(rs);
    // Restored before the next assertion, because a failed ASSERT leaves the test at once and the
    // stopped time would carry over to later tests.
    Time::timeScale = 1;
    ASSERT_EQ(plain.rgba.size(), shaded.rgba.size());

    const Camera* cam = Camera::main();
    long darkened = 0, outside = 0, lighter = 0;
    std::vector<long> clearlyDarker(std::size(units), 0);
    for (int y = 0; y < shaded.height; ++y)
        for (int x = 0; x < shaded.width; ++x) {
            const uint8_t* a = plain.At(x, y);
            const uint8_t* b = shaded.At(x, y);
            // Three bytes are compared, leaving alpha out.
            if (std::memcmp(a, b, 3) == 0) continue;
            lighter += b[0] > a[0] || b[1] > a[1] || b[2] > a[2];
            ++darkened;
            // Where the pixel's ray meets the ground.
            const Ray ray = cam->RayThroughScreenPoint(
                Vector2(static_cast<float>(x) + 0.5f, static_cast<float>(shaded.height - y) - 0.5f));
            // Solves origin.y + t * direction.y = groundHeight. The ray passes through the pixel's
            // centre with y flipped, since rows run down and screen points run up: in a picture
            // 600 high, row 0 becomes 599.5.
            const float t = (rs.settings.groundHeight - ray.origin.y) / ray.direction.y;
            const Vector3 ground = ray.origin + ray.direction * t;
            bool within = false;
            for (size_t i = 0; i < std::size(units); ++i) {
                const float radius = model->shadowRadius * units[i].scale;
                const float r = glm::length(Vector2(ground.x - units[i].at.x, ground.z - units[i].at.z));
                // A pixel's footprint on the ground, a few hundredths of a unit here.
                within |= r <= radius + 0.06f;
                // The bytes widen to int before subtracting, so a brighter pixel gives a negative
                // number and not a large one. The slack allowed above is left out here.
                if (r <= radius && a[1] - b[1] >= 12) ++clearlyDarker[i];
            }
            outside += !within;
        }
    EXPECT_GT(darkened, 500) << "the shadows do not show";
    EXPECT_EQ(outside, 0) << "pixels darkened outside every shadow's disc (its square's corners?)";
    EXPECT_EQ(lighter, 0) << "a shadow lightens what it falls on";
    // Checked unit by unit, so that one strong shadow cannot make up for a missing one.
    for (size_t i = 0; i < std::size(units); ++i)
        EXPECT_GT(clearlyDarker[i], 20) << "shadow " << i << " is hardly darker than the ground";
}

TEST_F(RenderedScene, UiDrawsOnTopAndWorldCanvasesFaceTheCamera) {
    h.world.CreateScene("Ui");
    Camera* cam = Testing::AddBattleCamera(h.world);
    // Looking along the world canvas's plane: unturned, it would be a line.
    cam->transform().localPosition = {6, 3, 0};
    cam->transform().localRotation = LookRotation(Vector3(-1, 0, 0));
    Testing::AddModel(h.world, "Ground", "field", {0, 0, 0});
    Testing::AddModel(h.world, "Unit", "warrior", {0, 0, 0}, 0, "Player");

    SceneObject* bar = h.world.CreateObject("HealthBar");
    bar->transform().localPosition = {0, 3, 0};
    auto* barRect = bar->AddComponent<UIRect>();
    barRect->sizeOffset = {1.6f, 0.3f};
    bar->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    SceneObject* fill = h.world.CreateObject("Fill", &bar->transform());
    auto* fillRect = fill->AddComponent<UIRect>();
    // Anchors at opposite corners with no size offset stretch the fill over the whole bar.
    fillRect->anchorMin = {0, 0};
    fillRect->anchorMax = {1, 1};
    fillRect->sizeOffset = {0, 0};
    fill->AddComponent<Image>()->color = {1, 0, 1, 1};

    SceneObject* overlay = h.world.CreateObject("Overlay");
    overlay->AddComponent<UIRect>();
    overlay->AddComponent<Canvas>();
    SceneObject* corner = h.world.CreateObject("Corner", &overlay->transform());
    auto* cornerRect = corner->AddComponent<UIRect>();
    // Anchors and pivot at zero pin the square's own bottom-left corner to that of the overlay.
    cornerRect->anchorMin = cornerRect->anchorMax = cornerRect->pivot = {0, 0};
    cornerRect->sizeOffset = {300, 300};
    corner->AddComponent<Image>()->color = {0, 1, 1, 1};

    auto& rs = Install();
    const Testing::Pixels p = Frame(rs);
    long magenta = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.At(x, y);
            magenta += c[0] > 230 && c[2] > 230 && c[1] < 30;
        }
    EXPECT_GT(magenta, 1000) << "the world-space bar is not turned to the camera";
    // Rows run top to bottom: the overlay's bottom-left corner is near the last row.
    const uint8_t* c = p.At(20, p.height - 20);
    EXPECT_LT(c[0], 30);
    EXPECT_GT(c[1], 230);
    EXPECT_GT(c[2], 230);
}

TEST(GlesRenderer, TheSameShadersDrawOnAGles3Context) {
    // The final 0 keeps a video driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    GLContextOptions o;
    o.visible = false;
    o.api = GLApi::Gles;
    std::string error;
    auto context = GLContext::Create(o, error);
    if (!context) GTEST_SKIP() << "no GLES 3 context here: " << error;
    int w = 0, hgt = 0;
    context->DrawableSize(w, hgt);
    // This test has no fixture to set up its screen, so the size is taken from the context's
    // drawable.
    Screen::SetResolution(w, hgt);
    auto renderer = GLRenderer::Create(error);
    ASSERT_TRUE(renderer) << error;
    EXPECT_TRUE(renderer->isGles()) << renderer->description();
    {
        // The inner block ends the harness and its world while the context, declared outside it,
        // is still alive.
        Testing::Harness h;
        Testing::BuildBattleScene(h.world, 4);
        auto& rs = h.world.GetSystem<RenderSystem>();
        rs.SetRenderer(std::move(renderer));
        h.world.Step();
        Testing::Pixels p;
        ASSERT_TRUE(rs.renderer()->ReadPixels(p.rgba, p.width, p.height, error)) << error;
        long blue = 0, red = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                blue += Testing::IsFactionBlue(p.At(x, y)), red += Testing::IsFactionRed(p.At(x, y));
        EXPECT_GT(blue, 1000);
        EXPECT_GT(red, 1000);
        rs.SetRenderer(nullptr);
    }
    // The screen size is shared by the tests in this process, so it is put back.
    Screen::Reset();
}

TEST_F(RenderedScene, ScreenshotToAnUnwritablePlaceSaysWhy) {
    Testing::BuildBattleScene(h.world, 1);
    auto& rs = Install();
    h.world.Step();
    std::string error;
    // The data folder exists but the folders below it do not, so the file cannot be created.
    EXPECT_FALSE(rs.Screenshot(h.dataDir.str() + "/no/such/dir/shot.png", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

}  // namespace

namespace {

using namespace Engine;

// Time stands still in these tests, so that waving flags and walking units
// draw the same frame again.
class StillLayer : public RenderedScene {
protected:
    void SetUp() override {
        RenderedScene::SetUp();
        Time::timeScale = 0;
    }
    void TearDown() override {
        // Runs even after a failed assertion, so stopped time does not reach the next test.
        Time::timeScale = 1;
        RenderedScene::TearDown();
    }
};

TEST_F(StillLayer, ShowsWhatDrawingEveryFrameShowsAndIsRedrawnOnlyWhenTheViewChanges) {
    Testing::BuildBattleScene(h.world, 0);
    auto& rs = Install();
    // Steps past the number of frames after which objects count as still, before the cache is
    // turned on.
    h.world.StepFrames(rs.settings.stillAfterFrames + 1);
    const Testing::Pixels direct = Frame(rs);

    rs.settings.cacheStillLayer = true;
    const Testing::Pixels first = Frame(rs);
    EXPECT_TRUE(rs.stats().stillLayerRedrawn);
    const Testing::Pixels copied = Frame(rs);
    EXPECT_FALSE(rs.stats().stillLayerRedrawn) << "nothing changed: the layer is reused";
    EXPECT_EQ(copied.rgba, first.rgba);
    // The same picture; the rasteriser's depth-only path may round a depth
    // the other way along a seam where a waving flag meets its tower.
    long differing = 0;
    for (size_t i = 0; i + 3 < direct.rgba.size(); i += 4)
        differing += std::memcmp(&direct.rgba[i], &first.rgba[i], 3) != 0;
    // For a picture of 1280 by 720 the integer division gives 92, so at most 91 pixels may differ.
    EXPECT_LT(differing, static_cast<long>(direct.rgba.size() / 4 / 10000)) << "more than 0.01% of the pixels differ";

    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    cam->transform().localPosition += Vector3(0, 1, 0);
    const Testing::Pixels moved = Frame(rs);
    EXPECT_TRUE(rs.stats().stillLayerRedrawn) << "a moved camera redraws the layer";
    // The redraw must also reach the picture: a stale layer could still report itself redrawn.
    EXPECT_NE(moved.rgba, direct.rgba);
    (void)Frame(rs);
    // A second frame from the new position reuses the layer, so one move costs one redraw.
    EXPECT_FALSE(rs.stats().stillLayerRedrawn);
}

TEST_F(StillLayer, UnitsBehindACastleStayHiddenBehindIt) {
    // A unit right behind the far castle, seen over the castle by the battle
    // camera: the layer's copied image must keep the castle's depth.
    Testing::BuildBattleScene(h.world, 0);
    Testing::AddModel(h.world, "Hidden", "warrior", {0, 0, 19}, 180, "Player");
    auto& rs = Install();
    auto blue = [](const Testing::Pixels& p) {
        long n = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) n += Testing::IsFactionBlue(p.At(x, y));
        return n;
    };
    h.world.StepFrames(rs.settings.stillAfterFrames + 1);
    const long direct = blue(Frame(rs));
    rs.settings.cacheStillLayer = true;
    (void)Frame(rs);
    // The frame before this one fills the layer and this one copies it. Were the castle's depth
    // lost in the copy, the unit's blue would show through and raise the count.
    EXPECT_EQ(blue(Frame(rs)), direct);
}

TEST_F(StillLayer, TheMachinesSoftwareRasteriserIsKnownAsOne) {
    // The renderer is still the fixture's here, as it was not installed. Other drivers skip the
    // test, since the expectations below hold for llvmpipe, Mesa's software rasteriser.
    if (renderer->description().find("llvmpipe") == std::string::npos) GTEST_SKIP() << renderer->description();
    EXPECT_TRUE(renderer->isSoftware());
    EXPECT_FALSE(renderer->multisampled());
}

}  // namespace
