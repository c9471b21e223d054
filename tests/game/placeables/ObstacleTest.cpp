// Obstacles: placed, carving, expiring.
#include <gtest/gtest.h>

#include "BattleFixture.h"

namespace {

using namespace Testing;

TEST(Obstacles, AnObstacleExpiresAfterItsLifetimeAndTheSurfaceIsRebuiltThatFrame) {
    Battle b;
    // Setting up the battle has already built the surface, so rebuilds are counted from this
    // number on.
    const int builtBefore = b.nav->buildCount();
    const Engine::Vector3 at{5, 0, 0};
    b.manager->UseCard(b.obstacleCard, at, Faction::Player, DeckType::Active);
    EXPECT_EQ(b.nav->buildCount(), builtBefore + 1) << "rebuilt at once when placed";
    EXPECT_FALSE(b.nav->IsWalkable(at)) << "it carves the surface";
    // The two entries are the castles.
    EXPECT_TRUE(b.manager->allThinkingPlaceables.size() == 2u) << "obstacles are never registered";

    Engine::SceneObject* obstacle = b.h.world.Find("Obstacle(Clone)");
    ASSERT_TRUE(obstacle);
    Engine::Ref<Engine::SceneObject> ref(obstacle);
    const double placedAt = Engine::Time::time();
    // The limit of 6 s only has to lie beyond the 5 s lifetime, so that a late expiry fails on the
    // time check below.
    ASSERT_TRUE(b.StepUntil([&] { return !ref; }, 6));
    // Expiry is noticed on a frame, so it may be off by one step of 1/60 s, plus a little
    // rounding.
    EXPECT_NEAR(Engine::Time::time() - placedAt, 5.0, 1.0 / 60 + 1e-6);
    EXPECT_EQ(b.nav->buildCount(), builtBefore + 2) << "and again at the end of the frame it went";
    EXPECT_TRUE(b.nav->IsWalkable(at));
}

}  // namespace
