// The grid only chooses which shapes to test: on random scenes (seeded), with
// objects moved, resized, re-layered, reparented and toggled between queries,
// every query answers exactly what a scan of every collider in the scene
// answers, computed here independently from the components themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Harness.h"
#include "engine/core/Layers.h"
#include "engine/physics/Physics.h"

using namespace Engine;

namespace {

// The expected answers, worked out by testing every collider in turn with no grid involved. The
// order matters as much as the content: hits go by distance and then InstanceId, overlaps by
// InstanceId alone, because the comparisons go element by element.
struct Reference {
    // Every active, enabled collider of the scene, shapes computed now.
    static std::vector<Collider*> All(World& w) {
        std::vector<Collider*> all;
        w.FindAll<Collider>(all);
        std::erase_if(all, [](Collider* c) { return !c->isEnabledInScene(); });
        // Sorting by id gives creation order, which Overlap passes on unchanged in its own result.
        std::sort(all.begin(), all.end(), [](Collider* a, Collider* b) { return a->InstanceId() < b->InstanceId(); });
        return all;
    }
    static bool Accept(const Collider* c, int mask, bool triggers) {
        // A collider counts when its layer's bit is in the mask; a trigger must also be wanted by
        // the query.
        return (Layers::MaskOf(c->layer()) & mask) && (triggers || !c->isTrigger);
    }
    static std::vector<RayHit> Ray_(World& w, const Ray& ray, float maxD, int mask, bool triggers) {
        std::vector<std::pair<RayHit, uint64_t>> hits;
        for (Collider* c : All(w)) {
            if (!Accept(c, mask, triggers)) continue;
            float d;
            Vector3 p, n;
            if (RayShape(ray, maxD, c->worldShape(), d, p, n)) hits.push_back({RayHit{p, n, d, c}, c->InstanceId()});
        }
        std::sort(hits.begin(), hits.end(), [](auto& a, auto& b) {
            // Equal distances are common, since a ray that starts inside several shapes hits each
            // of them at 0. The id settles those ties, and without it the order after std::sort
            // would be arbitrary.
            return a.first.distance < b.first.distance || (a.first.distance == b.first.distance && a.second < b.second);
        });
        std::vector<RayHit> out;
        for (auto& h : hits) out.push_back(h.first);
        return out;
    }
    static std::vector<Collider*> Overlap(World& w, const Vector3& c, float r, int mask, bool triggers) {
        std::vector<Collider*> out;
        for (Collider* col : All(w))
            if (Accept(col, mask, triggers) && SphereShape(c, r, col->worldShape())) out.push_back(col);
        return out;
    }
};

// Builds and disturbs a scene from one seeded generator, which also supplies the query parameters.
// Every draw advances that generator, so adding or removing one changes all the scenes and queries
// that follow for the same seed. The world owns the objects; the lists here hold plain pointers,
// which stay usable because nothing in this test destroys an object.
class RandomScene {
public:
    RandomScene(World& w, uint32_t seed) : _w(w), _rng(seed) {}

    float U(float a, float b) { return std::uniform_real_distribution<float>(a, b)(_rng); }
    int I(int a, int b) { return std::uniform_int_distribution<int>(a, b)(_rng); }
    bool Chance(float p) { return U(0, 1) < p; }

    // Adds three fixed boxes and then count random shapes, so Build(300) leaves 303 colliders. The
    // ground's top is at y = 0 and the two areas lie on it as slabs 0.1 thick.
    void Build(int count) {
        // Large shapes first: ground and areas, as in a battle scene.
        AddBox({0, -0.5f, 0}, {120, 1, 120}, Layers::NameToLayer("PlayingField"), false);
        AddBox({0, 0.05f, -15}, {30, 0.1f, 10}, Layers::NameToLayer("PlacementArea"), true);
        AddBox({0, 0.05f, 15}, {30, 0.1f, 10}, Layers::NameToLayer("ForbiddenArea"), true);
        for (int i = 0; i < count; ++i) AddRandom();
    }

    void AddBox(const Vector3& p, const Vector3& size, int layer, bool trigger) {
        SceneObject* o = _w.CreateObject("Area");
        o->layer = layer;
        o->transform().localPosition = p;
        auto* b = o->AddComponent<BoxCollider>();
        b->size = size;
        b->isTrigger = trigger;
        // The object is left out of _objects on purpose for the other methods: Stir neither moves
        // nor reparents an area, and no shape becomes its child, yet its collider can still be
        // switched off or turned into a trigger.
        _colliders.push_back(b);
    }

    void AddRandom() {
        Transform* parent = nullptr;
        // About one shape in seven hangs under an earlier one, which may itself be a child, so
        // chains of transforms arise. The first shape has nothing to hang under and is a root.
        if (!_objects.empty() && Chance(0.15f)) parent = &_objects[static_cast<size_t>(I(0, int(_objects.size()) - 1))]->transform();
        SceneObject* o = _w.CreateObject("Shape", parent);
        RandomPose(*o);
        o->layer = kLayers[I(0, 3)];
        Collider* c = nullptr;
        switch (I(0, 2)) {
            case 0: {
                auto* b = o->AddComponent<BoxCollider>();
                b->size = {U(0.2f, 3), U(0.2f, 3), U(0.2f, 3)};
                c = b;
                break;
            }
            case 1: {
                auto* s = o->AddComponent<SphereCollider>();
                s->radius = U(0.1f, 2);
                c = s;
                break;
            }
            default: {
                auto* cap = o->AddComponent<CapsuleCollider>();
                cap->radius = U(0.1f, 1);
                // The height can be less than twice the radius, for instance 0.1 against 1, so
                // capsules without a straight middle part are covered too.
                cap->height = U(0.1f, 4);
                cap->direction = static_cast<CapsuleDirection>(I(0, 2));
                c = cap;
                break;
            }
        }
        c->center = Chance(0.5f) ? Vector3(0) : Vector3(U(-1, 1), U(-1, 1), U(-1, 1));
        c->isTrigger = Chance(0.3f);
        _objects.push_back(o);
        _colliders.push_back(c);
    }

    // Reads the parent to choose the range, so the object must already be attached: children stay
    // within 3 units of their parent, roots spread over a field of 70 by 70.
    void RandomPose(SceneObject& o) {
        const bool child = o.parentObject() != nullptr;
        o.transform().localPosition = child ? Vector3(U(-3, 3), U(-1, 1), U(-3, 3)) : Vector3(U(-35, 35), U(0, 3), U(-35, 35));
        o.transform().localRotation = Chance(0.3f) ? Quaternion(1, 0, 0, 0) : EulerDegrees({U(0, 360), U(0, 360), U(0, 360)});
        // Half of the poses keep scale 1, a quarter get one factor for all axes and a quarter get
        // a separate factor per axis, which also distorts rotated children.
        o.transform().localScale = Chance(0.5f) ? Vector3(1) : Chance(0.5f) ? Vector3(U(0.5f, 2)) : Vector3(U(0.5f, 2), U(0.5f, 2), U(0.5f, 2));
    }

    // Changes a part of the scene the way play does, without stepping a frame.
    void Stir() {
        for (SceneObject* o : _objects) {
            if (Chance(0.4f)) o->transform().localPosition += Vector3(U(-4, 4), U(-0.5f, 0.5f), U(-4, 4));
            // This replaces the small move made just above, so a shape may jump right across the
            // field between two queries.
            if (Chance(0.1f)) RandomPose(*o);
            if (Chance(0.05f)) o->layer = kLayers[I(0, 3)];
            if (Chance(0.03f)) o->SetActiveFlag(!o->activeFlag());
        }
        for (Collider* c : _colliders) {
            if (Chance(0.05f)) c->SetEnabled(!c->enabled());
            if (Chance(0.05f)) c->isTrigger = !c->isTrigger;
            if (Chance(0.05f)) {
                if (auto* s = dynamic_cast<SphereCollider*>(c)) s->radius = U(0.1f, 2);
                // The size limit spares the ground (120 wide) and the areas (30 wide), which must
                // stay large; random boxes are at most 3 wide.
                if (auto* b = dynamic_cast<BoxCollider*>(c); b && b->size.x < 20) b->size = {U(0.2f, 3), U(0.2f, 3), U(0.2f, 3)};
                if (auto* cap = dynamic_cast<CapsuleCollider*>(c)) cap->height = U(0.1f, 4);
            }
        }
        if (_objects.size() > 2 && Chance(0.8f)) {
            SceneObject* o = _objects[static_cast<size_t>(I(1, int(_objects.size()) - 1))];
            SceneObject* p = _objects[static_cast<size_t>(I(0, int(_objects.size()) - 1))];
            bool cycle = false;
            // Walks from the new parent up to the root. Meeting o on the way, or p being o itself,
            // means the link would close a loop, and a loop would make walks like this one
            // endless.
            for (SceneObject* a = p; a; a = a->parentObject()) cycle |= a == o;
            // Both values of the flag are drawn, and sometimes the shape goes back to the root
            // instead, so each way of reparenting is exercised.
            if (!cycle) o->transform().SetParent(Chance(0.3f) ? nullptr : &p->transform(), Chance(0.5f));
        }
    }

    Ray RandomRay() {
        Vector3 origin(U(-45, 45), U(-2, 25), U(-45, 45));
        // One ray in five starts at a collider's centre, to reach the cases where the distance is
        // 0 and several hits tie.
        if (Chance(0.2f) && !_colliders.empty()) {
            Collider* c = _colliders[static_cast<size_t>(I(0, int(_colliders.size()) - 1))];
            origin = c->worldShape().center;  // often inside a shape
        }
        Vector3 dir(U(-1, 1), U(-1, 1), U(-1, 1));
        // Half of the draws keep the free direction; the others give directions with zero or tiny
        // components, where stepping from cell to cell is most delicate.
        switch (I(0, 5)) {
            case 0: dir = {0, -1, 0}; break;                       // straight down, as from above
            case 1: dir = {U(-1, 1), 0, 0}; break;                 // along a grid axis
            case 2: dir = {0, U(-1, 1) * 0.01f, 1}; break;         // nearly along the other
            default: break;
        }
        // Case 1 can draw a value close to 0, and a direction that short has no usable heading, so
        // the x axis stands in for it.
        if (glm::dot(dir, dir) < 1e-6f) dir = {1, 0, 0};
        return Ray(origin, dir);
    }

    // Mixes all layers, a single layer, a single layer plus two named ones, and one fixed named
    // layer, so masks that match many, few or no colliders all occur.
    int RandomMask() {
        switch (I(0, 3)) {
            case 0: return Physics::kAllLayers;
            case 1: return Layers::MaskOf(kLayers[I(0, 3)]);
            case 2: return Layers::MaskOf(kLayers[I(0, 3)]) | Layers::MaskOfNames({"PlayingField", "PlacementArea"});
            default: return Layers::MaskOfNames({"Placeable"});
        }
    }

private:
    // Picked with I(0, 3) in several places, so that range has to change together with the length
    // of this array.
    static inline const int kLayers[4] = {0, 9, 13, 14};
    World& _w;
    std::mt19937 _rng;
    std::vector<SceneObject*> _objects;
    std::vector<Collider*> _colliders;
};

void ExpectSameHits(const std::vector<RayHit>& got, const std::vector<RayHit>& want, const char* what, int q) {
    // A fatal check, because the loop below indexes both lists by the size of one. It leaves only
    // this function; the caller carries on.
    ASSERT_EQ(got.size(), want.size()) << what << " query " << q;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].collider, want[i].collider) << what << " query " << q << " hit " << i;
        // Exact equality is intended: the grid may choose which shapes to test, but the numbers
        // must be the same to the last bit.
        EXPECT_EQ(got[i].distance, want[i].distance) << what << " query " << q << " hit " << i;
        EXPECT_EQ(got[i].point, want[i].point);
        EXPECT_EQ(got[i].normal, want[i].normal);
    }
}

// Puts each random query to the reference and to every form of the physics call: full list, single
// hit and fixed buffer. The scene is left unchanged, but its generator moves on, so a second call
// asks different questions.
void CompareQueries(World& w, RandomScene& scene, int queries) {
    PhysicsWorld& physics = PhysicsWorld::Current();
    std::vector<RayHit> got;
    std::vector<Collider*> overlaps;
    for (int q = 0; q < queries; ++q) {
        const Ray ray = scene.RandomRay();
        const float maxD = scene.Chance(0.5f) ? Physics::kInfinity : scene.U(0, 60);
        const int mask = scene.RandomMask();
        const bool triggers = scene.Chance(0.8f);
        const auto qti = triggers ? TriggerHits::Include : TriggerHits::Exclude;
        const auto want = Reference::Ray_(w, ray, maxD, mask, triggers);
        physics.RaycastAll(ray, got, maxD, mask, qti);
        ExpectSameHits(got, want, "RaycastAll", q);
        RayHit hit;
        const bool any = physics.Raycast(ray, hit, maxD, mask, qti);
        ASSERT_EQ(any, !want.empty()) << "Raycast query " << q;
        // The front element exists here, since the check above has already tied a hit to a list
        // that is not empty.
        if (any) ExpectSameHits({hit}, {want.front()}, "Raycast", q);
        RayHit some[3];
        // The buffer is shorter than many hit lists, so this shows that the nearest three are kept
        // in order: with 7 expected hits, n must be 3 and match the first three.
        const int n = physics.Raycast(ray, some, 3, maxD, mask, qti);
        ExpectSameHits(std::vector<RayHit>(some, some + n),
                       std::vector<RayHit>(want.begin(), want.begin() + std::min<long>(3, long(want.size()))),
                       "Raycast", q);

        const Vector3 c(scene.U(-40, 40), scene.U(-1, 4), scene.U(-40, 40));
        // One sphere in twenty is large enough to cover much of the field; the rest reach at most
        // 6 and may shrink to nearly a point.
        const float r = scene.Chance(0.05f) ? scene.U(20, 80) : scene.U(0, 6);
        const auto wantO = Reference::Overlap(w, c, r, mask, triggers);
        // The same vector serves every query, so the call has to replace what the previous one
        // left in it.
        physics.OverlapSphere(c, r, overlaps, mask, qti);
        ASSERT_EQ(overlaps, wantO) << "OverlapSphere query " << q;
        Collider* buf[15];
        const int m = physics.OverlapSphere(c, r, buf, 15, mask, qti);
        // With 40 overlaps expected the count is 15 and the buffer holds the 15 oldest colliders,
        // not just any 15.
        ASSERT_EQ(m, std::min<int>(15, int(wantO.size())));
        for (int i = 0; i < m; ++i) ASSERT_EQ(buf[i], wantO[static_cast<size_t>(i)]) << "OverlapSphere " << q;
    }
}

}  // namespace

class GridVersusBruteForce : public ::testing::TestWithParam<std::tuple<uint32_t, float>> {};

// Changes are always followed directly by queries, with no frame in between, so the grid has to
// notice moved, toggled and new colliders by itself. Only the last comparison runs after a Step.
TEST_P(GridVersusBruteForce, EveryQueryMatchesAScanOfAllColliders) {
    const auto [seed, cellSize] = GetParam();
    Testing::Harness h;
    h.world.CreateScene("Random");
    PhysicsWorld::Current().SetCellSize(cellSize);
    RandomScene scene(h.world, seed);
    scene.Build(300);
    CompareQueries(h.world, scene, 150);
    for (int round = 0; round < 4; ++round) {
        scene.Stir();
        CompareQueries(h.world, scene, 60);
        // A failed ASSERT ends only CompareQueries, so without this check the later rounds would
        // go on and bury the first failure.
        if (HasFatalFailure()) return;
        // These shapes are first queried in the next round, after Stir has had a chance to move
        // them; those of the last round are queried after the Step.
        for (int i = 0; i < 20; ++i) scene.AddRandom();
    }
    // A frame in between changes nothing about the answers.
    h.world.Step();
    CompareQueries(h.world, scene, 60);
}

// Cell sizes run from 0.5, where one shape spreads over many cells, to 7, where many shapes share
// one. The answers must not depend on the size.
INSTANTIATE_TEST_SUITE_P(Seeds, GridVersusBruteForce,
                         ::testing::Values(std::make_tuple(1u, 2.0f), std::make_tuple(2u, 2.0f), std::make_tuple(3u, 0.5f),
                                           std::make_tuple(4u, 7.0f), std::make_tuple(5u, 1.0f)));

// With automatic syncing off, a moved collider stays where queries last knew it until a frame or
// an explicit sync brings it up to date.
TEST(GridVersusBruteForceSync, WithAutoSyncOffQueriesSeeTheLastSync) {
    Testing::Harness h;
    h.world.CreateScene("Sync");
    PhysicsWorld& physics = PhysicsWorld::Current();
    physics.autoSyncTransforms = false;
    SceneObject* o = h.world.CreateObject("S");
    o->AddComponent<SphereCollider>();
    Collider* buf[1];
    o->transform().localPosition = {10, 0, 0};
    EXPECT_EQ(physics.OverlapSphere({10, 0, 0}, 0.1f, buf, 1), 0);           // not synced yet
    h.world.Step();                                                          // the frame syncs
    EXPECT_EQ(physics.OverlapSphere({10, 0, 0}, 0.1f, buf, 1), 1);
    o->transform().localPosition = {20, 0, 0};
    Physics::SyncTransforms();
    EXPECT_EQ(physics.OverlapSphere({20, 0, 0}, 0.1f, buf, 1), 1);
}
