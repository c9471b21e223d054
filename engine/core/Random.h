// The global random source: uniform numbers for spawn points, timers and picks.
//
// One generator for the run, seeded from the system's entropy unless the
// player's --seed fixes it (Seed), so a seeded run repeats exactly. Main
// thread only.
#pragma once

#include <cstdint>

namespace Engine {

class Random {
public:
    // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    [[nodiscard]] static int Range(int minInclusive, int maxExclusive);
    // A float between min and max, both ends included (either order).
    [[nodiscard]] static float Range(float minInclusive, float maxInclusive);
    // A float in [0, 1], both ends included.
    [[nodiscard]] static float value();
    // Restarts the sequence from `seed`.
    static void Seed(uint32_t seed);
};

}  // namespace Engine
