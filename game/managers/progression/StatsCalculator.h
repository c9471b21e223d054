// StatsCalculator: the one exponential rule every level-scaled number follows.
//
//   value(B, M, L) = B × M^L, computed in single precision:
//     1. L is converted to float and M raised to it with the float power,
//     2. the power times B (as a float) is rounded to float,
//     3. stats return that float widened to double; prices and drops return
//        its floor as a 64-bit integer.
//
// Single precision is part of the game's balance: a double-precision version
// gives different integers at some levels (gold drop 100 × 1.05 at level 1
// is 104 here, 105 in double). A product at or beyond the 64-bit range
// saturates to the range's end (and a NaN reads 0) instead of being converted
// out of range; content keeps levels well below that (UpgradeMultiplicatorsSO).
#pragma once

#include <cstdint>

namespace Corvalis::Scripts::Managers {

class StatsCalculator {
public:
    // base × multiplicator^level as the widened single-precision product.
    [[nodiscard]] static double GetCalculatedValue(float baseValue, float multiplicator, int level) noexcept;
    // floor(base × multiplicator^level) of the single-precision product.
    [[nodiscard]] static int64_t GetCalculatedValueInt(int64_t baseValue, float multiplicator, int level) noexcept;

    // The single-precision product itself.
    [[nodiscard]] static float ScaledFloat(float baseValue, float multiplicator, int level) noexcept;
    // The floor of a float as a 64-bit integer, saturating outside the range.
    [[nodiscard]] static int64_t FloorToInt64(float value) noexcept;

    // The level of an opponent unit at `wave`: the wave plus
    // floor(0.6 × increment × (maxWaves div increment − 1)), the product in
    // single precision; no bonus when the increment is 0.
    // (MaxWaves 10, WaveIncrement 5, wave 7 → 10.)
    [[nodiscard]] static int OpponentLevel(int wave, int maxWaves, int waveIncrement) noexcept;
};

}  // namespace Corvalis::Scripts::Managers
