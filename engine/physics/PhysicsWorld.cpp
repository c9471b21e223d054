/*
 * Keeps one record per registered collider and answers ray and sphere queries over them. A query
 * rejects unusable input, lets MaybeSync refresh records whose snapshot no longer matches, then
 * has WalkRay or WalkSphere pass candidate records to a lambda that filters by layer and trigger
 * and runs the exact shape test. Records live in slots, while _active and _snapshots run in
 * parallel, tied to a record by its activeIndex, so all three must change together. Place and
 * Unplace keep the buckets, the large list and the cells stored in the record in agreement. Grid
 * queries share the visit stamps and hit scratch, so one must not start inside another.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/Layers.h"
#include "engine/physics/Camera.h"

namespace Engine {

namespace {
// The current world's physics, looked up once per world (cleared when it dies).
World* g_cachedWorld = nullptr;
// Valid only together with g_cachedWorld: Current() trusts this pointer when the world's address
// matches, and the destructor clears both.
PhysicsWorld* g_cachedPhysics = nullptr;

// Compares representations, not values: a NaN equals itself, so it does not force a refresh each
// time, while 0 and -0 differ and cost one harmless refresh.
bool SameBits(const void* a, const void* b, size_t n) noexcept { return std::memcmp(a, b, n) == 0; }

bool Finite(const Vector3& v) noexcept { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The shared precondition of the ray queries. A zero direction is refused because it points
// nowhere, a maxDistance of 0 or infinity is accepted, and a NaN anywhere fails one of the tests.
bool RayUsable(const Ray& ray, float maxDistance) noexcept {
    return Finite(ray.origin) && Finite(ray.direction) && glm::dot(ray.direction, ray.direction) > 0 &&
           maxDistance >= 0;  // false for NaN too
}
}  // namespace

PhysicsWorld::PhysicsWorld() : _buckets(kBucketCount) {}

// Colliders may outlive this world, so each one still registered is detached: a later Unregister
// must not find a pointer to a dead world.
PhysicsWorld::~PhysicsWorld() {
    for (int slot : _active) {
        Record& r = _records[static_cast<size_t>(slot)];
        if (r.collider) {
            r.collider->_world = nullptr;
            r.collider->_slot = -1;
        }
    }
    // A new world could be allocated at the old address and match the cached pointer, so the cache
    // is emptied here.
    if (g_cachedPhysics == this) {
        g_cachedPhysics = nullptr;
        g_cachedWorld = nullptr;
    }
}

PhysicsWorld& PhysicsWorld::Current() {
    World& w = World::Current();
    if (g_cachedWorld == &w && g_cachedPhysics) return *g_cachedPhysics;
    PhysicsWorld& p = w.GetSystem<PhysicsWorld>();
    g_cachedWorld = &w;
    g_cachedPhysics = &p;
    return p;
}

// Unplace works from the cells stored in each record and Place computes new ones, so every shape
// must leave the buckets before any is placed at the new size. The negated test also turns away
// NaN.
void PhysicsWorld::SetCellSize(float worldUnits) {
    if (!(worldUnits > 0) || worldUnits == _cellSize) return;
    for (int slot : _active) Unplace(slot);
    _cellSize = worldUnits;
    // An extent whose maximum is below its minimum means no cell is used yet; the first Place then
    // sets it instead of widening extents measured in old cells.
    _gridMinX = _gridMinZ = 0;
    _gridMaxX = _gridMaxZ = -1;
    for (int slot : _active) Place(slot);
}

// ---- registration -------------------------------------------------------------

void PhysicsWorld::Register(Collider* c) {
    // Registering twice would give one collider two records, so a repeated call does nothing.
    if (c->_world == this) return;
    int slot;
    if (!_freeSlots.empty()) {
        slot = _freeSlots.back();
        _freeSlots.pop_back();
    } else {
        slot = static_cast<int>(_records.size());
        _records.emplace_back();
    }
    Record& r = _records[static_cast<size_t>(slot)];
    // A reused slot starts from nothing: stamp 0 never equals a live query stamp, and inGrid false
    // makes Refresh place the shape.
    r = Record{};
    r.collider = c;
    r.object = c->gameObject();
    r.id = c->InstanceId();
    r.activeIndex = static_cast<int>(_active.size());
    _active.push_back(slot);
    _snapshots.emplace_back();
    c->_world = this;
    c->_slot = slot;
    // Scratch for the worst case, so queries never grow it.
    _rayHits.reserve(_active.size());
    _overlapHits.reserve(_active.size());
    // Must come last: Refresh finds the snapshot through r.activeIndex and the slot through the
    // collider's _slot, both set just above.
    Refresh(r);
}

// Removes by moving the last active entry into the gap, so the cost does not grow with the length
// of _active. That changes the order of _active, which is why results are sorted by id rather than
// taken in list order.
void PhysicsWorld::Unregister(Collider* c) {
    if (c->_world != this || c->_slot < 0) return;
    const int slot = c->_slot;
    // Has to run before the record is reset, since it reads the covered cells from it.
    Unplace(slot);
    Record& r = _records[static_cast<size_t>(slot)];
    const int ai = r.activeIndex;
    const int lastSlot = _active.back();
    _active[static_cast<size_t>(ai)] = lastSlot;
    _snapshots[static_cast<size_t>(ai)] = _snapshots.back();
    // With active slots 4, 7, 9 and slot 4 leaving, 9 moves to index 0 and its record must say so,
    // or its next Refresh would write the wrong snapshot. When the leaving slot is itself last,
    // these writes change nothing and the record is reset below.
    _records[static_cast<size_t>(lastSlot)].activeIndex = ai;
    _active.pop_back();
    _snapshots.pop_back();
    r = Record{};
    _freeSlots.push_back(slot);
    c->_world = nullptr;
    c->_slot = -1;
}

// Adding the same camera again keeps its first position, and MainCamera depends on that order.
void PhysicsWorld::AddCamera(Camera* c) {
    if (std::find(_cameras.begin(), _cameras.end(), c) == _cameras.end()) _cameras.push_back(c);
}

void PhysicsWorld::RemoveCamera(Camera* c) { std::erase(_cameras, c); }

// The tag is read at each call, so retagging a camera takes effect at once. Among several tagged
// cameras the one added earliest wins.
Camera* PhysicsWorld::MainCamera() const noexcept {
    for (Camera* c : _cameras)
        if (c->gameObject()->CompareTag("MainCamera")) return c;
    return _cameras.empty() ? nullptr : _cameras.front();
}

// ---- snapshots ------------------------------------------------------------------

[[gnu::always_inline]] inline void PhysicsWorld::ReadBits(const SceneObject& o, const Collider& c, Bits4 pose[3],
                                                         Bits4 params[2]) noexcept {
    // Floats are carried as integers so that IsCurrent can combine every difference with XOR and
    // OR, without float comparison rules.
    const auto b = [](float f) noexcept { return std::bit_cast<uint32_t>(f); };
    const Transform& t = o.transform();
    pose[0] = Bits4{b(t.localPosition.x), b(t.localPosition.y), b(t.localPosition.z), b(t.localRotation.x)};
    pose[1] = Bits4{b(t.localRotation.y), b(t.localRotation.z), b(t.localRotation.w), b(t.localScale.x)};
    pose[2] = Bits4{b(t.localScale.y), b(t.localScale.z), 0, 0};
    params[0] = Bits4{b(c.center.x), b(c.center.y), b(c.center.z), c.isTrigger ? 1u : 0u};
    const auto layer = static_cast<uint32_t>(o.layer);
    // The layer stays in the last word for every shape type. Words a shape does not use are 0 on
    // both sides of the comparison, so they never report a change.
    params[1] = Bits4{0, 0, 0, layer};
    switch (c._type) {
        case ShapeType::Box: {
            const Vector3& size = static_cast<const BoxCollider&>(c).size;
            params[1] = Bits4{b(size.x), b(size.y), b(size.z), layer};
            break;
        }
        case ShapeType::Sphere: params[1] = Bits4{b(static_cast<const SphereCollider&>(c).radius), 0, 0, layer}; break;
        case ShapeType::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            params[1] = Bits4{b(cap.radius), b(cap.height), static_cast<uint32_t>(cap.direction), layer};
            break;
        }
    }
}

// Tells whether the record still matches the live objects. The object itself is checked from the
// dense snapshot; its parents, if any, from the levels in the record. Deep hierarchies always
// answer false because their upper levels are not stored.
[[gnu::always_inline]] inline bool PhysicsWorld::IsCurrent(const Snapshot& s) const noexcept {
    const SceneObject* o = s.object;
    Bits4 pose[3], params[2];
    ReadBits(*o, *s.collider, pose, params);
    // XOR leaves 0 where the bits agree and OR gathers all five vectors, so a single test covers
    // pose, parameters and layer without a branch per field.
    const Bits4 diff = (pose[0] ^ s.pose[0]) | (pose[1] ^ s.pose[1]) | (pose[2] ^ s.pose[2]) | (params[0] ^ s.params[0]) |
                       (params[1] ^ s.params[1]);
    if ((diff[0] | diff[1] | diff[2] | diff[3]) != 0 || o->parentObject() != s.parent || s.deep) return false;
    if (s.depth > 1) {
        // Parents: rare, so read from the record.
        const Record& r = _records[static_cast<size_t>(s.slot)];
        // Starts at 1 because level 0 was compared above. Each parent link is confirmed before the
        // next level is read, so a stored object is touched only while it is still the current
        // parent.
        for (int i = 1; i < r.depth; ++i) {
            const Level& lv = r.levels[i];
            const Transform& t = lv.object->transform();
            if (!SameBits(&t.localPosition, &lv.position, sizeof(Vector3)) ||
                !SameBits(&t.localRotation, &lv.rotation, sizeof(Quaternion)) ||
                !SameBits(&t.localScale, &lv.scale, sizeof(Vector3)))
                return false;
            // The last stored level must still be a root. With depth 3, level 1 expects level 2 as
            // its parent and level 2 expects none, so hanging the root under a new object counts
            // as a change.
            const SceneObject* expectedParent = i + 1 < r.depth ? r.levels[i + 1].object : nullptr;
            if (lv.object->parentObject() != expectedParent) return false;
        }
    }
    return true;
}

// Recomputes the world shape and rewrites levels and snapshot together. Any new input to the shape
// must be captured here and compared in IsCurrent, or changes to it would go unnoticed.
void PhysicsWorld::Refresh(Record& r) {
    const SceneObject* o = r.object;
    r.depth = 0;
    while (o && r.depth < kMaxDepth) {
        const Transform& t = o->transform();
        r.levels[r.depth++] = Level{o, t.localPosition, t.localRotation, t.localScale};
        o = o->parentObject();
    }
    // An object left over after kMaxDepth levels means the chain was cut short: six levels fit
    // exactly, a seventh sets deep.
    r.deep = o != nullptr;
    r.trigger = r.collider->isTrigger;
    r.layerBit = Layers::MaskOf(r.object->layer);
    r.shape = r.collider->worldShape();

    const int slot = r.collider->_slot;
    Snapshot& snap = _snapshots[static_cast<size_t>(r.activeIndex)];
    snap.object = r.object;
    snap.collider = r.collider;
    snap.parent = r.object->parentObject();
    ReadBits(*r.object, *r.collider, snap.pose, snap.params);
    snap.slot = slot;
    snap.depth = r.depth;
    snap.deep = r.deep;
    // Move in the grid only when the covered cells change.
    const Bounds& b = r.shape.bounds;
    int cx0, cz0, cx1, cz1;
    CellOf(b.min.x - kGridMargin, b.min.z - kGridMargin, cx0, cz0);
    CellOf(b.max.x + kGridMargin, b.max.z + kGridMargin, cx1, cz1);
    // Must use the same margin and rounding as Place, or an unmoved shape would seem to change
    // cells. Large shapes are always placed again, since they may have shrunk enough for the
    // buckets.
    const bool sameCells = r.inGrid && !r.large && cx0 == r.cx0 && cz0 == r.cz0 && cx1 == r.cx1 && cz1 == r.cz1;
    if (!sameCells) {
        Unplace(slot);
        Place(slot);
    }
}

// Refresh rewrites snapshots in place and never resizes the array, so the count and the index hold
// for the whole loop.
void PhysicsWorld::SyncTransforms() {
    const size_t n = _snapshots.size();
    constexpr size_t kAhead = 12;
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            // The objects and colliders lie scattered on the heap: ask for them early.
            const Snapshot& next = _snapshots[i + kAhead];
            // Only hints to the processor: they change no result. Taking the address of a field
            // does not read the object itself.
            __builtin_prefetch(&next.object->layer);
            __builtin_prefetch(reinterpret_cast<const char*>(&next.object->layer) + 64);
            __builtin_prefetch(&next.collider->center);
        }
        if (!IsCurrent(_snapshots[i])) Refresh(_records[static_cast<size_t>(_snapshots[i].slot)]);
    }
}

void PhysicsWorld::MaybeSync() {
    if (autoSyncTransforms) SyncTransforms();
}

// With autoSyncTransforms on, each query syncs for itself, so the frame step has nothing to do.
void PhysicsWorld::Run(FrameStep step) {
    if (step == FrameStep::SyncColliders && !autoSyncTransforms) SyncTransforms();
}

// ---- grid -----------------------------------------------------------------------------

inline void PhysicsWorld::CellOf(float x, float z, int& cx, int& cz) const noexcept {
    // Clamped so that absurd coordinates cannot overflow; such shapes end up in the large list.
    constexpr float kLimit = 1 << 28;
    // Floor rather than truncation: at cell size 2, x = -0.5 gives -0.25 and cell -1. Truncation
    // would give 0 and make cell 0 twice as wide as the others.
    const float fx = std::clamp(std::floor(x / _cellSize), -kLimit, kLimit);
    const float fz = std::clamp(std::floor(z / _cellSize), -kLimit, kLimit);
    // NaN passes through clamp, because its comparisons are false, and converting it to int is
    // undefined, so it becomes cell 0.
    cx = std::isnan(fx) ? 0 : static_cast<int>(fx);
    cz = std::isnan(fz) ? 0 : static_cast<int>(fz);
}

inline std::vector<uint32_t>& PhysicsWorld::Bucket(int cx, int cz) noexcept {
    // Unsigned arithmetic wraps by definition, so negative cells hash without overflow. Different
    // cells may share a bucket, so a bucket yields candidates, not answers.
    const uint32_t h = (static_cast<uint32_t>(cx) * 73856093u) ^ (static_cast<uint32_t>(cz) * 19349663u);
    return _buckets[h & (kBucketCount - 1)];
}

void PhysicsWorld::Place(int slot) {
    Record& r = _records[static_cast<size_t>(slot)];
    const Bounds& b = r.shape.bounds;
    // The margin puts a shape that ends on a cell edge into the neighbour too. At cell size 2,
    // bounds from 0 to 2 become -0.01 to 2.01 and cover cells -1 to 1.
    CellOf(b.min.x - kGridMargin, b.min.z - kGridMargin, r.cx0, r.cz0);
    CellOf(b.max.x + kGridMargin, b.max.z + kGridMargin, r.cx1, r.cz1);
    // Counted in 64 bits because the product can exceed an int. A ground 100 units wide and deep,
    // centred on the origin, covers cells -26 to 25 on both axes: 52 * 52 = 2704, far above
    // kLargeCells.
    const int64_t cells = (int64_t(r.cx1) - r.cx0 + 1) * (int64_t(r.cz1) - r.cz0 + 1);
    const bool finite = Finite(b.min) && Finite(b.max);
    r.inGrid = true;
    const bool inWindow = r.cx0 >= -kGridWindowCells && r.cx1 <= kGridWindowCells && r.cz0 >= -kGridWindowCells &&
                          r.cz1 <= kGridWindowCells;
    if (!finite || cells > kLargeCells || cells <= 0 || !inWindow) {
        r.large = true;
        _large.push_back(slot);
        return;
    }
    r.large = false;
    for (int x = r.cx0; x <= r.cx1; ++x)
        for (int z = r.cz0; z <= r.cz1; ++z) Bucket(x, z).push_back(static_cast<uint32_t>(slot));
    // The extent grows and is not narrowed when shapes leave, so it may include empty cells but
    // always contains every bucketed shape.
    if (_gridMaxX < _gridMinX) {
        _gridMinX = r.cx0;
        _gridMaxX = r.cx1;
        _gridMinZ = r.cz0;
        _gridMaxZ = r.cz1;
    } else {
        _gridMinX = std::min(_gridMinX, r.cx0);
        _gridMaxX = std::max(_gridMaxX, r.cx1);
        _gridMinZ = std::min(_gridMinZ, r.cz0);
        _gridMaxZ = std::max(_gridMaxZ, r.cz1);
    }
}

// Uses the cells stored by Place, not the current bounds, which may have moved already;
// recomputing them would leave stale entries behind. Calling it for a shape not in the grid does
// nothing.
void PhysicsWorld::Unplace(int slot) {
    Record& r = _records[static_cast<size_t>(slot)];
    if (!r.inGrid) return;
    r.inGrid = false;
    if (r.large) {
        auto it = std::find(_large.begin(), _large.end(), slot);
        if (it != _large.end()) {
            *it = _large.back();
            _large.pop_back();
        }
        r.large = false;
        return;
    }
    const auto s = static_cast<uint32_t>(slot);
    for (int x = r.cx0; x <= r.cx1; ++x)
        for (int z = r.cz0; z <= r.cz1; ++z) {
            auto& bucket = Bucket(x, z);
            // Hash collisions may put the same slot in a bucket more than once: remove one entry per cell.
            auto it = std::find(bucket.begin(), bucket.end(), s);
            if (it != bucket.end()) {
                *it = bucket.back();
                bucket.pop_back();
            }
        }
}

inline uint32_t PhysicsWorld::NextStamp() {
    // Stamp 0 is reserved for records not yet visited. When the counter wraps, all old stamps are
    // wiped so that none can match a new query by chance.
    if (++_stamp == 0) {
        for (auto& r : _records) r.stamp = 0;
        _stamp = 1;
    }
    return _stamp;
}

// Visits each candidate once, in no useful order; the caller still has to test the exact shape.
template <class Visit>
void PhysicsWorld::WalkSphere(const Vector3& center, float radius, Visit&& visit) {
    int cx0, cz0, cx1, cz1;
    CellOf(center.x - radius, center.z - radius, cx0, cz0);
    CellOf(center.x + radius, center.z + radius, cx1, cz1);
    const int64_t cells = (int64_t(cx1) - cx0 + 1) * (int64_t(cz1) - cz0 + 1);
    // At cell size 2 and centred on the origin, radius 10 covers cells -5 to 5 on both axes, 121
    // in all, so fewer than 105 colliders are scanned directly. An infinite radius also ends up
    // here, its cells being clamped by CellOf.
    if (cells > static_cast<int64_t>(_active.size()) + 16) {
        // A sphere bigger than the crowd: a scan is cheaper than the cells.
        for (int slot : _active) visit(_records[static_cast<size_t>(slot)]);
        return;
    }
    for (int slot : _large) visit(_records[static_cast<size_t>(slot)]);
    // Clipping to the used extent skips empty cells. With nothing bucketed the extent is 0 to -1,
    // so the loops below do not run.
    cx0 = std::max(cx0, _gridMinX);
    cz0 = std::max(cz0, _gridMinZ);
    cx1 = std::min(cx1, _gridMaxX);
    cz1 = std::min(cz1, _gridMaxZ);
    const uint32_t stamp = NextStamp();
    for (int x = cx0; x <= cx1; ++x)
        for (int z = cz0; z <= cz1; ++z)
            for (uint32_t slot : Bucket(x, z)) {
                Record& r = _records[slot];
                // A shape lies in several cells and can appear twice in one bucket; the stamp lets
                // only the first meeting through.
                if (r.stamp == stamp) continue;
                r.stamp = stamp;
                visit(r);
            }
}

// Amanatides–Woo walk over the cells the ray crosses on the ground plane.
// `cutoff` (updated by `visit`) ends the walk once the next cell starts beyond
// it. Shapes sit in every cell within kGridMargin of their bounds, so a shape
// hit at distance d is in the cell the ray crosses just before d: stopping
// when a cell starts past the cutoff cannot miss a nearer (or equal) hit.
template <class Visit>
void PhysicsWorld::WalkRay(const Ray& ray, float maxDistance, Visit&& visit) {
    float cutoff = maxDistance;
    // Large shapes are in no bucket, so they need no stamp. Testing them first can shorten the
    // cutoff, and with it the walk, before any cell is visited.
    for (int slot : _large) visit(_records[static_cast<size_t>(slot)], cutoff);
    if (_gridMaxX < _gridMinX) return;
    const float cs = _cellSize;
    const Vector3& o = ray.origin;
    const Vector3& d = ray.direction;
    float t0 = 0, t1 = maxDistance;
    // The rectangle of used cells in world units. The maximum cell is inclusive, hence the + 1:
    // cells 0 to 4 at size 2 span 0 to 10.
    const float lo[2] = {_gridMinX * cs, _gridMinZ * cs};
    const float hi[2] = {(_gridMaxX + 1) * cs, (_gridMaxZ + 1) * cs};
    const float oo[2] = {o.x, o.z};
    const float dd[2] = {d.x, d.z};
    for (int a = 0; a < 2; ++a) {
        // A ray nearly parallel to this axis would divide by almost nothing. It either stays
        // between the two edges throughout or misses the grid.
        if (std::fabs(dd[a]) < 1e-12f) {
            if (oo[a] < lo[a] || oo[a] > hi[a]) return;
            continue;
        }
        // Distances at which the ray crosses the two edges. From x = -4 with direction 1 and edges
        // 0 and 10 they are 4 and 14, so the walk starts at 4. A negative direction gives them in
        // reverse, hence the swap.
        float ta = (lo[a] - oo[a]) / dd[a], tb = (hi[a] - oo[a]) / dd[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    if (t0 > t1) return;

    const Vector3 p = ray.GetPoint(t0);
    int ix, iz;
    CellOf(p.x, p.z, ix, iz);
    // Rounding can put a start point on the border just outside the extent, and the walk would
    // then begin in an unused cell.
    ix = std::clamp(ix, _gridMinX, _gridMaxX);
    iz = std::clamp(iz, _gridMinZ, _gridMaxZ);
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const int stepX = d.x > 1e-12f ? 1 : (d.x < -1e-12f ? -1 : 0);
    const int stepZ = d.z > 1e-12f ? 1 : (d.z < -1e-12f ? -1 : 0);
    const float tDeltaX = stepX ? cs / std::fabs(d.x) : kInf;
    const float tDeltaZ = stepZ ? cs / std::fabs(d.z) : kInf;
    // Distance to the first cell edge ahead: the upper edge when moving up, the lower when moving
    // down. At cell size 2 from x = 1 in cell 0, direction 1 gives (2 - 1) / 1 = 1, then 3, 5 and
    // so on; direction -0.5 gives (0 - 1) / -0.5 = 2, then 6.
    float tMaxX = stepX ? ((ix + (stepX > 0 ? 1 : 0)) * cs - o.x) / d.x : kInf;
    float tMaxZ = stepZ ? ((iz + (stepZ > 0 ? 1 : 0)) * cs - o.z) / d.z : kInf;

    const uint32_t stamp = NextStamp();
    float tCur = t0;
    // A ceiling on steps, above what a crossing needs: a grid of 10 by 10 cells allows (9 + 9 + 4)
    // * 2 = 44, while a straight line enters at most 19.
    const int64_t guard = (int64_t(_gridMaxX) - _gridMinX + int64_t(_gridMaxZ) - _gridMinZ + 4) * 2;
    for (int64_t n = 0; n < guard; ++n) {
        // The small allowance absorbs rounding and keeps a cell that starts right at the cutoff,
        // where an equally distant hit with a lower id may wait.
        if (tCur > cutoff + 1e-4f) break;
        ++_cellsWalked;
        for (uint32_t slot : Bucket(ix, iz)) {
            Record& r = _records[slot];
            if (r.stamp == stamp) continue;
            r.stamp = stamp;
            visit(r, cutoff);
        }
        // A vertical ray stays in one column of the grid, so its first cell is also its last.
        if (stepX == 0 && stepZ == 0) break;
        // Crosses whichever edge comes first. On an exact corner z goes first and x follows at the
        // same distance. An axis without movement has an infinite distance and is not chosen while
        // the other moves.
        if (tMaxX < tMaxZ) {
            if (tMaxX > t1) break;
            tCur = tMaxX;
            ix += stepX;
            tMaxX += tDeltaX;
            if (ix < _gridMinX || ix > _gridMaxX) break;
        } else {
            if (tMaxZ > t1) break;
            tCur = tMaxZ;
            iz += stepZ;
            tMaxZ += tDeltaZ;
            if (iz < _gridMinZ || iz > _gridMaxZ) break;
        }
    }
}

// ---- queries --------------------------------------------------------------------------

namespace {
// A strict order by distance, then id: with two hits at 5.0 and ids 7 and 3, id 3 comes first. The
// result therefore does not depend on the order in which cells are visited.
bool HitBefore(float da, uint64_t ia, float db, uint64_t ib) noexcept { return da < db || (da == db && ia < ib); }
}  // namespace

// Keeps the best hit so far and shortens the cutoff with each improvement, so the walk can stop
// early. On a miss `hit` is left as it was.
bool PhysicsWorld::Raycast(const Ray& ray, RayHit& hit, float maxDistance, int layerMask, TriggerHits triggers) {
    if (!RayUsable(ray, maxDistance)) return false;
    MaybeSync();
    const bool hitTriggers = HitTriggers(triggers);
    // Infinity and the highest id lose to any hit at a finite distance, so the first one found
    // needs no special case.
    float bestD = std::numeric_limits<float>::infinity();
    uint64_t bestId = UINT64_MAX;
    const Record* best = nullptr;
    Vector3 bestP(0), bestN(0);
    WalkRay(ray, maxDistance, [&](const Record& r, float& cutoff) {
        if (!Accepts(r, layerMask, hitTriggers)) return;
        float dist;
        Vector3 p, n;
        if (!RayShape(ray, std::min(maxDistance, bestD), r.shape, dist, p, n)) return;
        if (!HitBefore(dist, r.id, bestD, bestId)) return;
        bestD = dist;
        bestId = r.id;
        best = &r;
        bestP = p;
        bestN = n;
        cutoff = dist;
    });
    if (!best) return false;
    hit = RayHit{bestP, bestN, bestD, best->collider};
    return true;
}

// Leaves the cutoff alone, so the walk covers the full maxDistance. Each collider is visited at
// most once, so the capacity reserved in Register is enough.
void PhysicsWorld::CollectRayHits(const Ray& ray, float maxDistance, int layerMask, bool hitTriggers) {
    _rayHits.clear();
    WalkRay(ray, maxDistance, [&](const Record& r, float&) {
        if (!Accepts(r, layerMask, hitTriggers)) return;
        float dist;
        Vector3 p, n;
        if (RayShape(ray, maxDistance, r.shape, dist, p, n))
            _rayHits.push_back(RayHitEntry{dist, r.id, RayHit{p, n, dist, r.collider}});
    });
}

static bool EntryBefore(const auto& a, const auto& b) noexcept { return HitBefore(a.distance, a.id, b.distance, b.id); }

void PhysicsWorld::RaycastAll(const Ray& ray, std::vector<RayHit>& out, float maxDistance, int layerMask,
                              TriggerHits triggers) {
    out.clear();
    if (!RayUsable(ray, maxDistance)) return;
    MaybeSync();
    // Hits arrive with large shapes first and then cell by cell, which is not distance order, so
    // they are sorted afterwards.
    CollectRayHits(ray, maxDistance, layerMask, HitTriggers(triggers));
    std::sort(_rayHits.begin(), _rayHits.end(), [](const RayHitEntry& a, const RayHitEntry& b) { return EntryBefore(a, b); });
    for (const auto& e : _rayHits) out.push_back(e.hit);
}

int PhysicsWorld::Raycast(const Ray& ray, RayHit* results, int size, float maxDistance, int layerMask,
                          TriggerHits triggers) {
    if (!results || size <= 0 || !RayUsable(ray, maxDistance)) return 0;
    MaybeSync();
    CollectRayHits(ray, maxDistance, layerMask, HitTriggers(triggers));
    const int n = std::min(size, static_cast<int>(_rayHits.size()));
    // Every hit is collected before cutting to the buffer size, since a nearer one may come late.
    // With 10 hits and size 4, the 4 nearest are put in order and the other 6 are dropped.
    std::partial_sort(_rayHits.begin(), _rayHits.begin() + n, _rayHits.end(),
                      [](const RayHitEntry& a, const RayHitEntry& b) { return EntryBefore(a, b); });
    for (int i = 0; i < n; ++i) results[i] = _rayHits[static_cast<size_t>(i)].hit;
    return n;
}

void PhysicsWorld::CollectOverlaps(const Vector3& center, float radius, int layerMask, bool hitTriggers) {
    _overlapHits.clear();
    // The box around the sphere rejects most neighbours cheaply; the exact test below decides,
    // because the corners of the box lie outside the sphere.
    const Bounds q = Bounds::FromCenterExtents(center, Vector3(radius));
    WalkSphere(center, radius, [&](const Record& r) {
        if (!Accepts(r, layerMask, hitTriggers) || !q.Intersects(r.shape.bounds)) return;
        if (SphereShape(center, radius, r.shape)) _overlapHits.push_back(&r);
    });
}

int PhysicsWorld::OverlapSphere(const Vector3& center, float radius, Collider** results, int size, int layerMask,
                                TriggerHits triggers) {
    // The negated comparison refuses NaN as well as negative radii. A radius of 0 is allowed and
    // asks which shapes touch a point.
    if (!results || size <= 0 || !Finite(center) || !(radius >= 0)) return 0;
    MaybeSync();
    CollectOverlaps(center, radius, layerMask, HitTriggers(triggers));
    const int n = std::min(size, static_cast<int>(_overlapHits.size()));
    std::partial_sort(_overlapHits.begin(), _overlapHits.begin() + n, _overlapHits.end(),
                      [](const Record* a, const Record* b) { return a->id < b->id; });
    for (int i = 0; i < n; ++i) results[i] = _overlapHits[static_cast<size_t>(i)]->collider;
    return n;
}

void PhysicsWorld::OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out, int layerMask,
                                 TriggerHits triggers) {
    out.clear();
    if (!Finite(center) || !(radius >= 0)) return;
    MaybeSync();
    CollectOverlaps(center, radius, layerMask, HitTriggers(triggers));
    std::sort(_overlapHits.begin(), _overlapHits.end(), [](const Record* a, const Record* b) { return a->id < b->id; });
    for (const Record* r : _overlapHits) out.push_back(r->collider);
}

// Applies the same filter, shape test and order as RaycastAll but visits every active record, so a
// difference between the two points to the grid. It uses its own list and leaves the stamps and
// shared scratch alone.
void PhysicsWorld::RaycastAllBruteForce(const Ray& ray, std::vector<RayHit>& out, float maxDistance, int layerMask,
                                        TriggerHits triggers) {
    out.clear();
    if (!RayUsable(ray, maxDistance)) return;
    MaybeSync();
    const bool hitTriggers = HitTriggers(triggers);
    std::vector<RayHitEntry> hits;
    for (int slot : _active) {
        const Record& r = _records[static_cast<size_t>(slot)];
        if (!Accepts(r, layerMask, hitTriggers)) continue;
        float dist;
        Vector3 p, n;
        if (RayShape(ray, maxDistance, r.shape, dist, p, n)) hits.push_back({dist, r.id, RayHit{p, n, dist, r.collider}});
    }
    std::sort(hits.begin(), hits.end(), [](const RayHitEntry& a, const RayHitEntry& b) { return EntryBefore(a, b); });
    for (const auto& e : hits) out.push_back(e.hit);
}

void PhysicsWorld::OverlapSphereBruteForce(const Vector3& center, float radius, std::vector<Collider*>& out,
                                           int layerMask, TriggerHits triggers) {
    out.clear();
    if (!Finite(center) || !(radius >= 0)) return;
    MaybeSync();
    const bool hitTriggers = HitTriggers(triggers);
    std::vector<const Record*> hits;
    for (int slot : _active) {
        const Record& r = _records[static_cast<size_t>(slot)];
        // No box test here, unlike CollectOverlaps, so a mistake in a shape's bounds would show up
        // as a difference.
        if (Accepts(r, layerMask, hitTriggers) && SphereShape(center, radius, r.shape)) hits.push_back(&r);
    }
    std::sort(hits.begin(), hits.end(), [](const Record* a, const Record* b) { return a->id < b->id; });
    for (const Record* r : hits) out.push_back(r->collider);
}

// Reads layer and isTrigger from the live collider rather than the record, so it needs no sync and
// can stay const.
void PhysicsWorld::GetColliders(std::vector<Collider*>& out, int layerMask, bool includeTriggers) const {
    const size_t first = out.size();
    for (int slot : _active) {
        Collider* c = _records[static_cast<size_t>(slot)].collider;
        if ((Layers::MaskOf(c->layer()) & layerMask) && (includeTriggers || !c->isTrigger)) out.push_back(c);
    }
    // Sorts only the part added by this call; entries the caller already had keep their places.
    std::sort(out.begin() + static_cast<long>(first), out.end(),
              [](const Collider* a, const Collider* b) { return a->InstanceId() < b->InstanceId(); });
}

}  // namespace Engine
