/*
 * Finds the live placeable of a list that is nearest to a point, without measuring every entry.
 * FindClosest gets the list's grid from GridFor, which has Gather sort the entries into cells over
 * x and z when the list's stamp has changed or NewFrame has run. Search then looks through rings
 * of cells around the point until no unseen cell can hold anything nearer. Distances use the
 * positions stored when the grid was built, so NewFrame has to be called for movement to count.
 */
#include "game/managers/battle/TargetFinder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvalis::Scripts::Managers {

namespace {

// Ten candidates, for instance, ask for five cells.
constexpr float kCandidatesPerCell = 2.0f;
constexpr int kMaxCellsPerSide = 256;

// The cell of a coordinate; clamped, so seekers off the grid start at its edge.
int CellOf(float v, float min, float cell, int count) {
    // With min 0, cell 2 and count 4, the value 5 falls in cell 2, -1 in cell 0, and 9 in cell 3.
    // The largest candidate coordinate divides to about count itself, so it too relies on the
    // upper clamp.
    const float c = std::floor((v - min) / cell);
    if (!(c > 0)) return 0;  // also NaN
    // The limit is compared as a float before the cast, since converting a float too large for int
    // is undefined.
    return c >= static_cast<float>(count - 1) ? count - 1 : static_cast<int>(c);
}

}  // namespace

// Only the flag is cleared; the grids stay, so their storage is reused by the next rebuild.
void TargetFinder::NewFrame() noexcept {
    for (Grid& g : _grids) g.current = false;
}

// The stamp must change whenever the list does, as PlaceableRegistry::Stamp provides: the grid
// stores list indices, which a stale stamp would leave pointing at other entries.
TargetFinder::ThinkingPlaceable* TargetFinder::FindClosest(const Engine::Vector3& p, const PlaceableList& list,
                                                           std::uint64_t stamp) {
    return Search(GridFor(list, stamp), p);
}

TargetFinder::Grid& TargetFinder::GridFor(const PlaceableList& list, std::uint64_t stamp) {
    Grid* grid = nullptr;
    for (Grid& g : _grids)
        if (g.list == &list) grid = &g;
    if (!grid) {
        grid = &_grids.emplace_back();
        grid->list = &list;
    }
    if (!grid->current || grid->stamp != stamp) {
        grid->stamp = stamp;
        grid->current = true;
        grid->candidates.clear();
        for (size_t i = 0; i < list.size(); ++i) {
            const ThinkingPlaceable* c = list[i].Get();
            if (!c) continue;
            const Engine::Vector3 at = c->transform().position();
            // One infinite or NaN position would spoil the extent of the whole grid. The stored
            // index is the place in the list, gaps included: live, destroyed, live gives 0 and 2.
            if (std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z))
                grid->candidates.push_back({at, static_cast<std::uint32_t>(i)});
        }
        Gather(*grid);
    }
    return *grid;
}

void TargetFinder::Gather(Grid& g) {
    std::vector<Candidate>& unsorted = _scratch;
    // Swapping lets both buffers keep their capacity. What g.candidates now holds is leftover, and
    // the sort below overwrites every slot that remains after the resize.
    unsorted.swap(g.candidates);
    float minX = std::numeric_limits<float>::max(), maxX = std::numeric_limits<float>::lowest();
    float minZ = minX, maxZ = maxX;
    for (const Candidate& c : unsorted) {
        minX = std::min(minX, c.position.x), maxX = std::max(maxX, c.position.x);
        minZ = std::min(minZ, c.position.z), maxZ = std::max(maxZ, c.position.z);
    }
    if (unsorted.empty()) minX = maxX = minZ = maxZ = 0;
    // A single candidate, or several in a line along one axis, would give a zero extent and a
    // division by zero below.
    const float width = std::max(maxX - minX, 1e-3f), depth = std::max(maxZ - minZ, 1e-3f);
    const float cells = std::max(1.0f, static_cast<float>(unsorted.size()) / kCandidatesPerCell);
    // Columns follow the shape of the field. 16 candidates over 40 by 10 ask for 8 cells: the root
    // of 32 rounds up to 6 columns, and 8 / 6 to 2 rows, so cells measure about 6.67 by 5.
    g.columns = std::clamp(static_cast<int>(std::ceil(std::sqrt(cells * width / depth))), 1, kMaxCellsPerSide);
    g.rows = std::clamp(static_cast<int>(std::ceil(cells / static_cast<float>(g.columns))), 1, kMaxCellsPerSide);
    g.minX = minX;
    g.minZ = minZ;
    g.cellX = width / static_cast<float>(g.columns);
    g.cellZ = depth / static_cast<float>(g.rows);

    // Counting sort by cell; stable, so each cell keeps the list's order.
    const size_t count = static_cast<size_t>(g.columns) * static_cast<size_t>(g.rows);
    // Each cell is counted one slot late, so the running sum turns counts into starts. Cells
    // holding 2, 0 and 1 give 0, 2, 0, 1 and then 0, 2, 2, 3; cell c spans cellStart[c] up to
    // cellStart[c + 1].
    g.cellStart.assign(count + 1, 0);
    std::vector<std::uint32_t>& cellOf = _cellOf;
    cellOf.resize(unsorted.size());
    for (size_t i = 0; i < unsorted.size(); ++i) {
        const Engine::Vector3& at = unsorted[i].position;
        const int cell = CellOf(at.z, g.minZ, g.cellZ, g.rows) * g.columns + CellOf(at.x, g.minX, g.cellX, g.columns);
        cellOf[i] = static_cast<std::uint32_t>(cell);
        ++g.cellStart[static_cast<size_t>(cell) + 1];
    }
    for (size_t c = 0; c < count; ++c) g.cellStart[c + 1] += g.cellStart[c];
    g.candidates.resize(unsorted.size());
    std::vector<std::uint32_t>& next = _next;
    // A copy of the starts serves as write positions, because Search still needs cellStart
    // unchanged.
    next.assign(g.cellStart.begin(), g.cellStart.end() - 1);
    for (size_t i = 0; i < unsorted.size(); ++i) g.candidates[next[cellOf[i]]++] = unsorted[i];
}

TargetFinder::ThinkingPlaceable* TargetFinder::Search(const Grid& g, const Engine::Vector3& p) {
    if (g.candidates.empty()) return nullptr;
    const PlaceableList& list = *g.list;
    float best = std::numeric_limits<float>::infinity();
    std::uint32_t bestIndex = std::numeric_limits<std::uint32_t>::max();
    ThinkingPlaceable* found = nullptr;
    auto visit = [&](int column, int row) {
        const size_t cell = static_cast<size_t>(row) * static_cast<size_t>(g.columns) + static_cast<size_t>(column);
        for (std::uint32_t k = g.cellStart[cell]; k < g.cellStart[cell + 1]; ++k) {
            const Candidate& c = g.candidates[k];
            // The brute force's very arithmetic, so that ties are ties here too.
            const Engine::Vector3 d = c.position - p;
            const float squared = glm::dot(d, d);
            // Cells are not visited in list order, so a tie goes to the smaller index explicitly.
            // Requiring `found` keeps an infinite distance from tying with the initial best, and a
            // NaN distance fails both tests.
            if (squared < best || (found && squared == best && c.index < bestIndex)) {
                // An entry may have been destroyed since the grid was built; skipping it before
                // `best` changes lets a farther live one win.
                ThinkingPlaceable* live = list[c.index].Get();
                if (!live) continue;
                best = squared;
                bestIndex = c.index;
                found = live;
            }
        }
    };
    const int cx = CellOf(p.x, g.minX, g.cellX, g.columns), cz = CellOf(p.z, g.minZ, g.cellZ, g.rows);
    // Cells are placed by rounded arithmetic: a bound this much short stays safe.
    const float slack = 1e-3f * (g.cellX + g.cellZ) + 1e-4f * (std::fabs(g.minX) + std::fabs(g.minZ));
    // Ring 0 is the point's own cell, ring 1 the up to eight around it. The first loop takes the
    // bottom and top rows with their corners, the second the side columns between them.
    for (int r = 0;; ++r) {
        const int left = cx - r, right = cx + r, bottom = cz - r, top = cz + r;
        for (int column = std::max(left, 0); column <= std::min(right, g.columns - 1); ++column) {
            if (bottom >= 0) visit(column, bottom);
            // In ring 0 top and bottom are the same row, which must be visited only once.
            if (top < g.rows && top != bottom) visit(column, top);
        }
        for (int row = std::max(bottom + 1, 0); row <= std::min(top - 1, g.rows - 1); ++row) {
            if (left >= 0) visit(left, row);
            if (right < g.columns && right != left) visit(right, row);
        }
        // How near an unseen cell can come: the gap to each side the grid goes on past.
        float bound = std::numeric_limits<float>::infinity();
        // With minX 0, cellX 2 and p.x 5, ring 1 has seen columns 1 to 3. Unseen cells on the left
        // end at x 2, a gap of 3.
        if (left > 0) bound = std::min(bound, std::max(0.0f, p.x - (g.minX + static_cast<float>(left) * g.cellX)));
        if (right < g.columns - 1)
            bound = std::min(bound, std::max(0.0f, g.minX + static_cast<float>(right + 1) * g.cellX - p.x));
        if (bottom > 0) bound = std::min(bound, std::max(0.0f, p.z - (g.minZ + static_cast<float>(bottom) * g.cellZ)));
        if (top < g.rows - 1)
            bound = std::min(bound, std::max(0.0f, g.minZ + static_cast<float>(top + 1) * g.cellZ - p.z));
        if (std::isinf(bound)) break;  // every cell seen
        bound = std::max(0.0f, bound - slack);
        // The comparison is strict because a cell exactly as far as the best may hold a tie with a
        // smaller index.
        if (bound * bound > best) break;
    }
    return found;
}

}  // namespace Corvalis::Scripts::Managers
