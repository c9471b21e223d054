// Physics queries as the game uses them: camera rays against one layer,
// trigger volumes, rays that start inside a shape, hit order, sphere overlaps
// into a fixed buffer, colliders that follow their transforms.
#include <gtest/gtest.h>

#include "Harness.h"
#include "engine/core/Fields.h"
#include "engine/core/Layers.h"
#include "engine/physics/Physics.h"

using namespace Engine;

namespace {

// Every test starts in an empty scene of its own world. The helpers return plain pointers to
// objects that belong to that world, so a test can go on changing them between queries.
class PhysicsTest : public ::testing::Test {
protected:
    Testing::Harness h;
    PhysicsTest() { h.world.CreateScene("Test"); }

    // Places the object before Sphere or Box adds a collider to it. Layer 0 applies unless a test
    // needs masks.
    SceneObject* Make(const char* name, const Vector3& pos, int layer = 0) {
        SceneObject* o = h.world.CreateObject(name);
        o->layer = layer;
        o->transform().localPosition = pos;
        return o;
    }
    SphereCollider* Sphere(const Vector3& pos, float r, int layer = 0, bool trigger = false) {
        auto* s = Make("Sphere", pos, layer)->AddComponent<SphereCollider>();
        s->radius = r;
        s->isTrigger = trigger;
        return s;
    }
    BoxCollider* Box(const Vector3& pos, const Vector3& size, int layer = 0, bool trigger = false) {
        auto* b = Make("Box", pos, layer)->AddComponent<BoxCollider>();
        b->size = size;
        b->isTrigger = trigger;
        return b;
    }
};

const Vector3 kDown{0, -1, 0};

}  // namespace

TEST_F(PhysicsTest, RayHitsTheNearestShapeWithPointNormalAndDistance) {
    // The farther box is created first, so a query that went by creation order would return it;
    // its front face is at z = 9, the sphere's surface at z = 4.
    Box({0, 0, 10}, {2, 2, 2});
    SphereCollider* nearSphere = Sphere({0, 0, 5}, 1);
    RayHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.collider, nearSphere);
    EXPECT_EQ(hit.gameObject(), nearSphere->gameObject());
    EXPECT_EQ(hit.transform(), &nearSphere->transform());
    EXPECT_NEAR(hit.distance, 4.0f, 1e-5f);
    EXPECT_NEAR(hit.point.z, 4.0f, 1e-5f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-5f);
}

TEST_F(PhysicsTest, LayerMaskSelectsWhatTheRaySees) {
    const int area = Layers::NameToLayer("PlacementArea");
    const int field = Layers::NameToLayer("PlayingField");
    // A negative number would mean the name is unknown, and it must not be used as a layer below.
    ASSERT_GE(area, 0);
    ASSERT_GE(field, 0);
    BoxCollider* ground = Box({0, -0.5f, 0}, {40, 1, 40}, field);
    // This slab's top is at 0.1, above the ground's at 0, so the ray meets it first. Finding the
    // ground with the other mask shows that shapes outside the mask do not block the ray.
    BoxCollider* placement = Box({0, 0.05f, 0}, {10, 0.1f, 10}, area, true);
    RayHit hit;
    const Ray down({1, 20, 1}, kDown);
    ASSERT_TRUE(Physics::Raycast(down, hit, Physics::kInfinity, Layers::MaskOfNames({"PlayingField"})));
    EXPECT_EQ(hit.collider, ground);
    ASSERT_TRUE(Physics::Raycast(down, hit, Physics::kInfinity, Layers::MaskOfNames({"PlacementArea"})));
    EXPECT_EQ(hit.collider, placement);
    // No shape was put on this layer, so the ray passes through everything.
    EXPECT_FALSE(Physics::Raycast(down, hit, Physics::kInfinity, Layers::MaskOfNames({"ForbiddenArea"})));
}

TEST_F(PhysicsTest, TriggersAreHitUnlessTheQueryIgnoresThem) {
    BoxCollider* trigger = Box({0, 0, 5}, {1, 1, 1}, 0, true);
    SphereCollider* solid = Sphere({0, 0, 9}, 1);
    RayHit hit;
    const Ray ray({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.collider, trigger);
    // An argument on the call overrides the world's default; the solid sphere behind the trigger
    // is then the first hit.
    ASSERT_TRUE(Physics::Raycast(ray, hit, Physics::kInfinity, Physics::kAllLayers, TriggerHits::Exclude));
    EXPECT_EQ(hit.collider, solid);
    Collider* found[4];
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 5}, 0.1f, found, 4), 1);
    EXPECT_EQ(found[0], trigger);
    // From here on, queries that do not state their choice skip triggers, rays and overlaps alike.
    PhysicsWorld::Current().includeTriggersByDefault = false;
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.collider, solid);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 5}, 0.1f, found, 4), 0);
}

TEST_F(PhysicsTest, ARayStartingInsideAShapeHitsItAtDistanceZero) {
    auto* box = Box({0, 0, 0}, {4, 4, 4});
    // The three shapes stand 20 apart along x while the rays run along z, so each ray can meet
    // only the shape it starts in.
    auto* sphere = Sphere({20, 0, 0}, 2);
    auto* capsule = Make("Capsule", {40, 0, 0})->AddComponent<CapsuleCollider>();
    for (Collider* c : std::initializer_list<Collider*>{box, sphere, capsule}) {
        // Off centre on every axis, yet still inside the thinnest shape: sideways from the
        // capsule's axis it is about 0.32 against a radius of 0.5.
        const Vector3 origin = c->transform().position() + Vector3(0.3f, 0.2f, 0.1f);
        RayHit hit;
        ASSERT_TRUE(Physics::Raycast(Ray(origin, {0, 0, 1}), hit)) << c->TypeName();
        EXPECT_EQ(hit.collider, c) << c->TypeName();
        EXPECT_EQ(hit.distance, 0.0f);
        EXPECT_EQ(hit.point, origin);
        // With no surface crossed there is no real normal, so the result is the reverse of the
        // ray's direction.
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-6f);
    }
}

TEST_F(PhysicsTest, EqualDistancesAreOrderedByCreation) {
    // Three identical spheres in the same place, all hit at distance 4, so only the tie rule can
    // order them.
    SphereCollider* first = Sphere({0, 0, 5}, 1);
    SphereCollider* second = Sphere({0, 0, 5}, 1);
    SphereCollider* third = Sphere({0, 0, 5}, 1);
    RayHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.collider, first);
    // Re-registering (disable, enable) does not change the order: creation does.
    first->SetEnabled(false);
    first->SetEnabled(true);
    std::vector<RayHit> all;
    Physics::RaycastAll(Ray({0, 0, 0}, {0, 0, 1}), all);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider, first);
    EXPECT_EQ(all[1].collider, second);
    EXPECT_EQ(all[2].collider, third);
}

TEST_F(PhysicsTest, RaycastAllSortsByDistanceAndHonoursMaxDistance) {
    // Created from far to near, the reverse of the expected order. The distances are 29, 14.5 and
    // 2.
    auto* far = Sphere({0, 0, 30}, 1);
    auto* mid = Box({0, 0, 15}, {1, 1, 1});
    auto* nearS = Sphere({0, 0, 3}, 1);
    std::vector<RayHit> all;
    Physics::RaycastAll(Ray({0, 0, 0}, {0, 0, 1}), all);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider, nearS);
    EXPECT_EQ(all[1].collider, mid);
    EXPECT_EQ(all[2].collider, far);
    // A hit exactly at the limit counts; one beyond does not.
    Physics::RaycastAll(Ray({0, 0, 0}, {0, 0, 1}), all, 14.5f);
    EXPECT_EQ(all.size(), 2u);
    Physics::RaycastAll(Ray({0, 0, 0}, {0, 0, 1}), all, 14.4999f);
    EXPECT_EQ(all.size(), 1u);
    RayHit buffer[2];
    // Three shapes are hit but only two fit, and they must be the nearest two rather than the
    // first two created.
    EXPECT_EQ(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), buffer, 2), 2);
    EXPECT_EQ(buffer[0].collider, nearS);
    EXPECT_EQ(buffer[1].collider, mid);
}

TEST_F(PhysicsTest, OverlapFillsAtMostTheBufferInCreationOrderAndLeavesTheRest) {
    const int placeable = Layers::NameToLayer("Placeable");
    std::vector<Collider*> made;
    // A 4 by 4 block with 0.5 between neighbours. Its corners are about 1.06 from the middle, so
    // the radius 3 query reaches all 16, one more than the buffer holds.
    for (int i = 0; i < 16; ++i) {
        auto* c = Make("Unit", {float(i % 4) * 0.5f, 1, float(i / 4) * 0.5f}, placeable)->AddComponent<CapsuleCollider>();
        c->radius = 0.4f;
        c->isTrigger = true;
        made.push_back(c);
    }
    Sphere({0, 0, 0}, 1, 0);  // another layer: not counted
    Collider* buffer[15];
    // A marker that is only compared and never followed. It shows which slots a query has written.
    Collider* sentinel = reinterpret_cast<Collider*>(uintptr_t(0x1));
    std::fill(std::begin(buffer), std::end(buffer), sentinel);
    const int n = Physics::OverlapSphere({0.75f, 1, 0.75f}, 3, buffer, 15, Layers::MaskOfNames({"Placeable"}));
    EXPECT_EQ(n, 15);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(buffer[i], made[static_cast<size_t>(i)]);
    // A smaller request writes only its part.
    std::fill(std::begin(buffer), std::end(buffer), sentinel);
    EXPECT_EQ(Physics::OverlapSphere({0.75f, 1, 0.75f}, 3, buffer, 4, Layers::MaskOfNames({"Placeable"})), 4);
    EXPECT_EQ(buffer[3], made[3]);
    // The first slot past the requested count still holds the marker, although the array itself
    // has room and more units overlap.
    EXPECT_EQ(buffer[4], sentinel);
    std::vector<Collider*> all;
    // The vector form has no limit, so it also returns the sixteenth unit that the buffer dropped.
    Physics::OverlapSphere({0.75f, 1, 0.75f}, 3, all, Layers::MaskOfNames({"Placeable"}));
    EXPECT_EQ(all, made);
}

TEST_F(PhysicsTest, OverlapTouchingCountsAndEachShapeIsExact) {
    Sphere({3, 0, 0}, 1);                       // surface at x = 2
    Box({0, 0, 3}, {2, 2, 2});                  // face at z = 2
    auto* cap = Make("Capsule", {-3, 0, 0})->AddComponent<CapsuleCollider>();  // radius 0.5, side at x = -2.5
    Collider* buf[8];
    // All three shapes are just out of reach here; the next two calls touch surfaces exactly, and
    // touching counts.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.99f, buf, 8), 0);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 2.0f, buf, 8), 2);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 2.5f, buf, 8), 3);
    // Box corner: the distance to the corner (1, 1, 2) region is measured exactly, not by bounds.
    // Box edge: the distance to the edge at (1, 1, z) is 1.70; the bounds overlap already at 1.6.
    EXPECT_EQ(Physics::OverlapSphere({2.2f, 2.2f, 2.0f}, 1.6f, buf, 8), 0);
    EXPECT_EQ(Physics::OverlapSphere({2.2f, 2.2f, 2.0f}, 1.75f, buf, 8), 1);
    cap->height = 4;  // now reaches y = ±2
    // The sphere's lowest point is y = 1.99, just under the capsule's new top, so the changed
    // height must already be in use.
    EXPECT_EQ(Physics::OverlapSphere({-3, 2.4f, 0}, 0.41f, buf, 8), 1);
}

// Each step changes only a transform, mostly the parent's, and queries at once without stepping
// the world. The steps build on each other, so the expected positions depend on their order.
TEST_F(PhysicsTest, CollidersFollowTheirTransformsAtOnceIncludingParentScale) {
    SceneObject* parent = Make("Parent", {0, 0, 0});
    SceneObject* child = h.world.CreateObject("Child", &parent->transform());
    child->transform().localPosition = {2, 0, 0};
    auto* s = child->AddComponent<SphereCollider>();
    s->radius = 0.5f;
    Collider* buf[2];
    EXPECT_EQ(Physics::OverlapSphere({2, 0, 0}, 0.1f, buf, 2), 1);
    // Moving the parent moves the child's shape; the very next query sees it.
    parent->transform().localPosition = {10, 0, 0};
    // The old place must be empty as well, otherwise a stale copy of the shape would go unnoticed.
    EXPECT_EQ(Physics::OverlapSphere({2, 0, 0}, 0.1f, buf, 2), 0);
    EXPECT_EQ(Physics::OverlapSphere({12, 0, 0}, 0.1f, buf, 2), 1);
    // Parent scale 2: the child sits at x = 14 with radius 1.
    parent->transform().localScale = {2, 2, 2};
    RayHit hit;
    // The sphere's top is at y = 1 only if the parent's scale enlarges the radius from 0.5 to 1,
    // not just the offset.
    ASSERT_TRUE(Physics::Raycast(Ray({14, 10, 0}, kDown), hit));
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-5f);
    // Parent rotation carries the child around.
    parent->transform().localRotation = EulerDegrees({0, 90, 0});
    // Taken from the transform itself, so the test does not depend on which way a positive angle
    // turns.
    const Vector3 expected = parent->transform().TransformPoint({2, 0, 0});
    EXPECT_EQ(Physics::OverlapSphere(expected, 0.1f, buf, 2), 1);
    // Reparenting is noticed too.
    child->transform().SetParent(nullptr, false);
    EXPECT_EQ(Physics::OverlapSphere({2, 0, 0}, 0.1f, buf, 2), 1);
}

// One sphere goes through every kind of change that is not a move. Each change is followed by a
// query whose answer it must alter, so a missed update shows up at the step that caused it.
TEST_F(PhysicsTest, FieldLayerAndEnableChangesAreSeenByTheNextQuery) {
    auto* s = Sphere({0, 0, 0}, 0.5f);
    Collider* buf[2];
    // The query reaches in to x = 1.1, beyond the radius of 0.5; once the radius is 1.2 the
    // query's centre lies on the surface.
    EXPECT_EQ(Physics::OverlapSphere({1.2f, 0, 0}, 0.1f, buf, 2), 0);
    s->radius = 1.2f;
    EXPECT_EQ(Physics::OverlapSphere({1.2f, 0, 0}, 0.1f, buf, 2), 1);
    s->center = {5, 0, 0};
    EXPECT_EQ(Physics::OverlapSphere({1.2f, 0, 0}, 0.1f, buf, 2), 0);
    EXPECT_EQ(Physics::OverlapSphere({5, 0, 0}, 0.1f, buf, 2), 1);
    s->gameObject()->layer = Layers::NameToLayer("Placeable");
    // The layer belongs to the object, not the collider, and changing it has to move the shape
    // from one mask to the other.
    EXPECT_EQ(Physics::OverlapSphere({5, 0, 0}, 0.1f, buf, 2, Layers::MaskOfNames({"Default"})), 0);
    EXPECT_EQ(Physics::OverlapSphere({5, 0, 0}, 0.1f, buf, 2, Layers::MaskOfNames({"Placeable"})), 1);
    s->SetEnabled(false);
    EXPECT_EQ(Physics::OverlapSphere({5, 0, 0}, 0.1f, buf, 2), 0);
    s->SetEnabled(true);
    // The object's active flag works separately from the collider's own switch; either one is
    // enough to hide the shape.
    s->gameObject()->SetActiveFlag(false);
    EXPECT_EQ(Physics::OverlapSphere({5, 0, 0}, 0.1f, buf, 2), 0);
    s->gameObject()->SetActiveFlag(true);
    EXPECT_EQ(Physics::OverlapSphere({5, 0, 0}, 0.1f, buf, 2), 1);
    h.world.Destroy(s->gameObject());
    // The checks come after a full frame, so they show that the collider is gone by then and say
    // nothing about the moment of the Destroy call.
    h.world.Step();
    EXPECT_EQ(Physics::OverlapSphere({5, 0, 0}, 0.1f, buf, 2), 0);
    EXPECT_EQ(PhysicsWorld::Current().ColliderCount(), 0);
}

TEST_F(PhysicsTest, CapsuleRaysMeetTheSideAndTheCaps) {
    auto* cap = Make("Capsule", {0, 0, 0})->AddComponent<CapsuleCollider>();
    cap->radius = 0.5f;
    cap->height = 3;  // segment from y = -1 to 1
    RayHit hit;
    // At y = 0.5 the ray meets the straight side at x = -0.5, which is 4.5 from its start.
    ASSERT_TRUE(Physics::Raycast(Ray({-5, 0.5f, 0}, {1, 0, 0}), hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-5f);
    ASSERT_TRUE(Physics::Raycast(Ray({0, 10, 0}, kDown), hit));
    // The upper cap adds the radius to the end of the segment: 1 + 0.5.
    EXPECT_NEAR(hit.point.y, 1.5f, 1e-5f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-5f);
    // Along the axis direction X: the capsule lies on its side.
    cap->direction = CapsuleDirection::X;
    ASSERT_TRUE(Physics::Raycast(Ray({-5, 0, 0}, {1, 0, 0}), hit));
    // The tip is now at x = -1.5, so the distance from -5 is 3.5.
    EXPECT_NEAR(hit.distance, 3.5f, 1e-5f);
    // 0.6 to the side of the axis is more than the radius of 0.5, so the ray just misses.
    EXPECT_FALSE(Physics::Raycast(Ray({0, 10, 0.6f}, kDown), hit));
}

TEST_F(PhysicsTest, RotatedScaledBoxIsHitOnItsRealFaces) {
    auto* b = Box({0, 0, 0}, {1, 1, 1});
    b->transform().localScale = {4, 1, 1};
    b->transform().localRotation = EulerDegrees({0, 90, 0});  // long axis now along world Z
    RayHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, -10}, {0, 0, 1}), hit));
    // The scaled length of 4 reaches 2 either way along z, so the near face is at z = -2.
    EXPECT_NEAR(hit.distance, 8.0f, 1e-4f);
    // Across x the box now reaches only 0.5. Without the rotation it would reach 2 and this ray
    // would hit, so the miss shows that the turn is taken into account.
    EXPECT_FALSE(Physics::Raycast(Ray({1.0f, 0, -10}, {0, 0, 1}), hit));
}

TEST_F(PhysicsTest, CollidersListsEnabledCollidersWithTheirShapesInCreationOrder) {
    auto* a = Box({0, 0, 0}, {2, 2, 2});
    auto* trig = Sphere({5, 0, 0}, 1, 0, true);
    auto* c = Box({9, 0, 0}, {1, 3, 1});
    auto* off = Box({20, 0, 0}, {1, 1, 1});
    off->SetEnabled(false);
    std::vector<Collider*> all;
    PhysicsWorld::Current().GetColliders(all);
    // Order and content are compared together: the trigger is listed between the boxes by
    // creation, and the disabled box is missing.
    EXPECT_EQ(all, (std::vector<Collider*>{a, trig, c}));
    std::vector<Collider*> solid;
    // The last argument leaves triggers out.
    PhysicsWorld::Current().GetColliders(solid, Physics::kAllLayers, false);
    EXPECT_EQ(solid, (std::vector<Collider*>{a, c}));
    const WorldShape s = c->worldShape();
    EXPECT_EQ(s.type, ShapeType::Box);
    EXPECT_NEAR(s.bounds.min.y, -1.5f, 1e-6f);
    // The centre at x = 9 plus half the width of 1 gives 9.5; the height of 3 gives -1.5 at the
    // bottom.
    EXPECT_NEAR(s.bounds.max.x, 9.5f, 1e-6f);
    Vector3 corners[8];
    s.BoxCorners(corners);
    // This containment check works because the box is not rotated, so its half extents lie along
    // the world axes. The small margin absorbs rounding.
    for (const Vector3& p : corners) EXPECT_TRUE(Bounds::FromCenterExtents(s.center, s.halfExtents + Vector3(1e-5f)).Contains(p));
}

TEST_F(PhysicsTest, ClonesOfObjectsWithCollidersAreQueried) {
    auto* s = Sphere({0, 0, 0}, 1);
    // The copy is 10 away from the original, whose radius is 1, so the ray below can only hit the
    // clone's own collider.
    SceneObject* clone = h.world.CloneObject(*s->gameObject(), {10, 0, 0}, Quaternion(1, 0, 0, 0));
    RayHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({10, 5, 0}, kDown), hit));
    EXPECT_EQ(hit.gameObject(), clone);
    EXPECT_NE(hit.collider, s);
}

// Checks the path by which content builds colliders: find a type by name, create an object from it
// and fill its fields by name. It needs no world, so it is a plain test without the fixture.
TEST(PhysicsContent, ColliderTypesAreRegisteredWithTheirFields) {
    for (const char* name : {"BoxCollider", "SphereCollider", "CapsuleCollider", "Camera"}) {
        const TypeInfo* t = TypeRegistry::Find(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_TRUE(t->isComponent);
        ASSERT_TRUE(t->create) << name;
    }
    EXPECT_NE(TypeRegistry::Find("BoxCollider")->FindField("size"), nullptr);
    EXPECT_NE(TypeRegistry::Find("BoxCollider")->FindField("isTrigger"), nullptr);
    EXPECT_NE(TypeRegistry::Find("SphereCollider")->FindField("center"), nullptr);
    const TypeInfo* cap = TypeRegistry::Find("CapsuleCollider");
    ASSERT_NE(cap->FindField("direction"), nullptr);
    auto obj = cap->create();
    // Reading a field requires a context that can look up objects, assets and templates. An enum
    // and a number refer to none of these, so lookups that find nothing are enough.
    struct NoContext : FieldContext {
        SceneObject* ResolveObject(const std::string&, std::string&) override { return nullptr; }
        DataAsset* ResolveAsset(const std::string&, std::string&) override { return nullptr; }
        Template* ResolveTemplate(const std::string&, std::string&) override { return nullptr; }
    } ctx;
    // The value is given as text and has to arrive as the matching enum value, which is checked on
    // the object below.
    EXPECT_EQ(cap->FindField("direction")->read(*obj, "Z", ctx), "");
    EXPECT_EQ(cap->FindField("height")->read(*obj, 3.5, ctx), "");
    // The factory returns a general type, so the cast both proves that the right class was made
    // and gives access to its fields.
    auto* c = dynamic_cast<CapsuleCollider*>(obj.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->direction, CapsuleDirection::Z);
    EXPECT_EQ(c->height, 3.5f);
}

// One shape far out must not stretch the grid every ray walks: a miss over the
// field walks a few cells, and the far shape is still found where it is.
TEST_F(PhysicsTest, AFarShapeDoesNotLengthenTheWalkOfRaysThatMissIt) {
    // The boxes stand from x = -15 to 12 with their tops at 0.5, so the ray at height 5 passes
    // over all of them.
    for (int i = 0; i < 10; ++i) Box({static_cast<float>(i * 3 - 15), 0, 0}, {1, 1, 1});
    BoxCollider* far = Box({5000, 0, 0}, {1, 1, 1});
    PhysicsWorld& physics = PhysicsWorld::Current();
    RayHit hit;
    // The counter keeps adding up over all queries, so only the difference belongs to the ray
    // below.
    const uint64_t before = physics.CellsWalked();
    EXPECT_FALSE(Physics::Raycast(Ray({-20, 5, 0}, {1, 0, 0}), hit)) << "passes over the boxes";
    // The limit is far below the number of cells a walk out to x = 5000 would take, yet leaves
    // room for crossing the field itself.
    EXPECT_LE(physics.CellsWalked() - before, 40u) << "the walk went on towards the far shape";
    // The ray slants from z = 3 to z = 0 over 5000 units. Beside the last near box at x = 12 it is
    // still at about 2.99, well clear of it, and it meets the far box almost at its middle.
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 3}, {5000, 0, -3}), hit));
    EXPECT_EQ(hit.collider, far);
}
