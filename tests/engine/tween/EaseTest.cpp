/*
 * Checks the easing functions by value, by shape and by name. A table pins single known points,
 * while the other tests walk the enum by number up to Ease::Count, so a curve added before Count
 * is covered without touching the loops. Failed curve checks print EaseName, which the last test
 * in turn runs back through ParseEase.
 */
#include <gtest/gtest.h>

#include "engine/tween/Ease.h"

using namespace Engine;

namespace {

struct EaseCase {
    Ease ease;
    float t;
    // Compared within 2e-5, since the table gives some values to only five or six decimals.
    float expected;
};

// Values of Penner's equations at known points.
const EaseCase kCases[] = {
    {Ease::Linear, 0.5f, 0.5f},          {Ease::InSine, 0.5f, 0.2928932f},     {Ease::OutSine, 0.5f, 0.7071068f},
    {Ease::InOutSine, 0.25f, 0.1464466f}, {Ease::InQuad, 0.5f, 0.25f},         {Ease::OutQuad, 0.5f, 0.75f},
    {Ease::InOutQuad, 0.25f, 0.125f},    {Ease::InOutQuad, 0.75f, 0.875f},     {Ease::InCubic, 0.5f, 0.125f},
    {Ease::OutCubic, 0.5f, 0.875f},      {Ease::InOutCubic, 0.25f, 0.0625f},   {Ease::InQuart, 0.5f, 0.0625f},
    {Ease::OutQuart, 0.5f, 0.9375f},     {Ease::InOutQuart, 0.75f, 0.96875f}, {Ease::InQuint, 0.5f, 0.03125f},
    {Ease::OutQuint, 0.5f, 0.96875f},    {Ease::InOutQuint, 0.25f, 0.015625f}, {Ease::InExpo, 0.5f, 0.03125f},
    {Ease::OutExpo, 0.5f, 0.96875f},     {Ease::InOutExpo, 0.25f, 0.015625f},  {Ease::InCirc, 0.5f, 0.1339746f},
    {Ease::OutCirc, 0.5f, 0.8660254f},   {Ease::InOutCirc, 0.25f, 0.0669873f}, {Ease::InBack, 0.5f, -0.0876975f},
    {Ease::OutBack, 0.5f, 1.0876975f},   {Ease::InOutBack, 0.25f, -0.0996818f}, {Ease::InElastic, 0.25f, -0.005524f},
    {Ease::InElastic, 0.5f, -0.052884f}, {Ease::InElastic, 0.9f, 0.34614f},    {Ease::OutElastic, 0.5f, 0.978366f},
    {Ease::OutElastic, 0.25f, 0.700844f}, {Ease::InOutElastic, 0.25f, 0.025797f}, {Ease::InOutElastic, 0.5f, 0.5f},
    {Ease::OutBounce, 0.25f, 0.472656f}, {Ease::OutBounce, 0.5f, 0.765625f},   {Ease::OutBounce, 0.75f, 0.972656f},
    {Ease::OutBounce, 0.9f, 0.988125f},  {Ease::InBounce, 0.5f, 0.234375f},    {Ease::InOutBounce, 0.25f, 0.117188f},
};

}  // namespace

TEST(Ease, CurvesGiveTheirKnownValues) {
    for (const auto& c : kCases)
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 2e-5f) << EaseName(c.ease) << " at " << c.t;
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    // Starts at 1, so the enumerator with value 0 is left out of the curve checks; the name round
    // trip does include it.
    for (int i = 1; i < static_cast<int>(Ease::Count); ++i) {
        const Ease e = static_cast<Ease>(i);
        EXPECT_NEAR(EaseValue(e, 0), 0, 1e-6f) << EaseName(e);
        EXPECT_NEAR(EaseValue(e, 1), 1, 1e-6f) << EaseName(e);
    }
}

TEST(Ease, OnlyBackAndElasticLeaveTheUnitRange) {
    for (int i = 1; i < static_cast<int>(Ease::Count); ++i) {
        const Ease e = static_cast<Ease>(i);
        // A new curve that passes 0 or 1 on purpose has to be listed here, or the strict branch
        // below fails it.
        const bool overshoots = e == Ease::InBack || e == Ease::OutBack || e == Ease::InOutBack ||
                                e == Ease::InElastic || e == Ease::OutElastic || e == Ease::InOutElastic;
        float lo = 0, hi = 1;
        // 201 samples, 0.005 apart, with both ends included. lo and hi begin at 0 and 1, so they
        // move only when a sample leaves that range.
        for (int k = 0; k <= 200; ++k) {
            const float v = EaseValue(e, float(k) / 200);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (!overshoots) {
            EXPECT_GE(lo, -1e-6f) << EaseName(e);
            EXPECT_LE(hi, 1 + 1e-6f) << EaseName(e);
        } else {
            // One side is enough: InBack at 0.5 is about -0.088 and dips below 0, OutBack at 0.5
            // is about 1.088 and passes 1.
            EXPECT_TRUE(lo < -1e-3f || hi > 1 + 1e-3f) << EaseName(e);
        }
    }
}

TEST(Ease, NamesRoundTrip) {
    for (int i = 0; i < static_cast<int>(Ease::Count); ++i) {
        // Count lies outside the loop's range, so a ParseEase that returned true without writing
        // its result would fail the comparison.
        Ease parsed = Ease::Count;
        ASSERT_TRUE(ParseEase(EaseName(static_cast<Ease>(i)), parsed));
        EXPECT_EQ(static_cast<int>(parsed), i);
    }
    Ease e;
    EXPECT_FALSE(ParseEase("OutWobble", e));
}
