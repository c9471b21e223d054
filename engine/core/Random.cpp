#include "engine/core/Random.h"

#include <cmath>
#include <random>

namespace Engine {

namespace {
std::mt19937& Generator() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}
}  // namespace

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // In 64 bits so that the widest int range does not overflow.
    const int64_t span = static_cast<int64_t>(maxExclusive) - minInclusive;
    std::uniform_int_distribution<int64_t> pick(0, span - 1);
    return static_cast<int>(minInclusive + pick(Generator()));
}

float Random::value() {
    // 24 bits fill a float's mantissa; dividing by 2^24 - 1 reaches 1 exactly.
    constexpr uint32_t kMax = (1u << 24) - 1;
    return static_cast<float>(Generator()() & kMax) / static_cast<float>(kMax);
}

float Random::Range(float minInclusive, float maxInclusive) {
    // lerp hits both ends exactly and stays between them.
    return std::lerp(minInclusive, maxInclusive, value());
}

void Random::Seed(uint32_t seed) { Generator().seed(seed); }

}  // namespace Engine
