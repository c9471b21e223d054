// TargetFinder: the closest-target search of the match loop, over a grid.
//
// It makes exactly the brute-force choice of GameplayManager::FindClosestInList
// (squared 3D distance computed the same way, strictly closer wins, the
// earliest in the list among equals) without looking at every candidate:
// the candidates' positions are gathered once per list and frame into a grid
// of ground cells, and a search walks rings of cells outward from the seeker
// until no unseen cell can hold anyone closer.
//
// A gathered list is kept while its registry stamp is unchanged; NewFrame
// forgets them all (fighters walk between frames). Entries whose objects are
// gone, and positions that are not finite (never the closest by the brute
// force either), are left out. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "game/managers/battle/PlaceableRegistry.h"

namespace Corvalis::Scripts::Managers {

class TargetFinder {
public:
    using ThinkingPlaceable = Placeables::ThinkingPlaceable;
    using PlaceableList = PlaceableRegistry::PlaceableList;

    // Positions may have changed: every list is gathered again when next searched.
    void NewFrame() noexcept;
    // The closest live entry of `list` to `p`, or nullptr; `stamp` says which
    // state of the list this is (PlaceableRegistry::Stamp).
    [[nodiscard]] ThinkingPlaceable* FindClosest(const Engine::Vector3& p, const PlaceableList& list,
                                                 std::uint64_t stamp);

private:
    struct Candidate {
        Engine::Vector3 position;
        std::uint32_t index;  // in the list
    };
    struct Grid {
        const PlaceableList* list = nullptr;
        std::uint64_t stamp = 0;
        bool current = false;
        float minX = 0, minZ = 0, cellX = 1, cellZ = 1;
        int columns = 1, rows = 1;
        std::vector<std::uint32_t> cellStart;  // per cell, into `candidates`; one more at the end
        std::vector<Candidate> candidates;     // by cell, in list order within a cell
    };

    Grid& GridFor(const PlaceableList& list, std::uint64_t stamp);
    // Sorts the grid's gathered candidates into its cells.
    void Gather(Grid& g);
    [[nodiscard]] static ThinkingPlaceable* Search(const Grid& g, const Engine::Vector3& p);

    std::vector<Grid> _grids;          // one per list searched; few
    // Scratch of Gather, kept so that a frame's gathering does not allocate.
    std::vector<Candidate> _scratch;
    std::vector<std::uint32_t> _cellOf, _next;
};

}  // namespace Corvalis::Scripts::Managers
