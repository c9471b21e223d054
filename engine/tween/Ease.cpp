/*
 * Turns a progress from 0 to 1 into an eased value, and converts between curves and their names.
 * EaseValue clamps the progress and picks a formula by case, with helpers for the bounce and
 * elastic families. Both name functions index one table by the enum's numeric value, so its order
 * matters to them.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi * 0.5f;
constexpr float kTwoPi = kPi * 2.0f;

// Four parabolas joined where they reach 1. Each later branch subtracts the centre of its arc and
// adds the height of its lowest point. For t = 0.5 the second applies: t becomes about -0.0455,
// and 7.5625 * t * t + 0.75 gives 0.765625.
float OutBounce(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// The same curve turned around in both directions: InBounce(0.5) is 1 - 0.765625 = 0.234375.
float InBounce(float t) { return 1 - OutBounce(1 - t); }

// Elastic curves on a normalised duration of 1: `period` is a fraction of it.
float ElasticShift(float& amplitude, float period) {
    // Below 1, 1 / amplitude could leave the range asin accepts. The amplitude is raised through
    // the reference, so callers must go on with the changed value. For exactly 1 the general
    // formula gives the same quarter period.
    if (amplitude < 1) {
        amplitude = 1;
        return period / 4;
    }
    return period / kTwoPi * std::asin(1 / amplitude);
}

// Entries must stand in the order of the Ease enumerators.
constexpr const char* kNames[] = {
    "Unset",     "Linear",     "InSine",       "OutSine",   "InOutSine",  "InQuad",     "OutQuad",
    "InOutQuad", "InCubic",    "OutCubic",     "InOutCubic", "InQuart",   "OutQuart",   "InOutQuart",
    "InQuint",   "OutQuint",   "InOutQuint",   "InExpo",    "OutExpo",    "InOutExpo",  "InCirc",
    "OutCirc",   "InOutCirc",  "InElastic",    "OutElastic", "InOutElastic", "InBack",  "OutBack",
    "InOutBack", "InBounce",   "OutBounce",    "InOutBounce",
};
// Catches a missing or extra name, but not two names in the wrong order.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(Ease::Count));

}  // namespace

// `s` is the overshoot of the Back curves and the amplitude of the Elastic ones. `period` matters
// to Elastic alone, where 0 or less selects a default.
float EaseValue(Ease ease, float t, float s, float period) noexcept {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Unset:
        case Ease::Count:
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kHalfPi);
        case Ease::OutSine: return std::sin(t * kHalfPi);
        case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1);
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return -t * (t - 2);
        case Ease::InOutQuad:
            // Doubling t splits the curve into halves that meet at 0.5: an input of 0.25 gives
            // 0.125, and 0.75 gives 0.875.
            t *= 2;
            if (t < 1) return 0.5f * t * t;
            t -= 1;
            return -0.5f * (t * (t - 2) - 1);
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: t -= 1; return t * t * t + 1;
        case Ease::InOutCubic:
            t *= 2;
            if (t < 1) return 0.5f * t * t * t;
            // The second half runs from -1 to 0 and is lifted by 2 before halving: 0.75 becomes
            // -0.5, and 0.5 * (-0.125 + 2) is 0.9375.
            t -= 2;
            return 0.5f * (t * t * t + 2);
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: t -= 1; return -(t * t * t * t - 1);
        case Ease::InOutQuart:
            t *= 2;
            if (t < 1) return 0.5f * t * t * t * t;
            t -= 2;
            return -0.5f * (t * t * t * t - 2);
        case Ease::InQuint: return t * t * t * t * t;
        case Ease::OutQuint: t -= 1; return t * t * t * t * t + 1;
        case Ease::InOutQuint:
            t *= 2;
            if (t < 1) return 0.5f * t * t * t * t * t;
            t -= 2;
            return 0.5f * (t * t * t * t * t + 2);
        // The power is still about 0.001 at t = 0, so the exact start needs its own case.
        case Ease::InExpo: return t == 0 ? 0 : std::pow(2.0f, 10 * (t - 1));
        case Ease::OutExpo: return t == 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            if (t == 0) return 0;
            if (t == 1) return 1;
            t *= 2;
            if (t < 1) return 0.5f * std::pow(2.0f, 10 * (t - 1));
            return 0.5f * (2 - std::pow(2.0f, -10 * (t - 1)));
        // The clamp above keeps the root's argument from going negative.
        case Ease::InCirc: return -(std::sqrt(1 - t * t) - 1);
        case Ease::OutCirc: t -= 1; return std::sqrt(1 - t * t);
        case Ease::InOutCirc:
            t *= 2;
            if (t < 1) return -0.5f * (std::sqrt(1 - t * t) - 1);
            t -= 2;
            return 0.5f * (std::sqrt(1 - t * t) + 1);
        case Ease::InElastic: {
            if (t == 0) return 0;
            if (t == 1) return 1;
            const float p = period > 0 ? period : 0.3f;
            // A copy, because ElasticShift may raise it.
            float a = s;
            const float shift = ElasticShift(a, p);
            // As t nears 0 here the sine nears -1 / a, which cancels the amplitude and brings the
            // curve to 1.
            t -= 1;
            return -(a * std::pow(2.0f, 10 * t) * std::sin((t - shift) * kTwoPi / p));
        }
        case Ease::OutElastic: {
            if (t == 0) return 0;
            if (t == 1) return 1;
            const float p = period > 0 ? period : 0.3f;
            float a = s;
            const float shift = ElasticShift(a, p);
            return a * std::pow(2.0f, -10 * t) * std::sin((t - shift) * kTwoPi / p) + 1;
        }
        case Ease::InOutElastic: {
            if (t == 0) return 0;
            if (t == 1) return 1;
            const float p = period > 0 ? period : 0.45f;
            float a = s;
            const float shift = ElasticShift(a, p);
            // At the middle t is 0 and both branches give 0.5, so the halves join.
            t = t * 2 - 1;
            if (t < 0) return -0.5f * (a * std::pow(2.0f, 10 * t) * std::sin((t - shift) * kTwoPi / p));
            return a * std::pow(2.0f, -10 * t) * std::sin((t - shift) * kTwoPi / p) * 0.5f + 1;
        }
        // Dips below 0 first for a positive `s`: s = 1 and t = 0.25 give -0.03125.
        case Ease::InBack: return t * t * ((s + 1) * t - s);
        case Ease::OutBack: t -= 1; return t * t * ((s + 1) * t + s) + 1;
        case Ease::InOutBack: {
            const float s2 = s * 1.525f;
            t *= 2;
            if (t < 1) return 0.5f * (t * t * ((s2 + 1) * t - s2));
            t -= 2;
            return 0.5f * (t * t * ((s2 + 1) * t + s2) + 2);
        }
        case Ease::InBounce: return InBounce(t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            // Each half replays a whole bounce at double speed and half height.
            if (t < 0.5f) return InBounce(t * 2) * 0.5f;
            return OutBounce(t * 2 - 1) * 0.5f + 0.5f;
    }
    // Reached when `ease` holds a number outside the enumerators; the result is then linear.
    return t;
}

const char* EaseName(Ease ease) noexcept {
    const int i = static_cast<int>(ease);
    // A value cast from a stray integer must not index past the table.
    if (i < 0 || i >= static_cast<int>(Ease::Count)) return "Unset";
    return kNames[i];
}

// Matching is exact, including case, and `out` is left unchanged on failure. "Unset" is a valid
// name and returns true.
bool ParseEase(const char* name, Ease& out) noexcept {
    if (!name) return false;
    for (int i = 0; i < static_cast<int>(Ease::Count); ++i) {
        if (std::strcmp(kNames[i], name) == 0) {
            out = static_cast<Ease>(i);
            return true;
        }
    }
    return false;
}

}  // namespace Engine
