// PhysicsWorld: the world's colliders and the queries over them.
//
// Why our own. The game asks a few hundred shapes a handful of questions per
// frame: a camera ray against one layer, a sphere overlap into a fixed buffer.
// A general physics library is no faster at that size and answers with other
// rules (rays starting inside a shape, trigger hits, hit order), so this is a
// small exact layer of its own.
//
// How. Every active, enabled collider has a record here: its world shape and
// a snapshot of what that shape was computed from (the local pose of its
// object and each parent, its parameters, its layer). Transforms are plain
// fields that anyone may write at any time, so before each query
// (`autoSyncTransforms`, the default) every record is checked against its
// snapshot — a few comparisons, no maths — and only the changed ones are
// recomputed and moved in the grid. A query therefore always sees the
// positions of this instant. The check costs about 5 ns per collider (under
// 3 µs for 500), a moved collider about 100 ns; the search itself is well
// under a microsecond. With `autoSyncTransforms` off, records are refreshed
// once per frame (the SyncColliders step) and by SyncTransforms() only —
// for bursts of queries over a scene known to be still.
//
// The broad phase is a uniform grid over the ground plane (x, z): each cell
// lists the colliders whose bounds touch it, hashed into a fixed bucket
// table. A shape spanning many cells (the ground, the placement areas) is
// kept in a short list that every query tests. The narrow phase is
// Geometry.h, the same functions the brute-force reference uses, so the grid
// changes speed, never answers.
//
// Rules of every query:
//   - only colliders on a layer of `layerMask` (bit n = layer n) count;
//   - triggers count unless the query says `TriggerHits::Exclude` (or says
//     `TriggerHits::Default` and `includeTriggersByDefault` is false);
//   - a ray that starts inside (or on) a shape hits it at distance 0, its
//     point the ray's origin and its normal against the ray;
//   - hits come sorted by distance, ties by the collider's creation order
//     (`Object::InstanceId()`); overlaps come in creation order;
//   - results into a caller's buffer fill at most that buffer and never
//     allocate; the count returned is the number written.
//
// Ownership: records point at colliders without owning them; a collider
// leaves on OnDisabled (also before destruction). Main thread only.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace Engine {

class Camera;

// What a ray met.
struct RayHit {
    Vector3 point{0, 0, 0};   // world point of the hit (the origin for a ray starting inside)
    Vector3 normal{0, 0, 0};  // unit surface normal there (against the ray for a start inside)
    float distance = 0;       // world units from the ray's origin, >= 0
    Collider* collider = nullptr;

    [[nodiscard]] SceneObject* gameObject() const noexcept { return collider ? collider->gameObject() : nullptr; }
    [[nodiscard]] Transform* transform() const noexcept { return collider ? &collider->transform() : nullptr; }
};

// Whether a query meets trigger colliders.
enum class TriggerHits : uint8_t {
    Default = 0,  // as PhysicsWorld::includeTriggersByDefault says
    Exclude = 1,  // triggers are not found
    Include = 2,  // triggers are found
};

namespace PhysicsLayers {
inline constexpr int kAll = -1;                        // every layer
inline constexpr int kDefaultRaycast = ~(1 << 2);      // all but "Ignore Raycast"
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
}  // namespace PhysicsLayers

class PhysicsWorld final : public System {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The current world's physics (made on first use).
    [[nodiscard]] static PhysicsWorld& Current();

    // ---- settings ----------------------------------------------------------
    bool autoSyncTransforms = true;  // check every collider against its snapshot before each query
    bool includeTriggersByDefault = true;  // what TriggerHits::Default means
    // Grid cell edge in world units, > 0 (default 2); changing it rebuilds the grid.
    void SetCellSize(float worldUnits);
    [[nodiscard]] float CellSize() const noexcept { return _cellSize; }

    // ---- queries -------------------------------------------------------------
    // The nearest hit within maxDistance.
    bool Raycast(const Ray& ray, RayHit& hit, float maxDistance = PhysicsLayers::kInfinity,
                 int layerMask = PhysicsLayers::kDefaultRaycast, TriggerHits triggers = TriggerHits::Default);
    // Every hit, nearest first, into `out` (cleared first).
    void RaycastAll(const Ray& ray, std::vector<RayHit>& out, float maxDistance = PhysicsLayers::kInfinity,
                    int layerMask = PhysicsLayers::kDefaultRaycast, TriggerHits triggers = TriggerHits::Default);
    // The nearest `size` hits, nearest first; returns how many were written. Never allocates.
    int Raycast(const Ray& ray, RayHit* results, int size, float maxDistance = PhysicsLayers::kInfinity,
                int layerMask = PhysicsLayers::kDefaultRaycast, TriggerHits triggers = TriggerHits::Default);
    // Colliders touching the sphere, in creation order, at most `size` of them
    // (the first `size` in that order); returns how many were written. Never allocates.
    int OverlapSphere(const Vector3& center, float radius, Collider** results, int size,
                      int layerMask = PhysicsLayers::kAll, TriggerHits triggers = TriggerHits::Default);
    // Every collider touching the sphere, in creation order, into `out` (cleared first).
    void OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out,
                       int layerMask = PhysicsLayers::kAll, TriggerHits triggers = TriggerHits::Default);

    // The same answers by testing every collider (tests and benchmarks compare against these).
    void RaycastAllBruteForce(const Ray& ray, std::vector<RayHit>& out, float maxDistance, int layerMask,
                              TriggerHits triggers = TriggerHits::Default);
    void OverlapSphereBruteForce(const Vector3& center, float radius, std::vector<Collider*>& out, int layerMask,
                                 TriggerHits triggers = TriggerHits::Default);

    // ---- colliders ------------------------------------------------------------
    // Refreshes every record whose transform, parameters or layer changed.
    void SyncTransforms();
    // Registered (active and enabled) colliders on `layerMask`, in creation order,
    // appended to `out`; with `includeTriggers` false triggers are left out.
    // Navigation and tools read obstacles this way: `worldShape()` of each is
    // its exact box, sphere or capsule now.
    void GetColliders(std::vector<Collider*>& out, int layerMask = PhysicsLayers::kAll,
                      bool includeTriggers = true) const;
    [[nodiscard]] int ColliderCount() const noexcept { return static_cast<int>(_active.size()); }
    // Grid cells the rays have walked, all told (tests read how far a miss walks).
    [[nodiscard]] uint64_t CellsWalked() const noexcept { return _cellsWalked; }

    // ---- cameras (Camera registers itself) --------------------------------------
    // First enabled camera tagged "MainCamera", else the first enabled camera; nullptr when none.
    [[nodiscard]] Camera* MainCamera() const noexcept;
    [[nodiscard]] const std::vector<Camera*>& Cameras() const noexcept { return _cameras; }

    // ---- System ---------------------------------------------------------------
    void Run(FrameStep step) override;
    [[nodiscard]] std::vector<FrameStep> Steps() const override { return {FrameStep::SyncColliders}; }

private:
    friend class Collider;
    friend class Camera;

    static constexpr int kMaxDepth = 6;           // transform levels snapshotted; deeper chains always refresh
    static constexpr int kBucketCount = 4096;     // power of two
    static constexpr int kLargeCells = 48;        // shapes over this many cells go to the large list
    // Shapes beyond this many cells of the origin go to the large list too: a
    // far shape would stretch the grid, and every ray would walk the empty
    // cells between (1,024 world units at the default 2-unit cells).
    static constexpr int kGridWindowCells = 512;
    static constexpr float kGridMargin = 0.01f;   // world units added around bounds when placing in cells

    struct Level {
        const SceneObject* object;
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    // What a record's shape was computed from, as raw bits, packed for the
    // check every query makes: one per registered collider, dense, in _active order.
    using Bits4 = uint32_t __attribute__((vector_size(16)));
    struct Snapshot {
        Bits4 pose[3];              // localPosition, localRotation, localScale of the object (last 2 words 0)
        Bits4 params[2];            // center, isTrigger | size, or radius, or radius-height-direction; layer
        const SceneObject* object;   // the collider's object (level 0)
        const Collider* collider;
        const SceneObject* parent;   // its parent as of the snapshot
        int slot;
        int depth;                  // transform levels in the record (1 = a root)
        bool deep;                  // hierarchy deeper than kMaxDepth: refresh every time
    };
    struct Record {
        Collider* collider = nullptr;  // nullptr: free slot
        SceneObject* object = nullptr;
        uint64_t id = 0;               // the collider's InstanceId
        uint32_t stamp = 0;            // last query that visited it
        int layerBit = 0;              // 1 << layer as of the snapshot
        bool trigger = false;
        bool deep = false;             // hierarchy deeper than kMaxDepth: refresh every time
        bool inGrid = false;
        bool large = false;
        int depth = 0;
        int activeIndex = -1;          // position in _active
        Level levels[kMaxDepth];
        int cx0 = 0, cz0 = 0, cx1 = -1, cz1 = -1;  // cells covered (inclusive) while inGrid && !large
        WorldShape shape;
    };

    void Register(Collider* c);
    void Unregister(Collider* c);
    void AddCamera(Camera* c);
    void RemoveCamera(Camera* c);

    static void ReadBits(const SceneObject& o, const Collider& c, Bits4 pose[3], Bits4 params[2]) noexcept;
    [[nodiscard]] bool IsCurrent(const Snapshot& s) const noexcept;
    void Refresh(Record& r);
    void Place(int slot);
    void Unplace(int slot);
    void MaybeSync();
    [[nodiscard]] uint32_t NextStamp();
    [[nodiscard]] bool Accepts(const Record& r, int layerMask, bool hitTriggers) const noexcept {
        return (r.layerBit & layerMask) != 0 && (hitTriggers || !r.trigger);
    }
    [[nodiscard]] bool HitTriggers(TriggerHits q) const noexcept {
        return q == TriggerHits::Default ? includeTriggersByDefault : q == TriggerHits::Include;
    }
    [[nodiscard]] std::vector<uint32_t>& Bucket(int cx, int cz) noexcept;
    void CellOf(float x, float z, int& cx, int& cz) const noexcept;

    // Visits every collider record the ray may touch, in cells nearer first;
    // `visit(record)` returns the distance beyond which no more is needed.
    template <class Visit>
    void WalkRay(const Ray& ray, float maxDistance, Visit&& visit);
    template <class Visit>
    void WalkSphere(const Vector3& center, float radius, Visit&& visit);

    void CollectRayHits(const Ray& ray, float maxDistance, int layerMask, bool hitTriggers);
    void CollectOverlaps(const Vector3& center, float radius, int layerMask, bool hitTriggers);

    float _cellSize = 2.0f;
    uint64_t _cellsWalked = 0;
    std::vector<Record> _records;        // slots, stable while registered
    std::vector<int> _freeSlots;
    std::vector<int> _active;            // slots in use
    std::vector<Snapshot> _snapshots;    // parallel to _active
    std::vector<int> _large;             // slots of shapes too big for cells
    std::vector<std::vector<uint32_t>> _buckets;
    int _gridMinX = 0, _gridMinZ = 0, _gridMaxX = -1, _gridMaxZ = -1;  // cells ever used (a superset)
    uint32_t _stamp = 0;

    struct RayHitEntry {
        float distance;
        uint64_t id;
        RayHit hit;
    };
    // Scratch kept across queries so queries allocate nothing (reserved as colliders register).
    std::vector<RayHitEntry> _rayHits;
    std::vector<const Record*> _overlapHits;

    std::vector<Camera*> _cameras;
};

}  // namespace Engine
