// What the render system gathers from the scene, without any GL.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Harness.h"
#include "RenderTestScene.h"
#include "engine/animation/Animator.h"
#include "engine/core/Screen.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Models.h"
#include "engine/render/Pose.h"
#include "engine/render/RenderSystem.h"

namespace {

using namespace Engine;

// Keeps a copy of the last frame it was given.
class RecordingRenderer final : public Renderer {
public:
    RenderFrame last;
    int frames = 0;
    [[nodiscard]] const char* Name() const override { return "recording"; }
    // Runs inside World::Step. The assignment replaces the frame before it, so a test sees just
    // its latest step and has to copy what it wants to compare later.
    void Draw(const RenderFrame& f) override {
        last = f;
        ++frames;
    }
    bool ReadPixels(std::vector<uint8_t>&, int&, int&, std::string& error) override {
        error = "recording renderer";
        return false;
    }
};

// Puts a recorder in place of a real renderer. A test changes the scene, steps the world so that
// the render system gathers it, and reads the result from rec->last; a change shows only after the
// next step.
class Gather : public ::testing::Test {
protected:
    Testing::Harness h;
    // Not owned: the render system holds the recorder, so this pointer is good until another
    // renderer is set.
    RecordingRenderer* rec = nullptr;

    void SetUp() override {
        h.world.CreateScene("Gather");
        auto r = std::make_unique<RecordingRenderer>();
        rec = r.get();
        auto& rs = h.world.GetSystem<RenderSystem>();
        rs.SetRenderer(std::move(r));
        rs.settings.lowDetailBelowPixels = 0;  // full meshes, whatever the size on screen, unless a test says
    }
    SceneObject* Add(const char* name, const char* mesh, const char* tag = "Untagged", Transform* parent = nullptr) {
        SceneObject* o = h.world.CreateObject(name, parent);
        o->tag = tag;
        o->AddComponent<MeshRenderer>()->mesh = mesh;
        return o;
    }
    // Instances, one per object, of a part mesh that `kind` uses once.
    const std::vector<MeshInstance>& InstancesOf(const char* kind) {
        const Model* m = ModelLibrary::Find(kind);
        int mesh = -1;
        for (const auto& p : m->parts) {
            // A part counts itself too, so 1 means that no other part has this mesh. With part
            // meshes 3, 3, 5 the choice is 5; a mesh used twice would give two instances for each
            // object. The first match is kept, and if there is none, mesh stays -1 and at() below
            // throws.
            int uses = 0;
            for (const auto& q : m->parts) uses += q.mesh == p.mesh;
            if (uses == 1 && mesh < 0) mesh = p.mesh;
        }
        // Models that stand still move over to the cached layer's list.
        const auto& opaque = rec->last.opaque.at(static_cast<size_t>(mesh)).instances;
        // The lists are not joined: the still list is read only when the opaque one is empty. The
        // reference points into the last frame, so tests call this again after each step.
        return opaque.empty() ? rec->last.still.at(static_cast<size_t>(mesh)).instances : opaque;
    }
    // Triangles of the opaque meshes gathered.
    int64_t OpaqueTriangles() const {
        int64_t n = 0;
        // Three indices make a triangle: 36 indices drawn by 2 instances count 24. The still list
        // is left out.
        for (const auto& b : rec->last.opaque)
            n += static_cast<int64_t>(ModelLibrary::Mesh(b.mesh).indices.size() / 3 * b.instances.size());
        return n;
    }
};

TEST_F(Gather, AccentPartsTakeTheColourOfTheNearestFactionTag) {
    const auto& s = h.world.GetSystem<RenderSystem>().settings;
    SceneObject* root = h.world.CreateObject("Unit");
    root->tag = "Opponent";
    // The model itself is untagged, so the colour has to come from the parent above it: entry 1
    // for Opponent, entry 0 for Player, and the material's default when no faction tag is found.
    Add("Model", "castle", "Untagged", &root->transform());
    h.world.Step();
    ASSERT_EQ(InstancesOf("castle").size(), 1u);
    EXPECT_EQ(InstancesOf("castle")[0].accent, s.factionColors[1].color);

    root->tag = "Player";
    h.world.Step();
    EXPECT_EQ(InstancesOf("castle")[0].accent, s.factionColors[0].color);

    root->tag = "Untagged";
    h.world.Step();
    EXPECT_EQ(InstancesOf("castle")[0].accent, Material().GetColor(MaterialProperty::kAccentColor));
}

TEST_F(Gather, OwnMaterialIsCopiedOnFirstUseAndNeverSharedWithClones) {
    SceneObject* a = Add("A", "warrior");
    auto* ra = a->Get<MeshRenderer>();
    Material* shared = ra->sharedMaterial();
    // Cloned while a still uses the shared material, so b goes on using it after a has taken its
    // own copy.
    SceneObject* b = h.world.CloneObject(*a);
    auto* rb = b->Get<MeshRenderer>();
    EXPECT_EQ(rb->sharedMaterial(), shared) << "clones of a renderer share its material";

    // The first material() call makes the copy and changes go there; sharedMaterial() then returns
    // that copy for this renderer.
    ra->material()->SetColor("_FresnelColor", {0, 1, 1, 1});
    EXPECT_NE(ra->sharedMaterial(), shared);
    EXPECT_EQ(shared->GetColor("_FresnelColor"), Color(0, 0, 0, 0)) << "the shared material is untouched";
    EXPECT_EQ(rb->sharedMaterial()->GetColor("_FresnelColor"), Color(0, 0, 0, 0));

    SceneObject* c = h.world.CloneObject(*a);
    Material* mc = c->Get<MeshRenderer>()->sharedMaterial();
    EXPECT_NE(mc, ra->sharedMaterial()) << "a clone gets its own copy of an own material";
    EXPECT_EQ(mc->GetColor("_FresnelColor"), Color(0, 1, 1, 1));
    mc->SetFloat("_FresnelBias", -1.5f);
    EXPECT_EQ(ra->sharedMaterial()->GetFloat("_FresnelBias"), 0.0f);

    h.world.Step();
    // Three warriors are drawn: a and c carry the rim colour, b does not. Each gives one instance,
    // because InstancesOf picks a mesh used once per model.
    int rims = 0;
    for (const auto& inst : InstancesOf("warrior")) rims += inst.fresnel == Color(0, 1, 1, 1);
    EXPECT_EQ(rims, 2) << "the highlighted source and its clone";
}

TEST_F(Gather, ClonesOfAnUntouchedSourceShareOneMaterial) {
    SceneObject* source = Add("Template", "mage");
    SceneObject* x = h.world.CloneObject(*source);
    SceneObject* y = h.world.CloneObject(*source);
    Material* shared = x->Get<MeshRenderer>()->sharedMaterial();
    EXPECT_EQ(y->Get<MeshRenderer>()->sharedMaterial(), shared);
    // Goes through sharedMaterial(), not material(), so no copy is made and the source and both
    // clones change together.
    shared->SetMainColor({0.5f, 0.5f, 0.5f, 1});
    h.world.Step();
    for (const auto& inst : InstancesOf("mage")) EXPECT_EQ(inst.color, Color(0.5f, 0.5f, 0.5f, 1));
}

TEST_F(Gather, NamedMaterialsAreSharedByName) {
    // The library outlives a single test, so it is emptied before, to start without an older
    // Banner, and after, to leave none behind.
    MaterialLibrary::Clear();
    SceneObject* a = Add("A", "quad");
    SceneObject* b = Add("B", "quad");
    a->Get<MeshRenderer>()->materialName = "Banner";
    b->Get<MeshRenderer>()->materialName = "Banner";
    EXPECT_EQ(a->Get<MeshRenderer>()->sharedMaterial(), b->Get<MeshRenderer>()->sharedMaterial());
    MaterialLibrary::Clear();
}

TEST_F(Gather, BlendedModelsFadedToZeroDrawNothing) {
    SceneObject* area = Add("ForbiddenArea", "forbidden_area");
    Material* m = area->Get<MeshRenderer>()->material();
    m->SetMainColor({1, 1, 1, 0});
    h.world.Step();
    // Alpha 0 keeps the model out of the list altogether, rather than in it and invisible. The
    // pointer m is used across steps, so raising alpha to 0.6 brings the model back as one entry.
    EXPECT_TRUE(rec->last.transparent.empty());
    m->SetMainColor({1, 1, 1, 0.6f});
    h.world.Step();
    ASSERT_EQ(rec->last.transparent.size(), 1u);
    EXPECT_FLOAT_EQ(rec->last.transparent[0].instance.color.w, 0.6f);
}

TEST_F(Gather, OnlyActiveEnabledLiveRenderersAreDrawn) {
    SceneObject* a = Add("A", "warrior");
    SceneObject* b = Add("B", "warrior");
    SceneObject* c = Add("C", "warrior");
    h.world.Step();
    EXPECT_EQ(InstancesOf("warrior").size(), 3u);
    a->SetActiveFlag(false);
    b->Get<MeshRenderer>()->SetEnabled(false);
    // The frame's Destroy step comes before Render, so c is gone from the very next frame
    // gathered.
    h.world.Destroy(c);
    h.world.Step();
    EXPECT_TRUE(InstancesOf("warrior").empty());
    a->SetActiveFlag(true);
    h.world.Step();
    EXPECT_EQ(InstancesOf("warrior").size(), 1u);
}

TEST_F(Gather, UnknownMeshIsReportedOnceAndDrawsNothing) {
    Add("Oddity", "dragon");
    h.world.StepFrames(3);
    EXPECT_EQ(h.log.Count("unknown mesh \"dragon\""), 1);
    EXPECT_NE(h.log.Lines().back().text.find("Oddity"), std::string::npos);
    EXPECT_EQ(rec->frames, 3);
}

TEST_F(Gather, OutlineAndShadowsFollowTheirFlags) {
    SceneObject* unit = Add("Unit", "archer", "Player");
    auto* outline = unit->AddComponent<Outline>();
    h.world.Step();
    size_t outlined = 0;
    for (const auto& b : rec->last.outlines) outlined += b.instances.size();
    EXPECT_EQ(outlined, 0u);
    EXPECT_EQ(rec->last.shadows.size(), 1u);

    outline->frontEnabled = true;
    unit->Get<MeshRenderer>()->castShadows = false;
    h.world.Step();
    for (const auto& b : rec->last.outlines) outlined += b.instances.size();
    EXPECT_EQ(outlined, ModelLibrary::Find("archer")->parts.size());
    EXPECT_TRUE(rec->last.shadows.empty());

    outline->SetEnabled(false);
    h.world.Step();
    outlined = 0;
    for (const auto& b : rec->last.outlines) outlined += b.instances.size();
    EXPECT_EQ(outlined, 0u) << "a disabled outline component draws nothing";
}

TEST_F(Gather, UnitsSmallOnScreenDrawTheirLowDetailMeshes) {
    Testing::AddBattleCamera(h.world);
    Screen::SetResolution(720, 1280);
    auto& settings = h.world.GetSystem<RenderSystem>().settings;
    SceneObject* nearUnit = Add("Near", "warrior", "Player");
    nearUnit->transform().localPosition = {0, 0, -14};
    SceneObject* farUnit = Add("Far", "warrior", "Opponent");
    farUnit->transform().localPosition = {0, 0, 16};
    // Everything simplified, nothing simplified, and a size between the near
    // unit's and the far one's (about half of it) that simplifies only the far one.
    settings.lowDetailBelowPixels = 1e6f;
    h.world.Step();
    const int64_t bothLow = OpaqueTriangles();
    settings.lowDetailBelowPixels = 0;
    h.world.Step();
    const int64_t bothFull = OpaqueTriangles();
    EXPECT_LT(bothLow * 3, bothFull);
    bool split = false;
    // Tries limits from 10 to 395 pixels until one lies between the two units' sizes. Searching
    // keeps the test free of exact sizes, which shift with the camera or the model.
    for (float px = 10; px < 400 && !split; px += 5) {
        settings.lowDetailBelowPixels = px;
        h.world.Step();
        const int64_t t = OpaqueTriangles();
        split = t > bothLow && t < bothFull;
        if (split) {
            // Both units are the same model, so one low and one full make half of each sum. If
            // both low were 240 and both full 1200, the split would be 120 + 600 = 720.
            EXPECT_EQ(t, bothLow / 2 + bothFull / 2);
        }
    }
    EXPECT_TRUE(split) << "no size tells the near unit from the far one";
    // The fixture has no TearDown, so the test itself puts the global resolution back.
    Screen::Reset();
}

TEST_F(Gather, OnlyModelsStandingStillJoinTheStillList) {
    auto& settings = h.world.GetSystem<RenderSystem>().settings;
    SceneObject* castle = Add("Castle", "castle", "Player");
    SceneObject* arrow = Add("Arrow", "arrow");
    // The mesh number is also the index into the opaque and still lists. The castle's part 0 has
    // to be one that stands still.
    const int castleMesh = ModelLibrary::Find("castle")->parts[0].mesh;
    const int arrowMesh = ModelLibrary::Find("arrow")->parts[0].mesh;
    auto inStill = [&](int mesh) { return rec->last.still[static_cast<size_t>(mesh)].instances.size(); };
    auto inOpaque = [&](int mesh) { return rec->last.opaque[static_cast<size_t>(mesh)].instances.size(); };
    for (int f = 0; f < settings.stillAfterFrames + 2; ++f) {
        arrow->transform().localPosition += Vector3(0, 0, 0.3f);
        h.world.Step();
    }
    EXPECT_EQ(inStill(castleMesh), 1u);
    EXPECT_EQ(inOpaque(castleMesh), 0u);
    EXPECT_EQ(inStill(arrowMesh), 0u) << "a flying arrow is never still";
    EXPECT_EQ(inOpaque(arrowMesh), 1u);
    size_t flags = 0;
    for (const auto& p : ModelLibrary::Find("castle")->parts) flags += p.role == PartRole::Flag;
    // Part 1 has to be a flag, and the flags have to share its mesh, for this count to match;
    // reordering the castle's parts breaks the test.
    EXPECT_EQ(inOpaque(ModelLibrary::Find("castle")->parts[1].mesh), flags) << "waving flags stay in the frame";

    castle->transform().localPosition = {1, 0, 0};
    h.world.Step();
    EXPECT_EQ(inStill(castleMesh), 0u) << "a moved castle is drawn with the rest until it stands still again";
    EXPECT_EQ(inOpaque(castleMesh), 1u);
    h.world.StepFrames(settings.stillAfterFrames);
    EXPECT_EQ(inStill(castleMesh), 1u);
}

TEST_F(Gather, NullRendererGathersNothing) {
    h.world.GetSystem<RenderSystem>().SetRenderer(std::make_unique<NullRenderer>());
    Add("A", "warrior");
    h.world.Step();
    // A count of 0 shows that gathering is skipped, not just that nothing is drawn. The recorder
    // is no longer installed, so rec must not be read in this test.
    EXPECT_EQ(h.world.GetSystem<RenderSystem>().timings().renderers, 0);
    std::string error;
    EXPECT_FALSE(h.world.GetSystem<RenderSystem>().Screenshot(h.dataDir.str() + "/x.png", error));
    EXPECT_NE(error.find("headless"), std::string::npos);
}

TEST_F(Gather, TheAnimatorsClipPosesTheUnit) {
    std::string error;
    auto controller = AnimatorController::FromJson(nlohmann::json::parse(R"({
        "parameters": [ { "name": "IsMoving", "type": "bool" }, { "name": "IsDead", "type": "trigger" } ],
        "clips": [ { "name": "Idle", "length": 1, "loop": true },
                   { "name": "Walk", "length": 0.8, "loop": true, "pose": "walk" },
                   { "name": "Death", "length": 0.5, "pose": "fall" } ],
        "states": [ { "name": "Idle", "clip": "Idle",
                      "transitions": [ { "to": "Walk", "conditions": [ { "parameter": "IsMoving" } ] } ] },
                    { "name": "Walk", "clip": "Walk" },
                    { "name": "Die", "clip": "Death" } ],
        "anyState": [ { "to": "Die", "conditions": [ { "parameter": "IsDead" } ] } ] })"),
                                                   "test", error);
    ASSERT_TRUE(controller) << error;
    SceneObject* unit = h.world.CreateObject("Unit");
    // The animator sits on the parent and the mesh on a child, so the pose has to be found up the
    // hierarchy.
    auto* animator = unit->AddComponent<Animator>();
    animator->SetController(controller);
    Add("Model", "warrior", "Untagged", &unit->transform());
    const Model& m = *ModelLibrary::Find("warrior");
    auto legOf = [&] {
        for (size_t i = 0; i < m.parts.size(); ++i)
            if (m.parts[i].role == PartRole::LegLeft)
                return rec->last.opaque[static_cast<size_t>(m.parts[i].mesh)].instances.at(0).model;
        return Matrix4(1.0f);
    };
    // Column 3 of the matrix is its translation, so this is the height of the head's origin.
    auto headHeight = [&] {
        for (const auto& p : m.parts)
            if (p.role == PartRole::Head)
                return rec->last.opaque[static_cast<size_t>(p.mesh)].instances.at(0).model[3].y;
        return 0.0f;
    };
    h.world.StepFrames(10);
    const Matrix4 idleLeg = legOf();
    const float standing = headHeight();
    animator->SetBool("IsMoving", true);
    // Ten steps are about 0.17 s of the 0.8 s walk. A full cycle of 48 steps could bring the legs
    // back to where they began.
    h.world.StepFrames(10);
    EXPECT_NE(legOf(), idleLeg) << "walking swings the legs";
    animator->SetTrigger("IsDead");
    // One second, twice the length of the fall; the clip asks for no loop, so the unit stays down.
    h.world.StepFrames(60);
    EXPECT_LT(headHeight(), standing * 0.5f) << "after the fall the unit lies on the ground";
}

TEST(Models, EveryUnitHasALowDetailFormOfAboutAHundredTriangles) {
    for (const char* kind : {"warrior", "archer", "mage", "cavalry"}) {
        const Model& m = *ModelLibrary::Find(kind);
        ASSERT_TRUE(m.hasLowDetail()) << kind;
        size_t full = 0, low = 0;
        for (size_t p = 0; p < m.parts.size(); ++p) {
            EXPECT_GE(m.parts[p].lowDetailMesh, 0) << kind << " part " << p;
            full += ModelLibrary::Mesh(m.MeshOf(p, false)).indices.size() / 3;
            low += ModelLibrary::Mesh(m.MeshOf(p, true)).indices.size() / 3;
        }
        EXPECT_LE(low, 130u) << kind;
        // A unit at the limit of 130 needs more than 390 triangles in full, so the simple form
        // saves more than two thirds.
        EXPECT_LT(low * 3, full) << kind;
        EXPECT_GT(m.height, 1.5f) << kind;
    }
    EXPECT_FALSE(ModelLibrary::Find("castle")->hasLowDetail());
}

// ---- poses ----------------------------------------------------------------------------

TEST(Pose, ClipNamesMapToActions) {
    // The action is found from words inside the name: Run_Forward gives Walk and ShootArrow gives
    // Attack. A name without a known word, such as Victory, falls back to Idle.
    const std::pair<const char*, PoseAction> cases[] = {
        {"Idle", PoseAction::Idle}, {"Walk", PoseAction::Walk},      {"Run_Forward", PoseAction::Walk},
        {"Move", PoseAction::Walk}, {"Attack", PoseAction::Attack},  {"ShootArrow", PoseAction::Attack},
        {"Cast", PoseAction::Cast}, {"SpellCast", PoseAction::Cast}, {"Death", PoseAction::Die},
        {"Die", PoseAction::Die},   {"Victory", PoseAction::Idle},
    };
    for (auto [name, action] : cases) EXPECT_EQ(PoseActionForClip(name), action) << name;
}

// Height of the posed model: each vertex goes through its part's matrix, with w = 1 so that
// translation counts too. A vertex at 0.5 in a part raised by 1 gives 1.5. The list needs one
// matrix for each part, and an empty model returns the start value.
float HighestPoint(const Model& m, const std::vector<Matrix4>& parts) {
    float top = -1e9f;
    for (size_t i = 0; i < m.parts.size(); ++i) {
        const MeshData& mesh = ModelLibrary::Mesh(m.parts[i].mesh);
        for (const auto& v : mesh.vertices) top = std::max(top, (parts[i] * Vector4(v.position, 1)).y);
    }
    return top;
}

TEST(Pose, WalkSwingsTheLegsAndADeathTopplesTheUnit) {
    for (const char* kind : {"warrior", "archer", "mage", "cavalry"}) {
        const Model& m = *ModelLibrary::Find(kind);
        // EvaluatePose writes through a plain pointer, so the vectors are sized to the part count
        // beforehand.
        std::vector<Matrix4> idle(m.parts.size()), walk(m.parts.size()), dead(m.parts.size());
        EvaluatePose(m, {PoseAction::Idle, 0, 0, 0}, idle.data());
        EvaluatePose(m, {PoseAction::Walk, 0.25f, 0, 0}, walk.data());
        EvaluatePose(m, {PoseAction::Die, 1.0f, 0, 0}, dead.data());
        int moved = 0;
        for (size_t i = 0; i < m.parts.size(); ++i) moved += walk[i] != idle[i];
        EXPECT_GE(moved, 2) << kind << ": walking moves the limbs";
        EXPECT_LT(HighestPoint(m, dead), HighestPoint(m, idle) * 0.7f) << kind << ": a dead unit lies down";
    }
}

TEST(Pose, AnAttackMovesTheWeaponArm) {
    for (const char* kind : {"warrior", "archer", "mage", "cavalry"}) {
        const Model& m = *ModelLibrary::Find(kind);
        size_t arm = 0;
        for (size_t i = 0; i < m.parts.size(); ++i)
            if (m.parts[i].role == PartRole::ArmRight) arm = i;
        std::vector<Matrix4> start(m.parts.size()), mid(m.parts.size());
        // The attack is compared with its own start, not with the idle pose, so the arm has to
        // move during the blow itself.
        EvaluatePose(m, {PoseAction::Attack, 0, 0, 0}, start.data());
        EvaluatePose(m, {PoseAction::Attack, 0.45f, 0, 0}, mid.data());
        EXPECT_NE(start[arm], mid[arm]) << kind;
    }
}

TEST(Models, EveryKindHasIndexedTriangleMeshes) {
    for (const auto& kind : ModelLibrary::Kinds()) {
        const Model* m = ModelLibrary::Find(kind);
        ASSERT_NE(m, nullptr);
        EXPECT_FALSE(m->parts.empty()) << kind;
        for (size_t p = 0; p < m->parts.size(); ++p)
            for (bool low : {false, true}) {
                // Both detail levels are asked for even where a model has no low form, as with the
                // castle, so MeshOf has to name a real mesh there as well.
                const MeshData& mesh = ModelLibrary::Mesh(m->MeshOf(p, low));
                EXPECT_FALSE(mesh.indices.empty()) << kind;
                EXPECT_EQ(mesh.indices.size() % 3, 0u) << kind;
                for (uint32_t i : mesh.indices) ASSERT_LT(i, mesh.vertices.size()) << kind;
            }
    }
    EXPECT_EQ(ModelLibrary::Find("dragon"), nullptr);
}

}  // namespace
