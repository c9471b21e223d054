// Far units drawn as pictures: which picture a unit gets, where the pictures
// lie in the atlas, which units keep their meshes, and that a picture shows
// what the meshes show.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "GLTestContext.h"
#include "Harness.h"
#include "RenderTestScene.h"
#include "engine/core/Time.h"
#include "engine/render/Impostors.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"

namespace {

using namespace Engine;

// Follows a unit's picture from choice to pixels. The catalogue rounds pose, facing and elevation
// to what is held, and these, with kind and faction colour, give a cell index; the layout places
// that cell in the atlas and a gathered instance names it. Gathering is tested with a renderer
// that only records, drawing with a real one whose pixels are compared with the meshes'. Screen
// size and time scale are global, so the fixtures put them back. PoseIndex finds the held pose an
// expectation means, and reports a failure if there is none.
int PoseIndex(PoseAction action, float phase) {
    const auto& poses = ImpostorCatalog::Poses();
    for (size_t i = 0; i < poses.size(); ++i)
        if (poses[i].action == action && std::abs(poses[i].phase - phase) < 1e-4f) return static_cast<int>(i);
    ADD_FAILURE() << "no held pose at phase " << phase;
    return -1;
}

TEST(ImpostorCatalog, AUnitsPoseMapsToTheNearestHeldOne) {
    const auto& poses = ImpostorCatalog::Poses();
    std::vector<float> walk, attack, fall;
    // Splits the held poses by action in catalogue order. The table below takes front() and back()
    // as the first and last moment of an action, so it relies on the phases being listed in rising
    // order.
    for (const auto& p : poses) {
        if (p.action == PoseAction::Walk) walk.push_back(p.phase);
        if (p.action == PoseAction::Attack) attack.push_back(p.phase);
        if (p.action == PoseAction::Die) fall.push_back(p.phase);
    }
    // These end the test before front() and back() could be called on an empty vector.
    ASSERT_GE(walk.size(), 4u);
    ASSERT_GE(attack.size(), 4u);
    ASSERT_GE(fall.size(), 2u);
    // The walk poses are spread evenly over one cycle, so with four of them the step is 0.25 and
    // the second is held at 0.25.
    const float walkStep = 1.0f / static_cast<float>(walk.size());
    struct Case {
        PoseAction action;
        float phase;
        PoseAction heldAction;
        float heldPhase;
    };
    // With a walk step of 0.25, phase 0.95 is only 0.05 short of the next cycle and gives the pose
    // at 0, and 2.275 is 0.275 into its loop and gives the one at 0.25. Walk and attack repeat
    // past 1, while a fall stays at its last pose.
    const Case cases[] = {
        {PoseAction::Idle, 0.7f, PoseAction::Idle, 0},
        {PoseAction::Walk, 0, PoseAction::Walk, 0},
        {PoseAction::Walk, 1 - 0.2f * walkStep, PoseAction::Walk, 0},  // wraps round to the start
        {PoseAction::Walk, 2 + 1.1f * walkStep, PoseAction::Walk, walkStep},  // a later loop
        {PoseAction::Attack, 0, PoseAction::Attack, attack.front()},
        {PoseAction::Attack, 0.999f, PoseAction::Attack, attack.back()},
        {PoseAction::Attack, 1.01f, PoseAction::Attack, attack.front()},  // the attack repeats
        {PoseAction::Die, 0, PoseAction::Die, fall.front()},
        {PoseAction::Die, 2.0f, PoseAction::Die, fall.back()},  // lying still
    };
    for (const Case& c : cases) {
        PoseInput in;
        in.action = c.action;
        in.phase = c.phase;
        EXPECT_EQ(ImpostorCatalog::PoseOf(in), PoseIndex(c.heldAction, c.heldPhase))
            << "action " << static_cast<int>(c.action) << " at phase " << c.phase;
    }
    // The lying pose is really lying: the fall is over.
    EXPECT_GE(fall.back(), 0.625f);
}

TEST(ImpostorCatalog, FacingsAndElevationsRoundToTheNearestAndRefuseWhatIsTooFar) {
    // Eight facings make steps of 45 degrees, and the border lies halfway: 22.05 still rounds to
    // facing 0 and 22.95 to facing 1. Negative and repeated turns wrap, so -22.95 gives 7 and -675
    // gives 1.
    const float step = 360.0f / ImpostorCatalog::kFacings;
    struct Facing {
        float yaw;
        int facing;
    };
    for (const Facing& c : {Facing{0, 0}, Facing{0.49f * step, 0}, Facing{0.51f * step, 1}, Facing{-0.51f * step, 7},
                            Facing{180, ImpostorCatalog::kFacings / 2}, Facing{359, 0}, Facing{-720 + step, 1}})
        EXPECT_EQ(ImpostorCatalog::FacingOf(c.yaw), c.facing) << c.yaw << "°";

    const auto& bands = ImpostorCatalog::ElevationsDeg();
    const float slack = ImpostorCatalog::kElevationSlackDeg;
    ASSERT_GE(bands.size(), 2u);
    EXPECT_EQ(ImpostorCatalog::BandOf(bands[0]), 0);
    // An elevation slightly outside the outermost bands still uses them, up to the slack. The
    // cases sit a tenth of a degree on either side of that limit, and -1 says that no picture
    // fits.
    EXPECT_EQ(ImpostorCatalog::BandOf(bands[0] - slack + 0.1f), 0);
    EXPECT_EQ(ImpostorCatalog::BandOf(bands[0] - slack - 0.1f), -1) << "flatter than any picture";
    EXPECT_EQ(ImpostorCatalog::BandOf(bands[1] - 0.1f), 1);
    EXPECT_EQ(ImpostorCatalog::BandOf(bands.back() + slack + 0.1f), -1) << "steeper than any picture";
}

// Every vertex of every posed unit lands inside its own cell, and no two
// cells share a pixel: a picture can neither be cut off nor bleed into another.
TEST(ImpostorLayout, EveryPictureHoldsItsWholeUnitAndNoneOverlap) {
    struct Case {
        int maxSize;
        bool shrinks;
    };
    // The same request, two colours at 32 pixels per unit, is laid out under two atlas limits. It
    // fits at full scale within 4096; within 1024 the scale has to drop, and the pictures must
    // still fit and stay apart.
    for (const Case c : {Case{4096, false}, Case{1024, true}}) {
        const ImpostorLayout layout = LayOutImpostors(2, 32, c.maxSize, c.maxSize);
        ASSERT_EQ(layout.cells.size(), static_cast<size_t>(2 * ImpostorCatalog::CellsPerColor()));
        EXPECT_LE(layout.width, c.maxSize);
        EXPECT_LE(layout.height, c.maxSize);
        EXPECT_EQ(layout.pixelsPerUnit < 32, c.shrinks) << "atlas limit " << c.maxSize;
        // The scale the layout settled on, which may be below the 32 asked for. The projection
        // below must use it to match the cells.
        const float ppu = layout.pixelsPerUnit;

        ForEachImpostorPose([&](int kind, int pose, const Model& model, const Matrix4* parts) {
            for (int b = 0; b < static_cast<int>(ImpostorCatalog::ElevationsDeg().size()); ++b)
                for (int f = 0; f < ImpostorCatalog::kFacings; ++f) {
                    // The matrix on the right acts first: the unit is turned to its facing, then
                    // seen from the band's elevation.
                    const Matrix4 view = ImpostorBandView(b) * ImpostorFacingRotation(f);
                    const ImpostorCell& cell =
                        layout.cells[static_cast<size_t>(ImpostorCatalog::CellIndex(kind, pose, f, b, 1))];
                    // Vertices are counted and checked once per picture, so a cell that is too
                    // small gives one failure with its name and not one for each vertex.
                    int outside = 0;
                    for (size_t part = 0; part < model.parts.size(); ++part)
                        for (const MeshVertex& v : ModelLibrary::Mesh(model.parts[part].mesh).vertices) {
                            const Vector4 s = view * parts[part] * Vector4(v.position, 1);
                            // View units become pixels and are shifted to where the unit's own
                            // origin lies in the cell. At 32 pixels per unit, a point half a unit
                            // to the right lands 16 pixels right of originX.
                            const float x = s.x * ppu + cell.originX, y = s.y * ppu + cell.originY;
                            outside += x < 0 || y < 0 || x > static_cast<float>(cell.width) ||
                                       y > static_cast<float>(cell.height);
                        }
                    EXPECT_EQ(outside, 0) << model.name << " pose " << pose << " band " << b << " facing " << f;
                }
        });
        for (size_t i = 0; i < layout.cells.size(); ++i) {
            const ImpostorCell& a = layout.cells[i];
            ASSERT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= layout.width && a.y + a.height <= layout.height);
            // Starting at i + 1 compares each pair once and never a cell with itself.
            for (size_t j = i + 1; j < layout.cells.size(); ++j) {
                const ImpostorCell& b = layout.cells[j];
                // Two rectangles are apart when one ends where the other begins, or earlier, on
                // either axis. Touching is allowed: a cell at x 0 with width 10 fills pixels 0 to
                // 9, so its neighbour may begin at 10.
                const bool apart =
                    a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
                ASSERT_TRUE(apart) << "cells " << i << " and " << j << " overlap";
            }
        }
    }
}

// ---- gathering ---------------------------------------------------------------------------

class PictureRenderer final : public Renderer {
public:
    RenderFrame last;
    [[nodiscard]] const char* Name() const override { return "pictures"; }
    // Answering true gets impostors into the frame without any GL, so the choice of picture can be
    // tested on its own.
    [[nodiscard]] bool DrawsImpostors() const override { return true; }
    void Draw(const RenderFrame& f) override { last = f; }
    bool ReadPixels(std::vector<uint8_t>&, int&, int&, std::string& error) override {
        error = "recording renderer";
        return false;
    }
};

// A battle camera over an empty field, at the phone's resolution.
struct PictureScene {
    Testing::Harness h;
    PictureRenderer* rec = nullptr;
    RenderSystem* rs = nullptr;

    PictureScene() {
        Screen::SetResolution(720, 1280);
        h.world.CreateScene("Pictures");
        Testing::AddBattleCamera(h.world);
        auto r = std::make_unique<PictureRenderer>();
        rec = r.get();
        rs = &h.world.GetSystem<RenderSystem>();
        rs->SetRenderer(std::move(r));
    }
    // The resolution outlives the scene, so it must go back before another test measures sizes in
    // pixels.
    ~PictureScene() { Screen::Reset(); }
    [[nodiscard]] size_t MeshInstances() const {
        size_t n = 0;
        for (const auto& b : rec->last.opaque) n += b.instances.size();
        return n;
    }
};

TEST(ImpostorGather, AFarUnitIsOnePictureOfItsKindPoseFacingAndSideAndKeepsItsShadow) {
    PictureScene scene;
    SceneObject* unit = Testing::AddModel(scene.h.world, "Far", "archer", {3, 0, 8}, 180, "Opponent");
    scene.h.world.Step();
    ASSERT_EQ(scene.rec->last.impostors.size(), 1u);
    EXPECT_EQ(scene.MeshInstances(), 0u);
    EXPECT_EQ(scene.rec->last.shadows.size(), 1u);

    const ImpostorInstance& im = scene.rec->last.impostors[0];
    const Vector3 eye = Camera::main()->transform().position();
    const Vector3 centre = unit->transform().position() + Vector3(0, 0.5f * ModelLibrary::Find("archer")->height, 0);
    const Vector3 d = centre - eye;
    const float elevation = glm::degrees(std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)));
    const float yaw = 180 - glm::degrees(std::atan2(d.x, d.z));
    const int band = ImpostorCatalog::BandOf(elevation);
    ASSERT_GE(band, 0);
    PoseInput idle;
    const int opponent = 1;  // the second faction colour
    EXPECT_EQ(im.cell, ImpostorCatalog::CellIndex(ImpostorCatalog::KindOf(ModelLibrary::Find("archer")),
                                                  ImpostorCatalog::PoseOf(idle), ImpostorCatalog::FacingOf(yaw), band,
                                                  opponent));
    EXPECT_EQ(im.origin, unit->transform().position());
    EXPECT_LT(glm::length(im.depthAt - eye), glm::length(centre - eye)) << "the picture sits in front of the unit";
}

TEST(ImpostorGather, UnitsThePicturesCannotShowKeepTheirMeshes) {
    struct Case {
        const char* what;
        std::function<void(SceneObject&, RenderSystem&)> change;
    };
    const Case cases[] = {
        {"outlined", [](SceneObject& u, RenderSystem&) { u.AddComponent<Outline>()->frontEnabled = true; }},
        {"rim-lit",
         [](SceneObject& u, RenderSystem&) {
             u.Get<MeshRenderer>()->material()->SetColor(MaterialProperty::kFresnelColor, {1, 1, 0, 1});
         }},
        {"glowing",
         [](SceneObject& u, RenderSystem&) {
             u.Get<MeshRenderer>()->material()->SetFloat(MaterialProperty::kEmission, 0.5f);
         }},
        {"sinking", [](SceneObject& u, RenderSystem&) { u.transform().localPosition.y = -0.4f; }},
        {"tilted", [](SceneObject& u, RenderSystem&) { u.transform().localRotation = EulerDegrees({25, 180, 0}); }},
        {"squashed", [](SceneObject& u, RenderSystem&) { u.transform().localScale = {1.5f, 1, 1}; }},
        {"in no faction's colour", [](SceneObject& u, RenderSystem&) { u.tag = "Untagged"; }},
        {"big on screen", [](SceneObject& u, RenderSystem&) { u.transform().localScale = Vector3(2); }},
        {"seen from too steep",
         [](SceneObject& u, RenderSystem& rs) {
             rs.settings.impostorBelowPixels = 1e6f;  // whatever its size
             u.transform().localPosition = {0, 0, -18};
         }},
        {"pictures turned off", [](SceneObject&, RenderSystem& rs) { rs.settings.impostorBelowPixels = 0; }},
    };
    for (const Case& c : cases) {
        PictureScene scene;
        SceneObject* unit = Testing::AddModel(scene.h.world, "Unit", "warrior", {0, 0, 8}, 180, "Opponent");
        scene.h.world.Step();
        ASSERT_EQ(scene.rec->last.impostors.size(), 1u) << "unchanged, the unit is a picture";
        c.change(*unit, *scene.rs);
        scene.h.world.Step();
        EXPECT_TRUE(scene.rec->last.impostors.empty()) << c.what;
        EXPECT_EQ(scene.MeshInstances(), ModelLibrary::Find("warrior")->parts.size()) << c.what;
    }
}

// ---- drawing -------------------------------------------------------------------------------

class DrawnImpostors : public Testing::GLTest {
protected:
    Testing::Harness h;
    void SetUp() override {
        // A skip in the base SetUp returns only from that function, so the line below runs either
        // way; TearDown sets the scale back to 1 in both cases.
        GLTest::SetUp();
        Time::timeScale = 0;  // the same idle pose in both frames
    }
    void TearDown() override {
        Time::timeScale = 1;
        // The tests move the renderer into the render system, which would keep it past the base
        // TearDown. It has to be released first, while the GL context it was made with still
        // exists.
        h.world.GetSystem<RenderSystem>().SetRenderer(nullptr);
        GLTest::TearDown();
    }
    Testing::Pixels Frame(RenderSystem& rs) { return Testing::StepAndRead(h.world, rs); }
};

// Each unit's faction-coloured pixels, in a window around where it stands:
// about as many, and in the same place, whether drawn from meshes or as a
// picture. (A picture is painted for the nearest of eight facings and a few
// elevations, so a unit turned between two shows up to a third more or less.)
TEST_F(DrawnImpostors, APictureCoversWhatTheMeshesCoverInTheirColours) {
    Testing::BuildBattleScene(h.world, 0);
    struct Placed {
        const char* kind;
        Vector3 at;
        float yaw;
        const char* side;
    };
    const Placed units[] = {{"warrior", {-6, 0, 2}, 0, "Player"},   {"archer", {-2, 0, 4}, 90, "Opponent"},
                            {"mage", {2, 0, 6}, 180, "Player"},      {"cavalry", {6, 0, 8}, 225, "Opponent"},
                            {"warrior", {-5, 0, 11}, 135, "Opponent"}, {"archer", {4, 0, 12}, 315, "Player"}};
    for (const Placed& u : units) Testing::AddModel(h.world, u.kind, u.kind, u.at, u.yaw, u.side);
    // Asked before the move below, which leaves the fixture's renderer pointer empty.
    ASSERT_TRUE(renderer->DrawsImpostors());
    auto& rs = h.world.GetSystem<RenderSystem>();
    rs.SetRenderer(std::move(renderer));
    rs.settings.lowDetailBelowPixels = 0;  // the pictures are painted from the full meshes

    const Testing::Pixels pictures = Frame(rs);
    EXPECT_EQ(rs.stats().impostors, static_cast<int>(std::size(units)));
    EXPECT_FALSE(rs.stats().impostorAtlasPainted) << "the atlas painted at start serves the default light and colours";
    // The only change between the two frames. Camera, units and, with time stopped, poses stay the
    // same, so differences in the pixels come from the way the units are drawn.
    rs.settings.impostorBelowPixels = 0;
    const Testing::Pixels meshes = Frame(rs);
    EXPECT_EQ(rs.stats().impostors, 0);

    const Matrix4 viewProj = Camera::main()->ProjectionMatrix() * Camera::main()->WorldToCameraMatrix();
    for (const Placed& u : units) {
        // Aims at a point 0.9 above the ground, inside the body, so that the window below is
        // centred on the unit and not on its feet.
        const Vector4 clip = viewProj * Vector4(u.at + Vector3(0, 0.9f, 0), 1);
        const int cx = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(meshes.width));
        // Dividing by w gives -1 to 1, which is mapped to pixels. Rows count from the top while
        // clip y points up, hence the minus: y 0.5 lands a quarter of the way down.
        const int cy = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(meshes.height));
        const bool blue = std::string(u.side) == "Player";
        struct Count {
            long n = 0;
            double x = 0, y = 0;
        };
        auto count = [&](const Testing::Pixels& p) {
            Count c;
            // The window reaches 45 pixels each way and is cut at the image borders, so At is
            // never asked for a pixel outside.
            for (int y = std::max(0, cy - 45); y < std::min(p.height, cy + 45); ++y)
                for (int x = std::max(0, cx - 45); x < std::min(p.width, cx + 45); ++x)
                    if (blue ? Testing::IsFactionBlue(p.At(x, y)) : Testing::IsFactionRed(p.At(x, y))) {
                        ++c.n;
                        // Sums of the coordinates; divided by n further down they give the centre
                        // of the coloured pixels.
                        c.x += x;
                        c.y += y;
                    }
            return c;
        };
        const Count m = count(meshes), q = count(pictures);
        // Too few pixels would make the comparison chance, and none would make the divisions below
        // fail for the meshes.
        ASSERT_GT(m.n, 30) << u.kind << " at z " << u.at.z << ": the meshes show little of its colour";
        // The allowance grows with the count: 200 pixels from the meshes accept 130 to 270 from
        // the picture.
        EXPECT_NEAR(static_cast<double>(q.n), static_cast<double>(m.n), 0.35 * static_cast<double>(m.n))
            << u.kind << " at z " << u.at.z;
        // Similar counts could still lie in different places, so the centres of the two patches
        // must agree to within 3.5 pixels on each axis.
        EXPECT_NEAR(q.x / static_cast<double>(q.n), m.x / static_cast<double>(m.n), 3.5) << u.kind << " at z " << u.at.z;
        EXPECT_NEAR(q.y / static_cast<double>(q.n), m.y / static_cast<double>(m.n), 3.5) << u.kind << " at z " << u.at.z;
    }
}

TEST_F(DrawnImpostors, TheAtlasIsPaintedAgainOnlyWhenTheLightChanges) {
    Testing::BuildBattleScene(h.world, 4);
    auto& rs = h.world.GetSystem<RenderSystem>();
    rs.SetRenderer(std::move(renderer));
    (void)Frame(rs);
    // Without a picture in the frame, an atlas left unpainted would say nothing about reuse.
    ASSERT_GT(rs.stats().impostors, 0);
    EXPECT_FALSE(rs.stats().impostorAtlasPainted);
    // The pictures have their lighting painted in, so a new light colour makes the atlas out of
    // date. The next frame paints it again, and the one after that, under the same light, reuses
    // it.
    rs.settings.light.color = {1, 0.9f, 0.8f};
    (void)Frame(rs);
    EXPECT_TRUE(rs.stats().impostorAtlasPainted);
    (void)Frame(rs);
    EXPECT_FALSE(rs.stats().impostorAtlasPainted);
    EXPECT_GT(rs.stats().impostors, 0);
}

// A renderer made to show its first frame at once draws that frame (units
// from their meshes), paints the rest a piece after each frame, and then
// draws what a renderer that did it all before its first frame draws.
TEST_F(DrawnImpostors, ARendererStartedAtOnceEndsUpDrawingWhatAWholeStartDraws) {
    Testing::BuildBattleScene(h.world, 4);
    auto& rs = h.world.GetSystem<RenderSystem>();
    rs.SetRenderer(std::move(renderer));
    const Testing::Pixels whole = Frame(rs);
    ASSERT_GT(rs.stats().impostors, 0);

    std::string error;
    auto atOnce = GLRenderer::Create(error, GLRenderer::StartUp::Deferred);
    ASSERT_TRUE(atOnce) << error;
    EXPECT_TRUE(atOnce->StartingUp());
    EXPECT_FALSE(atOnce->DrawsImpostors());
    rs.SetRenderer(std::move(atOnce));
    (void)Frame(rs);
    EXPECT_EQ(rs.stats().impostors, 0) << "no pictures before the atlas is painted";
    EXPECT_GT(rs.stats().instances, 0) << "the units are drawn from their meshes meanwhile";
    int frames = 1;
    while (rs.renderer()->StartingUp() && frames < 100) {
        (void)Frame(rs);
        ++frames;
    }
    EXPECT_GT(frames, 2) << "the start-up came in pieces";
    ASSERT_FALSE(rs.renderer()->StartingUp());
    const Testing::Pixels later = Frame(rs);
    EXPECT_GT(rs.stats().impostors, 0);
    EXPECT_FALSE(rs.stats().impostorAtlasPainted) << "the atlas painted in pieces serves the default light";
    ASSERT_EQ(later.rgba.size(), whole.rgba.size());
    size_t differ = 0;
    for (size_t i = 0; i < whole.rgba.size(); ++i) differ += later.rgba[i] != whole.rgba[i];
    EXPECT_EQ(differ, 0u);
}

}  // namespace
