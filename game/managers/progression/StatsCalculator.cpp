#include "game/managers/progression/StatsCalculator.h"

#include <cmath>
#include <limits>

namespace Corvalis::Scripts::Managers {

float StatsCalculator::ScaledFloat(float baseValue, float multiplicator, int level) noexcept {
    // volatile keeps each step a rounded float even where a compiler could
    // fuse or widen the multiply; the rule is defined on these roundings.
    volatile float power = std::pow(multiplicator, static_cast<float>(level));
    volatile float product = power * baseValue;
    return product;
}

int64_t StatsCalculator::FloorToInt64(float value) noexcept {
    if (std::isnan(value)) return 0;
    const float floored = std::floor(value);
    // 2^63 is exactly representable as a float; every float below it fits.
    constexpr float kTwoTo63 = 9223372036854775808.0f;
    if (floored >= kTwoTo63) return std::numeric_limits<int64_t>::max();
    if (floored < -kTwoTo63) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(floored);
}

double StatsCalculator::GetCalculatedValue(float baseValue, float multiplicator, int level) noexcept {
    return static_cast<double>(ScaledFloat(baseValue, multiplicator, level));
}

int64_t StatsCalculator::GetCalculatedValueInt(int64_t baseValue, float multiplicator, int level) noexcept {
    return FloorToInt64(ScaledFloat(static_cast<float>(baseValue), multiplicator, level));
}

int StatsCalculator::OpponentLevel(int wave, int maxWaves, int waveIncrement) noexcept {
    if (waveIncrement == 0) return wave;
    volatile float bonus = 0.6f * static_cast<float>(waveIncrement) * static_cast<float>(maxWaves / waveIncrement - 1);
    return wave + static_cast<int>(std::floor(static_cast<float>(bonus)));
}

}  // namespace Corvalis::Scripts::Managers
