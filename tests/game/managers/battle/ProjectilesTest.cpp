// Ranged attacks through the match manager: a shot released by the attack
// animation flies its fixed time and hurts its target on arrival, if the
// target is still on the field and alive.
#include <gtest/gtest.h>

#include "BattleFixture.h"

namespace {

using namespace Testing;

// Follows a ranged attack from its release to its landing. The archer's attack animation, or a
// direct call, has the manager create a projectile in allProjectiles; the shot then moves for a
// fixed time, hurts its target if it can still be hurt, and is dropped from the list and
// destroyed. The fixture holds the battle and the two fighters, which stay null until a test calls
// Setup or fills them itself. Tests that let the archer shoot wait for UntilReleased before they
// disturb the shooter, the target or the wave.
class Shots : public ::testing::Test {
protected:
    // An archer 7 units from a foe: in reach at once, so it shoots right away.
    void Setup(BattleOptions options = {}) {
        b = std::make_unique<Battle>(options);
        archer = b->Spawn(b->archerCard, {0, 0, 0}, Faction::Player);
        // Set before the foe is spawned, so one shot of 15 leaves it at 85, the figure the tests
        // look for.
        b->fighterData->hitPoints = 100;
        foe = b->Spawn(b->fighterCard, {0, 0, 7}, Faction::Opponent);
    }
    // Steps until a shot is in flight; returns the game time of its release.
    double UntilReleased() {
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and gtest
        // allows it only in functions returning void. After a timeout the test therefore carries
        // on.
        EXPECT_TRUE(b->StepUntil([&] { return !b->manager->allProjectiles.empty(); }, 3));
        return Engine::Time::time();
    }
    std::unique_ptr<Battle> b;
    Unit* archer = nullptr;
    Unit* foe = nullptr;
};

TEST_F(Shots, AShotFliesItsFixedTimeAndHitsItsTarget) {
    Setup();
    const double released = UntilReleased();
    EXPECT_EQ(archer->state, States::Attacking);
    Projectile* shot = b->manager->allProjectiles.front().Get();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->target.Get(), foe);
    EXPECT_DOUBLE_EQ(shot->damage, 15);
    // Held as a Ref because the shot leaves the list on arrival, while the object itself is
    // checked as gone only one Step later.
    Engine::Ref<Projectile> ref(shot);
    ASSERT_TRUE(b->StepUntil([&] { return foe->hitPoints < 100; }, 2));
    EXPECT_NEAR(Engine::Time::time() - released, 0.5, 1.0 / 60 + 1e-6) << "1 / speed seconds";
    EXPECT_DOUBLE_EQ(foe->hitPoints, 85);
    EXPECT_TRUE(b->manager->allProjectiles.empty());
    b->h.world.Step();
    EXPECT_FALSE(ref) << "destroyed on arrival";
    EXPECT_EQ(Corvalis::Scripts::ApplicationCore::RunStats::Get().projectilesFired.player, 1);
}

TEST_F(Shots, AShotAtATargetThatDiedInFlightDealsNothingAndIsDropped) {
    Setup();
    UntilReleased();
    foe->SufferDamage(1000);
    // Read after the kill, so the check concerns the shot alone. The dead foe still exists while
    // the shot flies, so a test for a missing object would not stop the damage; the shot has to
    // look at whether its target lives.
    const double left = foe->hitPoints;
    Engine::Ref<Projectile> shot(b->manager->allProjectiles.front().Get());
    b->h.world.StepSeconds(0.6);
    EXPECT_DOUBLE_EQ(foe->hitPoints, left);
    EXPECT_FALSE(shot);
}

TEST_F(Shots, AShotWhoseTargetVanishesBeforeItsFirstMoveLandsWhereTheTargetStood) {
    Setup();
    // One frame lets the archer choose its target; the attack animation has not released anything
    // yet, so the shot fired by hand is the only one.
    b->h.world.Step();
    ASSERT_EQ(archer->target.Get(), foe);
    const Engine::Vector3 stood = foe->transform().position();
    b->manager->OnProjectileFired(archer);  // released as the attack animation does
    ASSERT_EQ(b->manager->allProjectiles.size(), 1u);
    Engine::Ref<Projectile> shot(b->manager->allProjectiles.back().Get());
    // The aim point is the target's position plus the shot's own offset. It is worked out before
    // the foe is destroyed, just as the shot must remember it from its release.
    const Engine::Vector3 aim = stood + shot->offset;
    b->h.world.DestroyImmediate(foe->gameObject());
    // Its last frame before arrival: that far along the line to the aim point.
    const Engine::Vector3 from = shot->initialPosition;
    Engine::Vector3 last = from, expected = from;
    // Keeps the last position seen while the shot exists and ends once it is gone. Progress is
    // capped at 1, so the expected point never passes the aim.
    ASSERT_TRUE(b->StepUntil([&] {
        if (!shot) return true;
        last = shot->transform().position();
        expected = from + (aim - from) * std::min(shot->progress, 1.0f);
        return false;
    }, 1));
    EXPECT_LT(glm::distance(last, expected), 1e-3f) << "towards where the target stood, not the world origin";
    // About 7 units in 0.5 s is 14 a second, or some 0.23 in a frame of 1/60 s, so the last
    // position seen lies well within 0.5 of the aim.
    EXPECT_LT(glm::distance(last, aim), 0.5f) << "one frame short of it";
}

TEST_F(Shots, AShotWhoseShooterIsGoneStillLands) {
    Setup();
    UntilReleased();
    // The archer goes in mid-flight. The shot carries its own damage and target, so the full 15
    // still arrive.
    b->h.world.Destroy(archer->gameObject());
    b->h.world.StepSeconds(0.6);
    EXPECT_DOUBLE_EQ(foe->hitPoints, 85);
}

TEST_F(Shots, AShotLooksAlongItsFiringDirectionOrKeepsItsTemplatesTurnWithoutOne) {
    Setup();
    const Engine::Quaternion authored = Engine::EulerDegrees({0, 90, 0});
    // A turn that differs from no rotation at all, so the last case can tell a kept template turn
    // from a reset one.
    b->arrowTemplate->root().transform().localRotation = authored;
    Unit* shooter = b->Spawn(b->archerCard, {3, 0, 0}, Faction::Player);
    shooter->projectileSpawnPoint->transform().SetPosition({3, 1.5f, 0.5f});  // at the aim height
    struct Case {
        const char* story;
        Engine::Vector3 markAt;
        Engine::Vector3 forward;
    };
    // The muzzle is at {3, 1.5, 0.5} and the aim height is 1.5. The first mark gives a direction
    // of {0, 0, 4.5}, straight ahead. The second stands at height 3 but is aimed at 1.5, giving
    // {4, 0, 0}. The third puts the aim point on the muzzle itself, a zero vector that has no
    // direction to look along.
    const Case cases[] = {
        {"ahead, at the aim height", {3, 0, 5}, {0, 0, 1}},
        {"to the side, aiming at height 1.5 whatever the target's", {7, 3, 0.5f}, {1, 0, 0}},
        {"right under the muzzle: the template's turn", {3, 0, 0.5f}, authored * Engine::kForward},
    };
    for (const Case& c : cases) {
        Unit* mark = b->Spawn(b->fighterCard, c.markAt, Faction::Opponent);
        // Set by hand, as marks from earlier cases stay on the field. No frame is stepped in the
        // loop, so nothing moves and the newest shot is the last in the list.
        shooter->SetTarget(mark);
        shooter->FireProjectile();
        Projectile* shot = b->manager->allProjectiles.back().Get();
        ASSERT_TRUE(shot) << c.story;
        const Engine::Vector3 forward = shot->transform().rotation() * Engine::kForward;
        EXPECT_NEAR(glm::distance(forward, c.forward), 0, 1e-4f) << c.story;
        EXPECT_NEAR(glm::distance(shot->transform().position(), Engine::Vector3(3, 1.5f, 0.5f)), 0, 1e-4f) << c.story;
    }
}

// Mend: a shot released with no target, or with nothing to shoot, is no shot.
TEST_F(Shots, ReleasingAShotWithNothingToShootMakesNoProjectile) {
    Setup();
    struct Case {
        const char* story;
        std::function<void(Unit&)> spoil;
    };
    Engine::Template* arrow = b->arrowTemplate;
    // Each entry takes away one thing the shot needs, after the shooter has been fully equipped,
    // so a case fails for its own reason.
    const Case cases[] = {
        {"no target", [](Unit& u) { u.SetTarget(nullptr); }},
        {"a target destroyed since the blow began", [&](Unit& u) { b->h.world.DestroyImmediate(u.target->gameObject()); }},
        {"no projectile template", [](Unit& u) { u.projectilePrefab = nullptr; }},
        {"no spawn point", [](Unit& u) { u.projectileSpawnPoint.Reset(); }},
    };
    for (const Case& c : cases) {
        Unit* shooter = b->Spawn(b->archerCard, {3, 0, 0}, Faction::Player);
        Unit* mark = b->Spawn(b->fighterCard, {3, 0, 5}, Faction::Opponent);
        shooter->SetTarget(mark);
        shooter->projectilePrefab = arrow;
        c.spoil(*shooter);
        // Compared with the count before the call and not with zero, and no frame runs in between,
        // so only this release can change it.
        const size_t before = b->manager->allProjectiles.size();
        shooter->FireProjectile();
        EXPECT_EQ(b->manager->allProjectiles.size(), before) << c.story;
    }
    EXPECT_TRUE(b->h.log.Contains("has no projectilePrefab"));
    EXPECT_TRUE(b->h.log.Contains("has no projectileSpawnPoint"));
}

// Mend: a shot still flying when the wave is cleared lands on nothing.
TEST_F(Shots, AShotAtTheOpponentsCastleThatLandsAfterTheWaveIsClearedHurtsNothing) {
    // Setup is not used: without a foe on the field the castle is the archer's nearest enemy. With
    // 1 hit point left, a shot of 15 would bring it down if it counted.
    b = std::make_unique<Battle>();
    b->opponentsCastle->hitPoints = 1;
    int falls = 0;
    b->manager->OnCastleDestroyed.AddListener(
        Corvalis::Scripts::Utils::CustomAction<Faction>::Listener::Lambda(nullptr, [&](Faction) { ++falls; }));
    archer = b->Spawn(b->archerCard, {0, 0, 9}, Faction::Player);  // 7 from the castle
    UntilReleased();
    ASSERT_EQ(b->manager->allProjectiles.front()->target.Get(), b->opponentsCastle);
    Engine::Ref<HealthBar> bar(b->opponentsCastle->healthBar.Get());

    // Clears the field while the shot is still in the air. The castle object stays in the scene,
    // so the shot still has a target to reach; it is the castle's absence from the field that must
    // spare it.
    b->manager->WaveComplete();
    EXPECT_EQ(b->opponentsCastle->healthBar.Get(), nullptr) << "the bar reference is cleared with the bar";
    b->h.world.StepSeconds(0.6);
    EXPECT_TRUE(b->manager->allProjectiles.empty());
    EXPECT_DOUBLE_EQ(b->opponentsCastle->hitPoints, 1) << "between waves the castle takes no damage";
    EXPECT_NE(b->opponentsCastle->state, States::Dead);
    EXPECT_EQ(falls, 0);
    EXPECT_FALSE(bar) << "its old bar is gone and was not written to";
    EXPECT_TRUE(b->ui->healthBars.empty());
}

}  // namespace
