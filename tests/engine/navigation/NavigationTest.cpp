/*
 * Builds nav meshes on small fields of boxes, walks agents over them and compares positions,
 * velocities and walkable points with figures worked out from the box sizes. MakeField turns the
 * automatic build off, so a test places its blocks first and then calls BuildNavMesh. Agents
 * created on a built surface join its crowd at once, while those created earlier join during the
 * build. World steps then move the crowd and the transforms with it. The tests fall into three
 * groups: carving and paths, single agents and their orders, and rebuilding under agents that are
 * already walking.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Harness.h"
#include "NavTestScene.h"
#include "engine/core/Fields.h"

using namespace Engine;
using Testing::FlatDistance;
using Testing::MakeBlock;
using Testing::MakeField;
using Testing::MakeUnit;

namespace {

// Inside the footprint of a box centred at `c` with half sizes hx, hz (grown by `margin`).
bool InsideBox(const Vector3& p, const Vector3& c, float hx, float hz, float margin = 0) {
    // Looks at the ground plane only and at the agent's centre, not its body. The comparison is
    // strict: with half depth 2 a point at z = 2 counts as outside and one at 1.9 as inside.
    return std::abs(p.x - c.x) < hx + margin && std::abs(p.z - c.z) < hz + margin;
}

}  // namespace

// ---- the surface ------------------------------------------------------------------

TEST(NavSurface, TheCarvedCastlesInsideIsUnwalkableAndItsSurroundingsKeepTheAgentsClearance) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    // Covers x -3 to 3 and z 10 to 14. Grown by the agent radius of 0.4, the unwalkable part ends
    // near x = 3.4 and z = 9.6; the probes below stay at least 0.15 away from those limits, since
    // the mesh is built from cells and its edges are not exact.
    MakeBlock(h.world, "Castle", {0, 0, 12}, {6, 5, 4});
    ASSERT_TRUE(surface->BuildNavMesh());

    EXPECT_GT(surface->polygonCount(), 0);
    EXPECT_EQ(surface->carvedCount(), 1);  // the castle; not the ground itself
    // Inside the castle: centre, near each wall, and in a corner.
    for (Vector3 p : {Vector3{0, 0, 12}, Vector3{2.8f, 0, 12}, Vector3{-2.8f, 0, 12}, Vector3{0, 0, 10.2f},
                      Vector3{0, 0, 13.8f}, Vector3{2.9f, 0, 13.9f}})
        EXPECT_FALSE(surface->IsWalkable(p)) << p.x << ", " << p.z;
    // Within the agent radius (0.4) of a wall: still unwalkable.
    EXPECT_FALSE(surface->IsWalkable({0, 0, 9.75f}));
    EXPECT_FALSE(surface->IsWalkable({3.25f, 0, 12}));
    // Clear of the walls by more than the radius, and the open field.
    EXPECT_TRUE(surface->IsWalkable({0, 0, 9.3f}));
    EXPECT_TRUE(surface->IsWalkable({3.7f, 0, 12}));
    EXPECT_TRUE(surface->IsWalkable({0, 0, 0}));
    // The ground's own edge keeps the clearance too.
    EXPECT_FALSE(surface->IsWalkable({9.8f, 0, 0}));
    // The ground ends at x = 10, so walkable ground ends near 9.6, between the two probes.
    EXPECT_TRUE(surface->IsWalkable({9.3f, 0, 0}));
    EXPECT_EQ(h.log.Errors(), 0);
}

TEST(NavSurface, OnlySolidCollidersOfObstaclesCarveNotUnitsTriggersOrGroundAreas) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    // A unit standing still (trigger capsule with an agent): never carves.
    MakeUnit(h.world, "Unit", {-5, 0, -10});
    // A solid collider on a unit-like object with an agent: still no carving.
    SceneObject* horse = MakeBlock(h.world, "Cavalry", {5, 0, -10}, {1, 2, 2});
    // The box stays solid; the agent on the same object is what keeps it from carving.
    horse->AddComponent<NavAgent>();
    // A trigger volume (a spell area).
    SceneObject* spell = MakeBlock(h.world, "Spell", {-5, 0, 0}, {2, 2, 2});
    spell->Get<BoxCollider>()->isTrigger = true;
    // The placement area lying on the ground.
    SceneObject* area = MakeBlock(h.world, "PlacementArea", {0, 0, -15}, {16, 0.1f, 6});
    // Replaces the layer MakeBlock gave it. The box itself is solid and enabled, so the layer is
    // what makes the difference.
    area->layer = Layers::NameToLayer("PlacementArea");
    // A castle whose rule says no, and an obstacle carving its own box without a collider.
    SceneObject* open = MakeBlock(h.world, "Arch", {5, 0, 0}, {2, 4, 2});
    open->AddComponent<NavObstacle>()->carve = false;
    SceneObject* marker = h.world.CreateObject("Rocks");
    marker->transform().localPosition = {0, 0, 8};
    auto* rule = marker->AddComponent<NavObstacle>();
    // With no collider on the object the rule's own box is carved: z 6.5 to 9.5, from the ground
    // up to y = 2.
    rule->center = {0, 1, 0};
    rule->size = {3, 2, 3};
    // A disabled collider.
    SceneObject* off = MakeBlock(h.world, "Removed", {-5, 0, 10}, {2, 2, 2});
    off->Get<BoxCollider>()->SetEnabled(false);
    // A rule switched off has no say: the block carves by the default rule.
    SceneObject* ruled = MakeBlock(h.world, "Gatehouse", {5, 0, 10}, {2, 2, 2});
    auto* offRule = ruled->AddComponent<NavObstacle>();
    offRule->carve = false;
    offRule->SetEnabled(false);

    ASSERT_TRUE(surface->BuildNavMesh());
    EXPECT_TRUE(surface->IsWalkable({-5, 0, -10}));
    EXPECT_TRUE(surface->IsWalkable({5, 0, -10}));
    EXPECT_TRUE(surface->IsWalkable({-5, 0, 0}));
    EXPECT_TRUE(surface->IsWalkable({0, 0, -15}));
    EXPECT_TRUE(surface->IsWalkable({5, 0, 0}));
    EXPECT_TRUE(surface->IsWalkable({-5, 0, 10}));
    EXPECT_FALSE(surface->IsWalkable({0, 0, 8}));
    EXPECT_FALSE(surface->IsWalkable({5, 0, 10}));
    // Rocks and Gatehouse. The count also catches a carve that happens to miss the single point
    // probed for each object.
    EXPECT_EQ(surface->carvedCount(), 2);
}

TEST(NavSurface, ABoxTurnedOnTheGroundCarvesItsTurnedFootprint) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    SceneObject* wall = MakeBlock(h.world, "Wall", {0, 0, 0}, {8, 2, 1});
    // The turn takes the wall's long axis to the line from (-2.8, 2.8) to (2.8, -2.8) in x and z.
    wall->transform().SetEulerAngles({0, 45, 0});
    ASSERT_TRUE(surface->BuildNavMesh());
    // Along the wall's diagonal it is solid; along its own x axis at 3 units it is not.
    EXPECT_FALSE(surface->IsWalkable({2, 0, -2}));
    EXPECT_FALSE(surface->IsWalkable({-2, 0, 2}));
    // This point is 3 * sin 45° = 2.1 from the wall's centre line, well beyond the half thickness
    // of 0.5 plus the radius of 0.4. A carve that ignored the turn, or one of the upright box
    // enclosing the turned wall, would cover it.
    EXPECT_TRUE(surface->IsWalkable({3, 0, 0}));
    EXPECT_TRUE(surface->IsWalkable({0, 0, 3}));
}

TEST(NavSurface, AFloatingBoxAboveHeadHeightDoesNotCarve) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    MakeBlock(h.world, "Banner", {0, 2.5f, 0}, {2, 1, 2});  // bottom at 2.5, agent height 2
    MakeBlock(h.world, "Lintel", {0, 1.5f, 6}, {2, 1, 2});  // bottom at 1.5: heads hit it
    // One build judges both boxes: the gap of 2.5 leaves room for an agent of height 2, the gap of
    // 1.5 does not.
    ASSERT_TRUE(surface->BuildNavMesh());
    EXPECT_TRUE(surface->IsWalkable({0, 0, 0}));
    EXPECT_FALSE(surface->IsWalkable({0, 0, 6}));
}

TEST(NavSurface, PathsAndSampledPointsGoRoundWhatIsCarved) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    MakeBlock(h.world, "Castle", {0, 0, 0}, {10, 5, 4});
    ASSERT_TRUE(surface->BuildNavMesh());
    std::vector<Vector3> corners;
    ASSERT_TRUE(surface->CalculatePath({0, 0, -8}, {0, 0, 8}, corners));
    // Start, end and at least one bend; a straight line through the castle would give only two
    // corners.
    ASSERT_GE(corners.size(), 3u);
    EXPECT_LT(FlatDistance(corners.front(), {0, 0, -8}), 0.01f);
    EXPECT_LT(FlatDistance(corners.back(), {0, 0, 8}), 0.01f);
    // Skips the first and last corner. Writing i + 1 < size keeps the unsigned arithmetic from
    // wrapping when the list is short.
    for (size_t i = 1; i + 1 < corners.size(); ++i) EXPECT_GT(std::abs(corners[i].x), 5.0f);  // round an end
    Vector3 hit;
    EXPECT_FALSE(surface->SamplePosition({0, 0, 0}, 1.0f, hit));  // the castle's middle: nothing within 1
    // The walkable edge lies near z = 2.4, which is 1.4 from this point and so within 2. From the
    // centre it is 2.4 away, out of reach of the search radius of 1 used before.
    ASSERT_TRUE(surface->SamplePosition({0, 0, 1}, 2.0f, hit));
    EXPECT_NEAR(hit.z, 2.4f, 0.25f);
}

TEST(NavSurface, WithoutGroundTheBuildFailsWithOneErrorNamingTheObject) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    SceneObject* o = h.world.CreateObject("Field");
    auto* surface = o->AddComponent<NavSurface>();
    // Keeps the surface from building by itself, so the one error counted below comes from the
    // explicit call.
    surface->buildOnStart = false;
    EXPECT_FALSE(surface->BuildNavMesh());
    EXPECT_FALSE(surface->HasNavMesh());
    EXPECT_EQ(h.log.Errors(), 1);
    EXPECT_TRUE(h.log.Contains("NavSurface on \"Field\""));
    EXPECT_TRUE(h.log.Contains("BoxCollider"));
}

TEST(NavSurface, BuildsByItselfWhenItStartsAndIsReadFromContentFields) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    SceneObject* field = h.world.CreateObject("Field");
    auto* surface = field->AddComponent<NavSurface>();
    // Stands in for a ground collider. The box is 1 high with its centre at -0.5, so its top face
    // is at y = 0 as in the other fields.
    surface->size = {10, 1, 10};
    surface->center = {0, -0.5f, 0};
    EXPECT_FALSE(surface->HasNavMesh());
    // buildOnStart keeps its default here, so the first step starts the component and with it the
    // build; the count of 1 shows that it is built once.
    h.world.Step();
    EXPECT_TRUE(surface->HasNavMesh());
    EXPECT_EQ(surface->buildCount(), 1);
    const TypeInfo* info = TypeRegistry::Find("NavSurface");
    ASSERT_NE(info, nullptr);
    // Content refers to these fields by name, so renaming one breaks the lookup even where the C++
    // code still compiles.
    for (const char* f : {"agentRadius", "agentHeight", "agentMaxClimb", "agentMaxSlope", "cellSize", "center", "size",
                          "ignoreLayers", "buildOnStart", "maxAgents"})
        EXPECT_NE(info->FindField(f), nullptr) << f;
    ASSERT_NE(TypeRegistry::Find("NavAgent"), nullptr);
    ASSERT_NE(TypeRegistry::Find("NavObstacle"), nullptr);
}

// ---- agents -------------------------------------------------------------------------

TEST(NavAgent, WalksAroundACastleToItsFarSideNeverEnteringIt) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    const Vector3 castle{0, 0, 0};
    MakeBlock(h.world, "Castle", castle, {10, 5, 4});
    ASSERT_TRUE(surface->BuildNavMesh());
    NavAgent* agent = MakeUnit(h.world, "Warrior", {0, 0, -8});
    ASSERT_TRUE(agent->isOnNavMesh());
    const Vector3 goal{0, 0, 8};
    ASSERT_TRUE(agent->SetDestination(goal));
    EXPECT_TRUE(agent->hasPath());
    EXPECT_FALSE(agent->pathPending());
    // The path goes round: longer than the straight 16 units.
    h.world.Step();
    // Round a castle corner grown by the radius, near (5.4, -2.4), the way is about 7.8 + 4.8 +
    // 7.8 = 20.4 units. The bound of 17 rules out the straight line without fixing the exact
    // corners.
    EXPECT_GT(agent->remainingDistance(), 17.0f);

    float maxSideways = 0;
    // The condition also serves as a check at each evaluation: it tests that the agent is outside
    // the walls and records how far it strays sideways, so a short cut through the castle fails
    // even if the agent arrives.
    bool arrived = h.StepUntil(
        [&] {
            const Vector3 p = agent->transform().position();
            EXPECT_FALSE(InsideBox(p, castle, 5, 2)) << p.x << ", " << p.z;
            maxSideways = std::max(maxSideways, std::abs(p.x));
            return FlatDistance(p, goal) < 0.1f;
        },
        600);
    ASSERT_TRUE(arrived);
    EXPECT_GT(maxSideways, 5.0f);  // it went round an end of the castle
    EXPECT_NEAR(agent->transform().position().y, 0.0f, 0.01f);
    EXPECT_LT(agent->remainingDistance(), 0.1f);
    // It stands at the end: no more motion.
    h.world.StepFrames(30);
    // Looked at again after half a second of rest, so an agent that overshoots or circles its goal
    // would fail here.
    EXPECT_LT(FlatDistance(agent->transform().position(), goal), 0.1f);
    EXPECT_LT(glm::length(agent->velocity()), 0.01f);
}

TEST(NavAgent, FacesWhereItWalksAndMovesAtItsSpeed) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    ASSERT_TRUE(surface->BuildNavMesh());
    // MakeUnit sets the acceleration to 20, so 4 units/s takes 0.2 s to reach. That stretch covers
    // 0.4 units instead of 0.8, which is where the missing 0.4 below comes from.
    NavAgent* agent = MakeUnit(h.world, "Warrior", {0, 0, -10}, 4.0f);
    agent->SetDestination({0, 0, 10});
    h.world.StepSeconds(1.0);
    const Vector3 p = agent->transform().position();
    EXPECT_NEAR(p.x, 0, 0.05f);
    // 1 s at 4 units/s, less the speeding up (0.2 s at 20 units/s²): about 3.6.
    EXPECT_NEAR(p.z, -10 + 3.6f, 0.25f);
    EXPECT_NEAR(glm::length(agent->velocity()), 4.0f, 0.05f);
    const Vector3 f = agent->transform().forward();
    EXPECT_NEAR(f.z, 1.0f, 0.01f);
}

TEST(NavAgent, OrdersGivenToManyAgentsInOneFrameAllTakeEffectAtOnce) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    MakeBlock(h.world, "Castle", {0, 0, 16}, {6, 5, 4});
    ASSERT_TRUE(surface->BuildNavMesh());
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 60; ++i) {
        // Five rows of twelve, from z = -16 to -10. The row number relies on integer division:
        // unit 59 is in column 11 and row 4, at (7.4, -10).
        agents.push_back(
            MakeUnit(h.world, "Unit" + std::to_string(i), {-8.0f + (i % 12) * 1.4f, 0, -16.0f + (i / 12) * 1.5f}));
        agents.back()->SetDestination({0, 0, 16});
    }
    h.world.StepSeconds(0.5);
    // A card use: every unit chooses a new target in the same frame.
    for (NavAgent* a : agents) {
        // The new goals lie behind the whole block, which started at z = -16 or beyond and has
        // been walking towards +z, so a correct new path must point to negative z for every unit.
        ASSERT_TRUE(a->SetDestination({-a->transform().position().x, 0, -18}));
        EXPECT_TRUE(a->hasPath());
        EXPECT_FALSE(a->pathPending());
    }
    h.world.Step();
    // The wish is tested, not the motion: at 20 units/s² an agent walking at 5 units/s needs 0.25
    // s just to come to a halt, so after a single frame its velocity may still point the old way.
    for (NavAgent* a : agents) EXPECT_LT(a->desiredVelocity().z, 0.0f);  // all heading back after that frame
}

TEST(NavAgent, ChangedSpeedAndAccelerationApplyWhileWalking) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    ASSERT_TRUE(surface->BuildNavMesh());
    NavAgent* agent = MakeUnit(h.world, "Warrior", {0, 0, -15}, 6.0f);
    agent->SetDestination({0, 0, 15});
    h.world.StepSeconds(1.0);
    EXPECT_NEAR(glm::length(agent->velocity()), 6.0f, 0.05f);
    // Written straight to the field with no new order. Slowing from 6 to 2 at 20 units/s² takes
    // 0.2 s, so the half second below is enough, and the goal is still far off, so braking for
    // arrival plays no part.
    agent->speed = 2.0f;
    h.world.StepSeconds(0.5);
    EXPECT_NEAR(glm::length(agent->velocity()), 2.0f, 0.05f);
}

TEST(NavAgent, ADisabledAgentStaysPutAndAnEnabledOneWalksOnFromWhereItStands) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    ASSERT_TRUE(surface->BuildNavMesh());
    NavAgent* agent = MakeUnit(h.world, "Warrior", {0, 0, -10});
    agent->SetDestination({0, 0, 10});
    h.world.StepSeconds(0.5);
    agent->SetEnabled(false);
    EXPECT_FALSE(agent->isOnNavMesh());
    // Disabling takes the agent out of the crowd; it is not merely held still inside it.
    EXPECT_EQ(surface->crowd()->agentCount(), 0);
    const Vector3 held = agent->transform().position();
    h.world.StepSeconds(2.0);
    // Compared exactly: nothing may write to the transform of a disabled agent.
    EXPECT_EQ(agent->transform().position(), held);
    EXPECT_EQ(agent->velocity(), Vector3(0));
    EXPECT_FALSE(agent->SetDestination({5, 0, 5}));  // orders to a disabled agent change nothing
    EXPECT_FALSE(agent->Warp({5, 0, 5}));

    // Dragged somewhere else while disabled, then enabled: it starts from there.
    agent->transform().SetPosition({4, 0, -4});
    agent->SetEnabled(true);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_LT(FlatDistance(agent->transform().position(), {4, 0, -4}), 1e-3f);
    EXPECT_TRUE(agent->hasPath());  // its destination survived
    // The goal is the one given before disabling, not the (5, 5) that was refused in between.
    ASSERT_TRUE(h.StepUntil([&] { return FlatDistance(agent->transform().position(), {0, 0, 10}) < 0.1f; }, 600));
}

TEST(NavAgent, AnAgentWhoseObjectIsInactiveMovesNothing) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    ASSERT_TRUE(surface->BuildNavMesh());
    NavAgent* agent = MakeUnit(h.world, "Warrior", {0, 0, -10});
    agent->SetDestination({0, 0, 10});
    h.world.StepSeconds(0.3);
    // The component's own enabled flag is untouched; deactivating its object alone must take the
    // agent off the mesh.
    agent->gameObject()->SetActiveFlag(false);
    const Vector3 held = agent->transform().position();
    h.world.StepSeconds(1.0);
    EXPECT_EQ(agent->transform().position(), held);
    EXPECT_FALSE(agent->isOnNavMesh());
}

TEST(NavAgent, AStoppedAgentHaltsAtOnceKeepsItsPathAndWalksOnWhenResumed) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    ASSERT_TRUE(surface->BuildNavMesh());
    NavAgent* agent = MakeUnit(h.world, "Warrior", {0, 0, -10});
    agent->SetDestination({0, 0, 10});
    h.world.StepSeconds(0.5);
    agent->SetStopped(true);
    EXPECT_TRUE(agent->isStopped());
    // Read without a step in between, so SetStopped itself has to clear the velocity instead of
    // letting the agent brake.
    EXPECT_EQ(agent->velocity(), Vector3(0));
    const Vector3 held = agent->transform().position();
    h.world.StepSeconds(1.0);
    EXPECT_LT(FlatDistance(agent->transform().position(), held), 1e-4f);
    EXPECT_TRUE(agent->hasPath());
    // The way is straight along z, so what is left is the plain difference: an agent halted at z =
    // -8 has 18 units to go.
    EXPECT_NEAR(agent->remainingDistance(), 10 - held.z, 0.01f);
    agent->SetStopped(false);
    ASSERT_TRUE(h.StepUntil([&] { return FlatDistance(agent->transform().position(), {0, 0, 10}) < 0.1f; }, 600));
}

TEST(NavAgent, StopsAtItsStoppingDistanceFromTheEnd) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    ASSERT_TRUE(surface->BuildNavMesh());
    struct Case {
        float stoppingDistance;
        float speed;
    };
    // The fourth case is the hard one. Braking from 12 units/s at 8 units/s² takes 144 / 16 = 9
    // units, far more than the stopping distance of 2, so the agent has to slow down long before
    // it gets there.
    for (Case c : {Case{0.0f, 5}, Case{1.0f, 5}, Case{2.0f, 5}, Case{2.0f, 12}, Case{5.0f, 3}}) {
        NavAgent* agent = MakeUnit(h.world, "Archer", {0, 0, -10}, c.speed);
        agent->stoppingDistance = c.stoppingDistance;
        agent->acceleration = 8.0f;
        agent->SetDestination({0, 0, 5});
        h.world.StepSeconds(8.0);
        const float left = FlatDistance(agent->transform().position(), {0, 0, 5});
        EXPECT_LE(left, c.stoppingDistance + 0.06f)
            << "stopping distance " << c.stoppingDistance << ", speed " << c.speed;
        // Bounded from below as well: coming closer than the stopping distance is as wrong as
        // halting short of it.
        EXPECT_GE(left, c.stoppingDistance - 0.15f)
            << "stopping distance " << c.stoppingDistance << ", speed " << c.speed;
        EXPECT_LT(glm::length(agent->velocity()), 0.01f);
        // The distance is measured to the destination itself, so at rest it is about the stopping
        // distance and not zero.
        EXPECT_NEAR(agent->remainingDistance(), left, 0.02f);
        // The next case starts at the same spot with the same goal, and an agent left standing
        // there would get in its way.
        h.world.DestroyImmediate(agent->gameObject());
    }
}

TEST(NavAgent, ADestinationInsideACastleBecomesTheNearestReachablePoint) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    MakeBlock(h.world, "Castle", {0, 0, 15}, {6, 5, 4});  // z 13..17
    ASSERT_TRUE(surface->BuildNavMesh());
    NavAgent* agent = MakeUnit(h.world, "Warrior", {0, 0, -5});
    agent->stoppingDistance = 0;
    ASSERT_TRUE(agent->SetDestination({0.5f, 0, 15}));  // the castle's middle, as a unit targets it
    // The corrected point, not the one asked for; later checks measure against it.
    const Vector3 end = agent->destination();
    EXPECT_NEAR(end.x, 0.5f, 0.2f);
    EXPECT_NEAR(end.z, 13 - 0.4f, 0.2f);  // the front wall, less the agent's clearance
    ASSERT_TRUE(h.StepUntil([&] { return FlatDistance(agent->transform().position(), end) < 0.1f; }, 600));
    h.world.StepFrames(30);
    EXPECT_LT(FlatDistance(agent->transform().position(), end), 0.1f);
    // Sent from behind the castle to the same middle, a unit stops at the back wall.
    NavAgent* behind = MakeUnit(h.world, "Flanker", {0, 0, 19});
    ASSERT_TRUE(behind->SetDestination({0.5f, 0, 15}));
    // The requested point is 2.4 from both z = 12.6 and z = 17.4, so nearness alone cannot choose
    // between the walls. The side the agent can reach it from decides.
    EXPECT_NEAR(behind->destination().z, 17 + 0.4f, 0.2f);
    EXPECT_EQ(h.log.Errors(), 0);
}

TEST(NavAgent, ADestinationItCannotReachLeadsToTheNearestPointItCan) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    // A pen: four walls round (0, 10); its inside is walkable but cut off.
    MakeBlock(h.world, "PenNorth", {0, 0, 14}, {13, 2, 1});
    MakeBlock(h.world, "PenSouth", {0, 0, 6}, {13, 2, 1});
    MakeBlock(h.world, "PenWest", {-6, 0, 10}, {1, 2, 9});
    // The side walls span z 5.5 to 14.5 and overlap the ends of the other two, so the corners
    // leave no gap to slip through.
    MakeBlock(h.world, "PenEast", {6, 0, 10}, {1, 2, 9});
    ASSERT_TRUE(surface->BuildNavMesh());
    ASSERT_TRUE(surface->IsWalkable({0, 0, 10}));  // the pen's floor exists
    NavAgent* agent = MakeUnit(h.world, "Warrior", {0, 0, -8});
    // Returns true even though the goal is cut off: the order is accepted with a partial path.
    ASSERT_TRUE(agent->SetDestination({0, 0, 10}));
    EXPECT_TRUE(agent->isPathPartial());
    // The agent is also at rest before its first step, so the time condition keeps the wait from
    // ending before it has walked.
    ASSERT_TRUE(h.StepUntil([&] { return glm::length(agent->velocity()) < 1e-3f && Time::time() > 1.0; }, 900));
    const Vector3 p = agent->transform().position();
    // In front of the south wall (z 5.5), outside the pen, the closest it can get.
    EXPECT_NEAR(p.x, 0, 0.3f);
    EXPECT_NEAR(p.z, 5.5f - 0.4f, 0.2f);
}

TEST(NavAgent, ALongFrameDoesNotCarryAnAgentThroughACastle) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    MakeBlock(h.world, "Castle", {0, 0, 0}, {10, 5, 2});
    ASSERT_TRUE(surface->BuildNavMesh());
    NavAgent* agent = MakeUnit(h.world, "Cavalry", {0, 0, -6}, 12.0f);
    agent->SetDestination({0, 0, 6});
    for (int i = 0; i < 20; ++i) {
        // At 12 units/s a step of 0.25 s covers up to 3 units, more than the castle's depth of 2.
        // Only the positions after each step are checked, so the final distance matters too:
        // within 5 s the agent must have found its way round.
        h.world.Step(0.25f);
        EXPECT_FALSE(InsideBox(agent->transform().position(), {0, 0, 0}, 5, 1));
    }
    EXPECT_LT(FlatDistance(agent->transform().position(), {0, 0, 6}), 0.2f);
}

TEST(NavAgent, WarpPutsItOnTheSurfaceAndHandMovesCountAsWarps) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    MakeBlock(h.world, "Castle", {0, 0, 0}, {4, 4, 4});
    ASSERT_TRUE(surface->BuildNavMesh());
    NavAgent* agent = MakeUnit(h.world, "Warrior", {0, 0, -8});
    ASSERT_TRUE(agent->Warp({6, 0, -6}));
    EXPECT_LT(FlatDistance(agent->transform().position(), {6, 0, -6}), 1e-3f);
    // Into the castle: put at its nearest walkable point instead.
    ASSERT_TRUE(agent->Warp({0, 0, 1.5f}));
    // The margin is 0.3 and not the full radius of 0.4, to allow for the cells of the mesh.
    EXPECT_FALSE(InsideBox(agent->transform().position(), {0, 0, 0}, 2, 2, 0.3f));
    // Moving the transform by hand: the agent walks on from there.
    agent->SetDestination({0, 0, -15});
    h.world.StepFrames(2);
    agent->transform().SetPosition({-6, 0, -10});
    // The hand move is noticed during this step, in which the agent may already walk 5 / 60 = 0.08
    // units; hence the looser bound of 0.2.
    h.world.Step();
    EXPECT_LT(FlatDistance(agent->transform().position(), {-6, 0, -10}), 0.2f);
    ASSERT_TRUE(h.StepUntil([&] { return FlatDistance(agent->transform().position(), {0, 0, -15}) < 0.1f; }, 600));
}

TEST(NavAgent, AgentsEnabledBeforeTheSurfaceIsBuiltArePlacedWhenItIs) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    NavAgent* agent = MakeUnit(h.world, "Warrior", {2, 0, -5});
    EXPECT_FALSE(agent->isOnNavMesh());
    // With no mesh there is nothing to plan on, so the destination is stored and the path stays
    // pending until the build.
    EXPECT_TRUE(agent->SetDestination({2, 0, 5}));  // kept
    EXPECT_TRUE(agent->pathPending());
    h.world.StepFrames(10);
    EXPECT_EQ(agent->transform().position(), Vector3(2, 0, -5));
    ASSERT_TRUE(surface->BuildNavMesh());
    // No step lies between the build and these checks, so BuildNavMesh itself has to place waiting
    // agents and plan their paths.
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_TRUE(agent->hasPath());
    ASSERT_TRUE(h.StepUntil([&] { return FlatDistance(agent->transform().position(), {2, 0, 5}) < 0.1f; }, 600));
}

TEST(NavAgent, ClonedAgentsStartOutOfAnyCrowdAndJoinWhereTheyAreCloned) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    ASSERT_TRUE(surface->BuildNavMesh());
    NavAgent* agent = MakeUnit(h.world, "Warrior", {0, 0, -5});
    agent->SetDestination({0, 0, 5});
    h.world.StepFrames(5);
    SceneObject* clone = h.world.CloneObject(*agent->gameObject(), {3, 0, -5}, Quaternion{1, 0, 0, 0});
    auto* cloned = clone->Get<NavAgent>();
    ASSERT_NE(cloned, nullptr);
    EXPECT_TRUE(cloned->isOnNavMesh());
    // A clone that kept the original's index would share its place in the crowd, and the two would
    // move as one.
    EXPECT_NE(cloned->crowdIndex(), agent->crowdIndex());
    // The original is on its way, but its destination is not passed on to the clone.
    EXPECT_FALSE(cloned->hasPath());
    EXPECT_EQ(surface->crowd()->agentCount(), 2);
}

// ---- rebuilding ------------------------------------------------------------------------

TEST(NavSurface, ARebuildKeepsAgentsWhereTheyStandWithTheirDestinations) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    MakeBlock(h.world, "Castle", {0, 0, 16}, {6, 5, 4});
    ASSERT_TRUE(surface->BuildNavMesh());
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 8; ++i) {
        agents.push_back(MakeUnit(h.world, "Unit" + std::to_string(i), {-7.0f + 2.0f * i, 0, -15}));
        agents.back()->SetDestination({-7.0f + 2.0f * i, 0, 8});
    }
    h.world.StepSeconds(1.0);
    std::vector<Vector3> before;
    // Taken after a second of walking, when the agents are near z = -10.6 and at full speed, so a
    // lost position or velocity would show.
    for (NavAgent* a : agents) before.push_back(a->transform().position());

    // An obstacle is placed across their way; the game rebuilds at once.
    MakeBlock(h.world, "Obstacle", {0, 0, 2}, {12, 2, 2});
    ASSERT_TRUE(surface->BuildNavMesh());
    EXPECT_EQ(surface->buildCount(), 2);
    EXPECT_EQ(surface->crowd()->agentCount(), 8);
    // Checked before any further step: the rebuild alone must carry over place, destination and
    // speed.
    for (size_t i = 0; i < agents.size(); ++i) {
        EXPECT_TRUE(agents[i]->isOnNavMesh());
        EXPECT_LT(FlatDistance(agents[i]->transform().position(), before[i]), 1e-3f) << i;
        EXPECT_TRUE(agents[i]->hasPath()) << i;
        EXPECT_GT(glm::length(agents[i]->velocity()), 1.0f) << i;  // no pause
    }
    // Everyone still arrives, going round the obstacle.
    ASSERT_TRUE(h.StepUntil(
        [&] {
            for (NavAgent* a : agents) {
                EXPECT_FALSE(InsideBox(a->transform().position(), {0, 0, 2}, 6, 1));
                // Measured to the destination each agent holds now. The original goals are
                // compared afterwards, so a goal that shifted during the rebuild is noticed as
                // well.
                if (FlatDistance(a->transform().position(), a->destination()) > 0.15f) return false;
            }
            return true;
        },
        1200));
    for (size_t i = 0; i < agents.size(); ++i)
        EXPECT_LT(FlatDistance(agents[i]->transform().position(), {-7.0f + 2.0f * i, 0, 8}), 0.3f)
            << i << ": " << agents[i]->transform().position().x << ", " << agents[i]->transform().position().z;

    // The obstacle expires: destroyed, then the surface is rebuilt at the end of the frame.
    SceneObject* obstacle = h.world.Find("Obstacle");
    h.world.Destroy(obstacle);
    // Destruction takes effect in the step; the rebuild comes after it so that the obstacle's
    // collider is gone when the mesh is made.
    h.world.Step();
    ASSERT_TRUE(surface->BuildNavMesh());
    EXPECT_TRUE(surface->IsWalkable({0, 0, 2}));
    EXPECT_EQ(surface->carvedCount(), 1);
}

TEST(NavSurface, AnAgentWhereANewObstacleStandsIsPutAtTheNearestWalkablePoint) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    ASSERT_TRUE(surface->BuildNavMesh());
    NavAgent* agent = MakeUnit(h.world, "Warrior", {0.5f, 0, 0.3f});
    // The agent is now well inside the block's x and z range of -2 to 2. The nearest free ground
    // is near x = 2.4, about 1.9 away, so the limit of 3 rules out a jump to some distant place.
    MakeBlock(h.world, "Obstacle", {0, 0, 0}, {4, 2, 4});
    ASSERT_TRUE(surface->BuildNavMesh());
    ASSERT_TRUE(agent->isOnNavMesh());
    const Vector3 p = agent->transform().position();
    EXPECT_FALSE(InsideBox(p, {0, 0, 0}, 2, 2, 0.1f));
    EXPECT_LT(FlatDistance(p, {0.5f, 0, 0.3f}), 3.0f);
}

TEST(NavSurface, ACrowdThatIsFullGrowsAndKeepsEveryone) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    // Agents join as they are created, so the fifth one makes the crowd grow while the first four
    // already have destinations that must survive it.
    surface->maxAgents = 4;
    ASSERT_TRUE(surface->BuildNavMesh());
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 10; ++i) {
        agents.push_back(MakeUnit(h.world, "Unit" + std::to_string(i), {-8.0f + 1.5f * i, 0, -10}));
        agents.back()->SetDestination({-8.0f + 1.5f * i, 0, 10});
    }
    EXPECT_EQ(surface->crowd()->agentCount(), 10);
    EXPECT_GE(surface->crowd()->capacity(), 10);
    h.world.StepSeconds(6.0);
    // Six seconds suffice for 20 units at 5 units/s, and lanes 1.5 apart keep the bodies of 0.8
    // width from blocking each other.
    for (NavAgent* a : agents) EXPECT_LT(FlatDistance(a->transform().position(), a->destination()), 0.3f);
}

TEST(NavSurface, RemovingTheSurfaceLeavesAgentsWhereTheyAre) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    NavSurface* surface = MakeField(h.world);
    ASSERT_TRUE(surface->BuildNavMesh());
    NavAgent* agent = MakeUnit(h.world, "Warrior", {0, 0, -10});
    agent->SetDestination({0, 0, 10});
    h.world.StepSeconds(0.5);
    const Vector3 held = agent->transform().position();
    // Takes the surface and its crowd away while an agent is still walking in it. The steps that
    // follow must neither use that crowd nor move the agent.
    h.world.DestroyImmediate(surface->gameObject());
    h.world.StepSeconds(0.5);
    EXPECT_EQ(agent->transform().position(), held);
    EXPECT_FALSE(agent->isOnNavMesh());
}
