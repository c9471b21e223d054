// Physics: the static helpers the game calls, on the current world's PhysicsWorld.
//
//   RayHit hit;
//   if (Physics::Raycast(camera->RayThroughScreenPoint(pointer), hit, Physics::kInfinity,
//                        Layers::MaskOfNames({"PlacementArea"}))) ...
//   Collider* found[15];
//   int n = Physics::OverlapSphere(position, 3.0f, found, 15, Layers::MaskOfNames({"Placeable"}));
//
// Every rule (layers, triggers, rays from inside, hit order, buffers that
// never grow) is stated once in PhysicsWorld.h.
#pragma once

#include <array>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace Engine {

class Physics {
public:
    static constexpr float kInfinity = PhysicsLayers::kInfinity;
    static constexpr int kAllLayers = PhysicsLayers::kAll;
    static constexpr int kDefaultRaycastLayers = PhysicsLayers::kDefaultRaycast;

    static bool Raycast(const Ray& ray, RayHit& hit, float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers, TriggerHits triggers = TriggerHits::Default) {
        return PhysicsWorld::Current().Raycast(ray, hit, maxDistance, layerMask, triggers);
    }
    static bool Raycast(const Vector3& origin, const Vector3& direction, RayHit& hit, float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers, TriggerHits triggers = TriggerHits::Default) {
        return Raycast(Ray(origin, direction), hit, maxDistance, layerMask, triggers);
    }
    // Every hit, nearest first, into `out` (cleared first).
    static void RaycastAll(const Ray& ray, std::vector<RayHit>& out, float maxDistance = kInfinity,
                           int layerMask = kDefaultRaycastLayers, TriggerHits triggers = TriggerHits::Default) {
        PhysicsWorld::Current().RaycastAll(ray, out, maxDistance, layerMask, triggers);
    }
    [[nodiscard]] static std::vector<RayHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                                            int layerMask = kDefaultRaycastLayers,
                                                            TriggerHits triggers = TriggerHits::Default) {
        std::vector<RayHit> out;
        RaycastAll(ray, out, maxDistance, layerMask, triggers);
        return out;
    }
    // The nearest `size` hits into the caller's buffer; returns the count. Never allocates.
    static int Raycast(const Ray& ray, RayHit* results, int size, float maxDistance = kInfinity,
                       int layerMask = kDefaultRaycastLayers, TriggerHits triggers = TriggerHits::Default) {
        return PhysicsWorld::Current().Raycast(ray, results, size, maxDistance, layerMask, triggers);
    }
    // Colliders touching the sphere into the caller's buffer, in creation order,
    // at most `size`; returns the count. Never allocates.
    static int OverlapSphere(const Vector3& center, float radius, Collider** results, int size,
                             int layerMask = kAllLayers, TriggerHits triggers = TriggerHits::Default) {
        return PhysicsWorld::Current().OverlapSphere(center, radius, results, size, layerMask, triggers);
    }
    template <size_t N>
    static int OverlapSphere(const Vector3& center, float radius, std::array<Collider*, N>& results,
                             int layerMask = kAllLayers, TriggerHits triggers = TriggerHits::Default) {
        return OverlapSphere(center, radius, results.data(), static_cast<int>(N), layerMask, triggers);
    }
    // Every collider touching the sphere, in creation order, into `out` (cleared first).
    static void OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out,
                              int layerMask = kAllLayers, TriggerHits triggers = TriggerHits::Default) {
        PhysicsWorld::Current().OverlapSphere(center, radius, out, layerMask, triggers);
    }
    // Refreshes colliders moved since the last query (only needed with autoSyncTransforms off).
    static void SyncTransforms() { PhysicsWorld::Current().SyncTransforms(); }
};

}  // namespace Engine
