// Queries into caller buffers allocate nothing: counted by replacing the
// global allocation functions of this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "Harness.h"
#include "engine/core/Layers.h"
#include "engine/physics/Physics.h"
#include "AllocationCounter.h"


using namespace Engine;

TEST(PhysicsAllocation, BufferQueriesNeverAllocateEvenWhileObjectsMove) {
    Testing::Harness h;
    h.world.CreateScene("Alloc");
    const int placeable = Layers::NameToLayer("Placeable");
    std::vector<SceneObject*> units;
    for (int i = 0; i < 200; ++i) {
        SceneObject* o = h.world.CreateObject("Unit");
        o->layer = placeable;
        o->transform().localPosition = {float(i % 20) * 1.3f, 0, float(i / 20) * 1.3f};
        auto* c = o->AddComponent<CapsuleCollider>();
        c->isTrigger = true;
        units.push_back(o);
    }
    SceneObject* ground = h.world.CreateObject("Ground");
    ground->AddComponent<BoxCollider>()->size = {100, 1, 100};
    const int mask = Layers::MaskOfNames({"Placeable"});
    Collider* buffer[15];
    RayHit hits[4];
    RayHit hit;
    // Warm up: every record has been placed once where it will move to.
    for (int pass = 0; pass < 2; ++pass)
        for (SceneObject* u : units) u->transform().localPosition.y = pass == 0 ? 0.001f : 0.0f;
    (void)Physics::OverlapSphere({5, 0, 5}, 3, buffer, 15, mask);

    const long before = Testing::Allocations();
    int found = 0;
    for (int q = 0; q < 500; ++q) {
        // Small moves within cells, as walking does between two queries.
        units[static_cast<size_t>(q % 200)]->transform().localPosition.y = (q % 2) ? 0.001f : 0.0f;
        found += Physics::OverlapSphere({float(q % 25), 0, float(q % 13)}, 3, buffer, 15, mask);
        found += Physics::Raycast(Ray({float(q % 25), 10, float(q % 13)}, {0, -1, 0}), hit) ? 1 : 0;
        found += Physics::Raycast(Ray({-5, 0.5f, float(q % 13)}, {1, 0, 0}), hits, 4);
    }
    EXPECT_EQ(Testing::Allocations() - before, 0);
    EXPECT_GT(found, 500);
    // The count never exceeds the buffer.
    EXPECT_EQ(Physics::OverlapSphere({10, 0, 5}, 50, buffer, 15, mask), 15);
}
