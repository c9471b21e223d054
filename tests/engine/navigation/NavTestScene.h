// Battle-field-like scenes for navigation tests and benchmarks: a 20 × 40
// ground on layer "PlayingField", castles and obstacles as solid boxes, units
// as trigger capsules with agents (as the game's templates have them).
#pragma once

#include <string>

#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/navigation/NavAgent.h"
#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/NavObstacle.h"
#include "engine/navigation/NavSurface.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/Collider.h"

namespace Testing {

// The ground: top face at y = 0, x in [-10, 10], z in [-20, 20].
inline Engine::NavSurface* MakeField(Engine::World& world, float width = 20, float length = 40) {
    Engine::SceneObject* field = world.CreateObject("Field");
    field->layer = Engine::Layers::NameToLayer("PlayingField");
    auto* ground = field->AddComponent<Engine::BoxCollider>();
    ground->center = {0, -0.5f, 0};
    ground->size = {width, 1, length};
    auto* surface = field->AddComponent<Engine::NavSurface>();
    surface->buildOnStart = false;  // tests build when their scene is ready
    surface->agentRadius = 0.4f;
    return surface;
}

// A solid box standing on the ground (a castle, a gate, an obstacle).
inline Engine::SceneObject* MakeBlock(Engine::World& world, const std::string& name, const Engine::Vector3& at,
                                     const Engine::Vector3& size) {
    Engine::SceneObject* o = world.CreateObject(name);
    o->layer = Engine::Layers::NameToLayer("Placeable");
    o->transform().localPosition = at;
    auto* box = o->AddComponent<Engine::BoxCollider>();
    box->center = {0, size.y / 2, 0};
    box->size = size;
    return o;
}

// A unit: trigger capsule (radius 0.4, height 2, centre at 1) and an agent.
inline Engine::NavAgent* MakeUnit(Engine::World& world, const std::string& name, const Engine::Vector3& at,
                                  float speed = 5.0f) {
    Engine::SceneObject* o = world.CreateObject(name);
    o->layer = Engine::Layers::NameToLayer("Placeable");
    o->transform().localPosition = at;
    auto* capsule = o->AddComponent<Engine::CapsuleCollider>();
    capsule->isTrigger = true;
    capsule->radius = 0.4f;
    capsule->height = 2.0f;
    capsule->center = {0, 1, 0};
    auto* agent = o->AddComponent<Engine::NavAgent>();
    agent->speed = speed;
    agent->acceleration = 20.0f;
    agent->radius = 0.4f;
    return agent;
}

inline float FlatDistance(const Engine::Vector3& a, const Engine::Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace Testing
