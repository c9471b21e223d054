// The loop's closest-target search over a grid against the brute force it
// stands in for: the very same choice, exact ties included.
#include <gtest/gtest.h>

#include <random>

#include "BattleFixture.h"
#include "game/managers/battle/TargetFinder.h"

namespace {

using namespace Testing;
using Corvalis::Scripts::Managers::TargetFinder;

// Adds nothing to ThinkingPlaceable, so candidates differ only in where they stand.
class Dummy final : public Engine::Behaviour<Dummy, ThinkingPlaceable> {};

// The list holds references that go empty when their object is destroyed, while objects keeps raw
// pointers in the order of adding. The two indices match until a test erases from the list.
struct Field {
    Harness h;
    GameplayManager::PlaceableList list;
    std::vector<Engine::SceneObject*> objects;

    Field() { h.world.CreateScene("Targets"); }
    void Add(Engine::Vector3 at) {
        Engine::SceneObject* o = h.world.CreateObject("Candidate" + std::to_string(objects.size()));
        o->transform().localPosition = at;
        list.emplace_back(o->AddComponent<Dummy>());
        objects.push_back(o);
    }
};

struct BattleCase {
    unsigned seed;
    int candidates;
    int spread;       // lattice points from -spread to spread on each ground axis
    bool lifted;      // some stand 0.001 up, as agents lift units
    int destroyed;    // entries whose objects are gone
};

TEST(TargetFinder, ChoosesWhatTheBruteForceChoosesInSeededBattles) {
    const BattleCase cases[] = {
        {1, 1, 3, false, 0},   {2, 7, 1, false, 0},    {3, 40, 2, false, 3},  {4, 200, 6, true, 10},
        {5, 500, 20, false, 0}, {6, 1000, 30, true, 50}, {7, 60, 0, false, 0}, {8, 300, 4, false, 30},
    };
    for (const BattleCase& c : cases) {
        Field f;
        // Every random draw of a case comes from this one generator, so the seed reproduces a
        // failure, and one extra draw shifts all later positions.
        std::mt19937 rng(c.seed);
        std::uniform_int_distribution<int> lattice(-c.spread, c.spread);
        std::bernoulli_distribution lift(c.lifted ? 0.3 : 0.0);
        for (int i = 0; i < c.candidates; ++i)
            f.Add({static_cast<float>(lattice(rng)), lift(rng) ? 0.001f : 0.0f, static_cast<float>(lattice(rng))});
        // The step of 3 spreads the losses: case 3 destroys objects 0, 3 and 6. In each case i * 3
        // stays below the number of candidates, so no object is destroyed twice. The list keeps
        // the dead entries for both searches to skip.
        for (int i = 0; i < c.destroyed; ++i) f.h.world.DestroyImmediate(f.objects[static_cast<size_t>(i) * 3 % f.objects.size()]);

        TargetFinder finder;
        finder.NewFrame();
        // Reaches 5 beyond the lattice, so some seekers stand outside the crowd: a spread of 3
        // gives -8 to 8.
        std::uniform_real_distribution<float> anywhere(-c.spread - 5.0f, c.spread + 5.0f);
        int ties = 0;
        for (int s = 0; s < 400; ++s) {
            // Lattice and half-lattice seekers stand equally far from several candidates.
            Engine::Vector3 p = s % 3 == 0   ? Engine::Vector3(anywhere(rng), 0, anywhere(rng))
                                : s % 3 == 1 ? Engine::Vector3(lattice(rng), 0, lattice(rng))
                                             : Engine::Vector3(lattice(rng) + 0.5f, 0, lattice(rng) + 0.5f);
            // Fresh for each seeker, so an earlier seeker's answer cannot pass for this one's.
            ThinkingPlaceable* expected = nullptr;
            GameplayManager::FindClosestInList(p, &f.list, expected);
            ASSERT_EQ(finder.FindClosest(p, f.list, 1), expected)
                << "seed " << c.seed << ", seeker " << s << " at " << p.x << "," << p.z;
            // Count the searches that a tie decided.
            if (!expected) continue;
            const Engine::Vector3 d0 = expected->transform().position() - p;
            int equal = 0;
            for (const auto& r : f.list)
                if (r) {
                    const Engine::Vector3 d = r->transform().position() - p;
                    // Exact float equality is meant here. A seeker at (0.5, 0, 0.5) is at squared
                    // distance 0.5 from both (0, 0, 0) and (1, 0, 1), without rounding. The chosen
                    // candidate counts itself, so a tie needs more than one.
                    equal += glm::dot(d, d) == glm::dot(d0, d0);
                }
            ties += equal > 1;
        }
        // The cases with 1 and 7 candidates are too sparse to promise ties. With spread 0 all 60
        // candidates share the origin, and every search is a tie.
        if (c.candidates > 20) {
            EXPECT_GT(ties, 20) << "seed " << c.seed << ": the table must hold exact ties";
        }
    }
}

// The last argument is the list's stamp. A new stamp or a new frame must each be enough to make
// the finder read the list again.
TEST(TargetFinder, ALaterStateOfTheListOrANewFrameIsGatheredAgain) {
    Field f;
    f.Add({0, 0, 5});
    f.Add({0, 0, 9});
    TargetFinder finder;
    finder.NewFrame();
    EXPECT_EQ(finder.FindClosest({0, 0, 0}, f.list, 1), f.list[0].Get());

    f.list.erase(f.list.begin());  // the list changed: its registry stamp moves on
    EXPECT_EQ(finder.FindClosest({0, 0, 0}, f.list, 2), f.list[0].Get());

    // One stamp covers both changes: the remaining candidate goes out to 20 and a new one stands
    // at 12, so the answer moves to the second entry.
    f.objects[1]->transform().localPosition = {0, 0, 20};
    f.Add({0, 0, 12});
    EXPECT_EQ(finder.FindClosest({0, 0, 0}, f.list, 3), f.list[1].Get());
    f.objects[2]->transform().localPosition = {0, 0, 30};  // moved between frames
    // The stamp stays at 3 although the candidate went from 12 to 30, so the new frame alone must
    // bring the fresh position, and the entry at 20 wins.
    finder.NewFrame();
    EXPECT_EQ(finder.FindClosest({0, 0, 0}, f.list, 3), f.list[0].Get());
    EXPECT_EQ(finder.FindClosest({0, 0, 0}, {}, 0), nullptr) << "an empty list";
}

TEST(TargetFinder, PositionsThatAreNotFiniteAreNeverChosen) {
    Field f;
    f.Add({std::numeric_limits<float>::quiet_NaN(), 0, 0});
    f.Add({std::numeric_limits<float>::infinity(), 0, 0});
    TargetFinder finder;
    finder.NewFrame();
    ThinkingPlaceable* expected = nullptr;
    EXPECT_FALSE(GameplayManager::FindClosestInList({0, 0, 0}, &f.list, expected));
    EXPECT_EQ(finder.FindClosest({0, 0, 0}, f.list, 1), nullptr);
    // Far away but finite: the squared distance is about 2e12, well within a float, so the finder
    // must not take it for out of range.
    f.Add({1e6f, 0, -1e6f});
    EXPECT_EQ(finder.FindClosest({0, 0, 0}, f.list, 2), f.list[2].Get());
}

}  // namespace
