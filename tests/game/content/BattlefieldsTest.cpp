// The three castle battles are told apart at a glance and play on different
// paths: each has its own ground, castle, gatehouses, light and sky, and its
// scenery bends the fighters' ways across the middle differently.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/content/ContentDatabase.h"
#include "engine/navigation/NavSurface.h"
#include "engine/physics/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Models.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SceneLight.h"
#include "engine/physics/Collider.h"
#include "engine/settings/StoredSettings.h"
#include "game/effects/CastleFall.h"

namespace {

using Engine::Vector3;

// Reduces a battle scene to plain values that can be compared after its world is gone. LookOf
// loads one scene in a world of its own, lets it run a few frames, then reads its meshes, light
// and sky and measures seven lanes over the nav mesh. Two tests compare these looks between
// scenes. The others load scenes themselves to check where scenery stands, how castles fall and
// whether both halves reach each other, or put a lone SceneLight into an empty world. Settings
// that were opened are closed before their harness goes.
struct Look {
    std::string field, castle, gate;
    Engine::LightSettings light;
    Engine::Color sky;
    std::vector<float> pathLengths;  // across the middle, one per lane
};

// Takes the first renderer on the object or below it. With no object or renderer it returns a text
// such as "(none at Field)", which names no model, so the library check in LookOf fails and shows
// the path.
std::string MeshAt(Engine::World& world, const char* path) {
    Engine::SceneObject* o = world.Find(path);
    const auto* r = o ? o->GetInChildren<Engine::MeshRenderer>() : nullptr;
    return r ? r->mesh : "(none at " + std::string(path) + ")";
}

// Sums the straight pieces between neighbouring corners. An empty list or a single corner gives 0,
// which the comparing test rejects as too short.
float Length(const std::vector<Vector3>& corners) {
    float sum = 0;
    for (size_t i = 1; i < corners.size(); ++i) sum += glm::distance(corners[i - 1], corners[i]);
    return sum;
}

// Uses EXPECT throughout, since ASSERT needs a function that returns nothing. A problem is
// therefore recorded and the reading goes on, which is why the camera and the nav mesh are tested
// before use.
Look LookOf(const char* scene) {
    Testing::Harness h;
    Engine::StoredSettings::Open(h.dataDir.path());
    Engine::ContentDatabase::Install(h.world);
    std::string error;
    EXPECT_TRUE(h.world.LoadSceneNow(scene, Engine::LoadSceneMode::Single, &error)) << error;
    h.world.StepFrames(3);
    Look look;
    look.field = MeshAt(h.world, "Field");
    look.castle = MeshAt(h.world, "Castles/Opponent/Body");
    look.gate = MeshAt(h.world, "Scenery/Gates/West");
    // Read from the renderer and not from a light object, so it is the light the scene is really
    // drawn with.
    look.light = h.world.GetSystem<Engine::RenderSystem>().settings.light;
    const auto* camera = Engine::Camera::main();
    look.sky = camera ? camera->backgroundColor : Engine::Color{};
    for (const char* m : {look.field.c_str(), look.castle.c_str(), look.gate.c_str()})
        EXPECT_NE(Engine::ModelLibrary::Find(m), nullptr) << scene << ": " << m;
    auto* nav = h.world.FindFirst<Engine::NavSurface>();
    // A mesh the scene already has is used as it is, and one is built only if there is none.
    EXPECT_TRUE(nav && (nav->HasNavMesh() || nav->BuildNavMesh())) << scene;
    if (nav && nav->HasNavMesh())
        for (float x : {-9.5f, -6.f, -3.f, 0.f, 3.f, 6.f, 9.5f}) {
            std::vector<Vector3> corners;
            // A clear lane is 16 units long, from z -6 to z 10, and anything above that is the way
            // round scenery. The length is stored even if the search fails, so each index keeps
            // standing for the same lane.
            EXPECT_TRUE(nav->CalculatePath({x, 0, -6}, {x, 0, 10}, corners)) << scene << " lane " << x;
            look.pathLengths.push_back(Length(corners));
        }
    Engine::StoredSettings::Close();
    return look;
}

// Lights count as the same only if colour, ambient sky and direction are all close, so one clear
// difference is enough to tell them apart. Directions are compared by angle alone, whatever their
// length: a dot product above 0.99 means within about 8 degrees.
bool SameLight(const Engine::LightSettings& a, const Engine::LightSettings& b) {
    return glm::distance(a.color, b.color) < 0.05f && glm::distance(a.ambientSky, b.ambientSky) < 0.05f &&
           glm::dot(glm::normalize(a.direction), glm::normalize(b.direction)) > 0.99f;
}

TEST(Battlefields, EachCastleBattleHasItsOwnGroundCastleGatesLightSkyAndPaths) {
    const char* scenes[] = {"G_Ice_Castle", "G_Main_Castle", "G_Stone_Castle"};
    std::vector<Look> looks;
    for (const char* s : scenes) looks.push_back(LookOf(s));
    // Default settings stand for a scene that sets no light of its own.
    const Engine::LightSettings plain;
    for (size_t i = 0; i < looks.size(); ++i) {
        const Look& a = looks[i];
        EXPECT_NE(a.field, "field") << scenes[i] << " has a ground of its own";
        EXPECT_FALSE(SameLight(a.light, plain)) << scenes[i] << " lights itself";
        ASSERT_EQ(a.pathLengths.size(), 7u) << scenes[i];
        // The straight way is 16, and 0.1 is left for inexact ends. A shorter path would have
        // stopped before the far side.
        for (float length : a.pathLengths) EXPECT_GE(length, 15.9f) << scenes[i] << ": every lane reaches across";
        // Starting after i compares each pair once: three pairs for three scenes.
        for (size_t j = i + 1; j < looks.size(); ++j) {
            const Look& b = looks[j];
            SCOPED_TRACE(std::string(scenes[i]) + " against " + scenes[j]);
            EXPECT_NE(a.field, b.field);
            EXPECT_NE(a.castle, b.castle);
            EXPECT_FALSE(SameLight(a.light, b.light));
            // The three channel differences are added up, so a small shift in each can be enough:
            // 0.04 three times gives 0.12 and passes.
            EXPECT_GT(std::abs(a.sky.r - b.sky.r) + std::abs(a.sky.g - b.sky.g) + std::abs(a.sky.b - b.sky.b), 0.1f);
            float differ = 0;
            // Compared lane by lane, so that differences cannot cancel out. Lanes of 17 and 16
            // against 16 and 17 have equal totals but differ by 2 here.
            for (size_t k = 0; k < a.pathLengths.size(); ++k) differ += std::abs(a.pathLengths[k] - b.pathLengths[k]);
            EXPECT_GT(differ, 1.0f) << "the scenery sends the fighters other ways";
        }
    }
}

// The first match has a look of its own, not the plain striped field nor any
// castle battle's ground, under its own light and sky; its castles fall as
// theirs do, and its solid scenery (what its lessons and paths are laid
// round) stands where it always stood.
TEST(Battlefields, TheTutorialHasItsOwnGroundLightAndSkyOnItsOwnLayout) {
    const Look tutorial = LookOf("Tutorial");
    EXPECT_NE(tutorial.field, "field") << "not the plain striped field";
    EXPECT_FALSE(SameLight(tutorial.light, Engine::LightSettings{})) << "it lights itself";
    for (const char* battle : {"G_Ice_Castle", "G_Main_Castle", "G_Stone_Castle"}) {
        SCOPED_TRACE(battle);
        const Look b = LookOf(battle);
        // Castle and gate meshes are left out here, so the tutorial may share them with a battle.
        EXPECT_NE(tutorial.field, b.field);
        EXPECT_FALSE(SameLight(tutorial.light, b.light));
        EXPECT_GT(std::abs(tutorial.sky.r - b.sky.r) + std::abs(tutorial.sky.g - b.sky.g) + std::abs(tutorial.sky.b - b.sky.b), 0.05f);
    }
    // LookOf's world ended when it returned, so the objects themselves need a new load. No frame
    // is stepped, and the positions read are those the scene loads with.
    Testing::Harness h;
    Engine::StoredSettings::Open(h.dataDir.path());
    Engine::ContentDatabase::Install(h.world);
    std::string error;
    ASSERT_TRUE(h.world.LoadSceneNow("Tutorial", Engine::LoadSceneMode::Single, &error)) << error;
    struct Solid {
        const char* path;
        Vector3 at;
    };
    for (const Solid s : {Solid{"Scenery/Gates/West", {-8, 0, 0}}, Solid{"Scenery/Gates/East", {8, 0, 0}},
                          Solid{"Scenery/Obstacles/RockWest", {-3.5f, 0, 3.5f}}, Solid{"Scenery/Obstacles/RockEast", {3.5f, 0, 3.5f}}}) {
        Engine::SceneObject* o = h.world.Find(s.path);
        ASSERT_TRUE(o) << s.path;
        // World positions, with room for float rounding only: even a small move of a gate or rock
        // fails.
        EXPECT_LT(glm::distance(o->transform().position(), s.at), 1e-4f) << s.path;
        EXPECT_TRUE(o->Get<Engine::BoxCollider>()) << s.path << " carves the paths";
        EXPECT_NE(Engine::ModelLibrary::Find(o->Get<Engine::MeshRenderer>()->mesh), nullptr) << s.path;
    }
    Engine::StoredSettings::Close();
}

// Every battlefield's castles sink in dust and debris when they fall, whatever they look like.
TEST(Battlefields, EveryBattlefieldsCastlesFallInDust) {
    // No frame is stepped here, so the fall component and its dust must be part of each castle as
    // loaded, not added when it falls.
    for (const char* scene : {"Tutorial", "G_Ice_Castle", "G_Main_Castle", "G_Stone_Castle"}) {
        Testing::Harness h;
        Engine::StoredSettings::Open(h.dataDir.path());
        Engine::ContentDatabase::Install(h.world);
        std::string error;
        ASSERT_TRUE(h.world.LoadSceneNow(scene, Engine::LoadSceneMode::Single, &error)) << error;
        for (const char* castle : {"Castles/Player", "Castles/Opponent"}) {
            Engine::SceneObject* o = h.world.Find(castle);
            ASSERT_TRUE(o) << scene << " " << castle;
            EXPECT_TRUE(o->Get<Corvalis::Scripts::Controllers::CastleFall>()) << scene << " " << castle;
            EXPECT_TRUE(h.world.Find(std::string(castle) + "/FallDust")) << scene << " " << castle;
        }
        Engine::StoredSettings::Close();
    }
}

// Nowhere on a battlefield can a fighter stand where the other side cannot
// reach it: from every point of the opponent's spawn area a path leads to the
// player's castle and from every point of the player's area to the
// opponent's, in every map variant. A unit left where nobody reaches it
// would keep its wave from ever ending.
TEST(Battlefields, EveryPointOfBothHalvesReachesTheOtherCastleInEveryMapVariant) {
    for (const char* scene : {"G_Ice_Castle", "G_Main_Castle", "G_Stone_Castle", "Tutorial"}) {
        Testing::Harness h;
        Engine::StoredSettings::Open(h.dataDir.path());
        Engine::ContentDatabase::Install(h.world);
        std::string error;
        ASSERT_TRUE(h.world.LoadSceneNow(scene, Engine::LoadSceneMode::Single, &error)) << error;
        h.world.StepFrames(3);
        auto* nav = h.world.FindFirst<Engine::NavSurface>();
        ASSERT_TRUE(nav) << scene;
        // The null entry has to come first. It leaves the active flags alone, and once a variant
        // has been switched on, the state the scene loaded with is gone.
        std::vector<Engine::SceneObject*> variants{nullptr};  // the scene as it loads
        if (Engine::SceneObject* root = h.world.Find("MapVariants"))
            for (const auto& v : root->children()) variants.push_back(v.get());
        for (Engine::SceneObject* variant : variants) {
            if (variant) {
                // Exactly one variant is active at a time, as two together would block ways that
                // no real map blocks.
                for (const auto& other : variant->parentObject()->children()) other->SetActiveFlag(other.get() == variant);
                h.world.StepFrames(1);
            }
            // Built anew for each variant, because the previous mesh still describes the scenery
            // that was active before.
            ASSERT_TRUE(nav->BuildNavMesh()) << scene;
            const std::string where = std::string(scene) + (variant ? " / " + variant->name : std::string());
            int checked = 0;
            // The grid has 21 by 13 points on each side, 546 in all. Steps of 1 are exact in
            // floats, so the end values 10 and 13.5 are included.
            for (float x = -10.f; x <= 10.f; x += 1.f)
                for (float z = 1.5f; z <= 13.5f; z += 1.f)
                    for (const float side : {1.f, -1.f}) {
                        Vector3 from;
                        // A grid point may lie inside a rock or wall, so the search starts from
                        // walkable ground found near it. Where there is none, the failure is noted
                        // and the remaining points are still checked.
                        if (!nav->SamplePosition({x, 0, side * z}, 8, from)) {
                            ADD_FAILURE() << where << ": nothing walkable near " << x << ", " << side * z;
                            continue;
                        }
                        // The castle's gate: where attackers measure their reach to.
                        const Vector3 castle{0, 0, -side * 16.0f};
                        std::vector<Vector3> corners;
                        ASSERT_TRUE(nav->CalculatePath(from, castle, corners)) << where;
                        // Getting a path is not enough. Its last corner must lie within 1 unit of
                        // the castle, so a path that ends partway, at a closed gap for instance,
                        // fails.
                        EXPECT_LT(glm::distance(corners.back(), castle), 1.0f)
                            << where << ": from " << from.x << ", " << from.z << " the path ends at " << corners.back().x << ", "
                            << corners.back().z;
                        ++checked;
                    }
            // Keeps the check from passing on too few points: more than 400 of the 546 must have
            // been followed to the end.
            EXPECT_GT(checked, 400) << where;
        }
        Engine::StoredSettings::Close();
    }
}

TEST(Battlefields, ASceneLightLightsItsSceneAndGivesTheLightBackWhenItGoes) {
    Testing::Harness h;
    auto& render = h.world.GetSystem<Engine::RenderSystem>();
    // A copy, since the settings it is taken from change below.
    const Engine::LightSettings before = render.settings.light;
    Engine::SceneObject* sun = h.world.CreateObject("Sun");
    auto* light = sun->AddComponent<Engine::SceneLight>();
    light->direction = {0, -2, 0};
    light->color = {0.2f, 0.3f, 0.4f};
    // The component was added before its direction and colour were set. Switching the object off
    // and on makes it apply the new values without a frame being stepped.
    sun->SetActiveFlag(false);
    sun->SetActiveFlag(true);
    // The direction given was (0, -2, 0), which has length 2 and becomes (0, -1, 0).
    EXPECT_NEAR(render.settings.light.direction.y, -1.0f, 1e-5f) << "kept as a unit direction";
    EXPECT_NEAR(render.settings.light.color.b, 0.4f, 1e-6f);
    // Destroyed at once and not at the end of a frame, so the earlier light must be back by the
    // next line.
    h.world.DestroyImmediate(sun);
    EXPECT_TRUE(SameLight(render.settings.light, before));
}

}  // namespace
