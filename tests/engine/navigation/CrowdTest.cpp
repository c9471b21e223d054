// A seeded crowd crossing: two armies of 40 walk through each other round a
// castle in the middle of the field, each unit to its own spot on the far
// side. The figures it is held to were measured with the crowd set-up the
// game had before its neighbour query was narrowed (collision query 12
// radii, separation weight 2): units still all arrive, about as soon, at
// their spots, and keep about as clear of each other on the way. (Then,
// with this seed, the first arrived after 15.9 s, half after 21.4 s, 90 %
// after 26.1 s and the last after 31.0 s; now 16.3, 21.9, 25.4 and 29.4 s.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Harness.h"
#include "NavTestScene.h"

using namespace Engine;
using Testing::FlatDistance;
using Testing::MakeBlock;
using Testing::MakeField;
using Testing::MakeUnit;

namespace {

struct Crossing {
    std::vector<double> arrival;  // game seconds until each unit first stood at its spot; < 0 never
    std::vector<float> endMiss;   // world units between each unit and its spot at the end
    double closeFrames = 0;       // unit-pairs closer than a body width, summed over frames
};

constexpr int kPerSide = 40;
constexpr float kArrive = 0.6f;  // world units from its spot: arrived
constexpr double kSeconds = 45;

Crossing RunCrossing() {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world, 30, 60);
    MakeBlock(h.world, "Castle", {0, 0, 0}, {8, 5, 4});
    if (!surface->BuildNavMesh()) return {};
    std::mt19937 rng(20270103);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    std::vector<NavAgent*> agents;
    std::vector<Vector3> goals;
    for (int side = 0; side < 2; ++side) {
        const float dir = side == 0 ? 1.0f : -1.0f;
        for (int i = 0; i < kPerSide; ++i) {
            const float x = -9.0f + static_cast<float>(i % 10) * 2.0f;
            const float row = static_cast<float>(i / 10) * 2.0f;
            const Vector3 start{x + jitter(rng), 0, -dir * (22.0f + row) + jitter(rng)};
            // To the mirror spot on the far side, shifted so the armies cross over.
            const Vector3 goal{-x + jitter(rng), 0, dir * (18.0f + row)};
            NavAgent* a = MakeUnit(h.world, "Unit" + std::to_string(side) + "_" + std::to_string(i), start,
                                   3.0f + jitter(rng));
            a->SetDestination(goal);
            agents.push_back(a);
            goals.push_back(goal);
        }
    }
    Crossing c;
    c.arrival.assign(agents.size(), -1);
    const int frames = static_cast<int>(kSeconds * 60);
    for (int f = 0; f < frames; ++f) {
        h.world.Step();
        const double t = static_cast<double>(f + 1) / 60.0;
        for (size_t i = 0; i < agents.size(); ++i) {
            const Vector3 p = agents[i]->transform().position();
            if (c.arrival[i] < 0 && FlatDistance(p, goals[i]) < kArrive) c.arrival[i] = t;
            for (size_t j = i + 1; j < agents.size(); ++j) {
                const float d = FlatDistance(p, agents[j]->transform().position());
                if (d < 0.8f) c.closeFrames += 1;
            }
        }
    }
    for (size_t i = 0; i < agents.size(); ++i) c.endMiss.push_back(FlatDistance(agents[i]->transform().position(), goals[i]));
    return c;
}

double Quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

}  // namespace

TEST(NavCrowd, ASeededCrossingArrivesAsSoonAndKeepsAsClearAsBefore) {
    const Crossing c = RunCrossing();
    ASSERT_EQ(c.arrival.size(), static_cast<size_t>(2 * kPerSide));
    // Every unit reaches its spot and stays near it: nobody is stuck in the crush.
    for (size_t i = 0; i < c.arrival.size(); ++i) {
        EXPECT_GT(c.arrival[i], 0) << "unit " << i << " never arrived";
        EXPECT_LT(c.endMiss[i], 1.0f) << "unit " << i << " ended away from its spot";
    }
    // The old set-up's figures (seconds) and how far from them the crowd may come.
    struct Bound {
        const char* what;
        double quantile, before, tolerance;
    };
    const Bound bounds[] = {
        {"fastest arrival", 0.0, 15.917, 0.10},
        {"median arrival", 0.5, 21.417, 0.10},
        {"90th percentile arrival", 0.9, 26.083, 0.15},
        {"last arrival", 1.0, 31.017, 0.25},
    };
    for (const Bound& b : bounds) {
        const double now = Quantile(c.arrival, b.quantile);
        EXPECT_NEAR(now, b.before, b.before * b.tolerance) << b.what;
    }
    // Avoidance as before: bodies overlap about as seldom as they did (48,109
    // pair-frames with the old set-up; in a crush some overlap is unavoidable).
    EXPECT_LT(c.closeFrames, 48109 * 1.25);
    EXPECT_GT(c.closeFrames, 48109 * 0.4) << "the crossing no longer crowds: the scenario lost its point";
}
