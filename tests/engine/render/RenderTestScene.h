// A battle-like scene built in code for render tests and benches: the field,
// both castles with gates, a few obstacles and `unitsPerSide` units of the
// four kinds on each side, seen from the player's end as the game sees it.
#pragma once

#include <cstdlib>
#include <string>

#include "engine/core/World.h"
#include "engine/physics/Camera.h"
#include "engine/render/MeshRenderer.h"

namespace Testing {

// Yaw is in degrees about the vertical axis, so 180 turns a model to face the other way. The
// object is returned so that callers can scale it or add components to it after its renderer is in
// place.
inline Engine::SceneObject* AddModel(Engine::World& w, const std::string& name, const std::string& mesh,
                                    const Engine::Vector3& at, float yaw = 0, const std::string& tag = "Untagged") {
    Engine::SceneObject* o = w.CreateObject(name);
    o->tag = tag;
    o->transform().localPosition = at;
    o->transform().localRotation = Engine::EulerDegrees({0, yaw, 0});
    auto* r = o->AddComponent<Engine::MeshRenderer>();
    r->mesh = mesh;
    return o;
}

// The pitch of 46 degrees from height 24 meets the ground about 23 units ahead, near z -8, on the
// player's half. Tests that need another view move the returned camera.
inline Engine::Camera* AddBattleCamera(Engine::World& w) {
    Engine::SceneObject* cam = w.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().localPosition = {0, 24, -31};
    cam->transform().localRotation = Engine::EulerDegrees({46, 0, 0});
    auto* c = cam->AddComponent<Engine::Camera>();
    c->fieldOfView = 52;
    c->backgroundColor = {0.55f, 0.72f, 0.86f, 1};
    return c;
}

// The kinds repeat every four units, so 5 gives "archer". The index must not be negative, as the
// remainder would then point before the table.
inline const char* UnitKind(int i) {
    static const char* kinds[] = {"warrior", "archer", "mage", "cavalry"};
    return kinds[i % 4];
}

// Units stand in rows on their own half, facing the enemy.
inline void AddUnits(Engine::World& w, int perSide) {
    for (int side = 0; side < 2; ++side) {
        const bool player = side == 0;
        for (int i = 0; i < perSide; ++i) {
            const int cols = 16;
            // Sixteen columns span x from -9 to 9, 1.2 apart; unit 16 starts again at -9.
            const float x = -9.0f + 18.0f * static_cast<float>(i % cols) / (cols - 1);
            // Rows advance 1.3 towards the middle and wrap after eight, the last one 0.9 short of
            // it. Unit 128 therefore lands exactly on unit 0, and sides larger than 128 overlap.
            const float z =
                (player ? -10.0f : 10.0f) + (player ? 1.0f : -1.0f) * 1.3f * static_cast<float>(i / cols % 8);
            AddModel(w, std::string(player ? "Player" : "Opponent") + "Unit" + std::to_string(i), UnitKind(i),
                     {x, 0, z}, player ? 0.0f : 180.0f, player ? "Player" : "Opponent");
        }
    }
}

// With zero units per side the field, castles and obstacle remain, for tests that place their own
// units.
inline void BuildBattleScene(Engine::World& w, int unitsPerSide) {
    w.CreateScene("RenderTest");
    AddBattleCamera(w);
    AddModel(w, "Field", "field", {0, 0, 0});
    auto* placement = AddModel(w, "PlacementArea", "placement_area", {0, 0, -9});
    placement->transform().localScale = {20, 1, 12};
    auto* forbidden = AddModel(w, "ForbiddenArea", "forbidden_area", {0, 0, 8});
    forbidden->transform().localScale = {20, 1, 14};
    forbidden->Get<Engine::MeshRenderer>()->material()->SetMainColor({1, 1, 1, 0});
    AddModel(w, "PlayerCastle", "castle", {0, 0, -17}, 0, "Player");
    AddModel(w, "OpponentCastle", "castle", {0, 0, 17}, 180, "Opponent");
    AddModel(w, "PlayerGate", "gate", {0, 0, -13.5f}, 0, "Player");
    AddModel(w, "OpponentGate", "gate", {0, 0, 13.5f}, 180, "Opponent");
    AddModel(w, "Obstacle", "obstacle", {4, 0, 0}, 20);
    AddUnits(w, unitsPerSide);
}

}  // namespace Testing
