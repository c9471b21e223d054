// Pressing, dragging and dropping player units: merges, refusals, and drags
// cut short by deaths and the wave's clean-up. Scripted pointer input through
// the camera above the field.
#include <gtest/gtest.h>

#include "SpawnFixture.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Physics.h"

namespace {

using namespace Testing;
using Corvalis::Scripts::ApplicationCore::RunStats;
using States = ThinkingPlaceable::States;

// Every test, and every round of a looped test, builds its own Drags, so no unit, lock or drag
// carries over from one case to the next. `b` is a shorthand that refers into `s`: `s` has to stay
// declared above it, because members are constructed in that order, and a copied Drags would still
// point at the battle of the original.
struct Drags {
    SpawnBattle s{Options()};
    Battle& b = s.b;

    static SpawnBattle::Options Options() {
        SpawnBattle::Options o;
        o.spawning = false;  // mana and input only: a press spawns nothing
        return o;
    }

    [[nodiscard]] Engine::Vector2 Screen(const Engine::Vector3& world) const { return s.ScreenPointOf(world); }
    // Presses on `u`, moves the pointer to the ground point `to` over `frames`
    // frames, holds there one frame and releases; the frames are played.
    void Drag(Unit* u, const Engine::Vector3& to, int frames = 4) {
        auto& in = Engine::InputSystem::Get();
        // The press aims one unit above the unit's position, at body height, so that the pointer's
        // ray meets the unit's collider instead of passing at its feet.
        in.PressAt(Screen(u->transform().position() + Engine::Vector3(0, 1, 0)));
        // The pointer goes in a straight line on the screen, not on the ground. With 4 frames the
        // steps lie at 1/4, 2/4, 3/4 and 4/4 of the way, so the last one is exactly on `to`. The
        // world is not stepped inside the loop, so the start point, though worked out again each
        // time, stays the same. The cast keeps i / frames from being an integer division.
        for (int i = 1; i <= frames; ++i) in.MoveTo(Screen(to) * (static_cast<float>(i) / frames) + Screen(u->transform().position() + Engine::Vector3(0, 1, 0)) * (1 - static_cast<float>(i) / frames));
        in.Wait(1);
        in.Release();
        // The gesture is scripted first and played here. Beside the moves, the 4 extra frames
        // leave room for the press, the wait and the release, so callers can check the result of
        // the drop straight away.
        b.h.world.StepFrames(frames + 4);
    }
    // Presses on `u` and moves the pointer to `to`, without releasing.
    void Hold(Unit* u, const Engine::Vector3& to) {
        // The button stays down when this returns, so a test can change the battle in the middle
        // of a drag. Ending the gesture is left to the caller.
        auto& in = Engine::InputSystem::Get();
        in.PressAt(Screen(u->transform().position() + Engine::Vector3(0, 1, 0)));
        in.MoveTo(Screen(to));
        b.h.world.StepFrames(3);
    }
    // Units may stand at some height, while drop points are meant to lie on the ground plane.
    // Removing y also makes distances between two flattened points purely horizontal.
    static Engine::Vector3 Flat(Engine::Vector3 v) { return {v.x, 0, v.z}; }
};

TEST(UnitDrag, DroppingAWarriorOnAnEqualOneMergesThemAndTheMergedOneCannotBeDraggedAgain) {
    Drags d;
    // The two start 6 apart, so the merge has to come from the drop and not from where they were
    // spawned.
    Unit* dragged = d.b.Spawn(d.b.fighterCard, {-4, 0, -8}, Faction::Player);
    Unit* partner = d.b.Spawn(d.b.fighterCard, {2, 0, -8}, Faction::Player);
    // One frame puts the colliders of the new units in place; the press and the search for a
    // partner both depend on them.
    d.b.h.world.Step();
    // With 100 starting hit points the merge must give 200. Had it doubled the current value, the
    // result would be 60, so the wound tells the two rules apart.
    partner->hitPoints = 30;  // wounded
    const double damage = partner->damage;

    // The drop lands 1 unit beside the partner, within the merge distance but not on top of it.
    d.Drag(dragged, Drags::Flat(partner->transform().position()) + Engine::Vector3(1, 0, 0));
    EXPECT_TRUE(partner->IsMerged());
    EXPECT_DOUBLE_EQ(partner->hitPoints, 2 * partner->MaxHitPoints()) << "twice the starting hit points, wounded or not";
    EXPECT_DOUBLE_EQ(partner->damage, 2 * damage);
    EXPECT_TRUE(partner->IsSpellReady());
    // The unit dropped is the one given up: it is switched off and leaves the manager's lists,
    // while the partner stays and takes the doubled values.
    EXPECT_FALSE(dragged->gameObject()->activeFlag());
    EXPECT_FALSE(dragged->IsRegistered());
    EXPECT_FALSE(d.b.manager->IsDragging());
    EXPECT_EQ(RunStats::Get().merges.player, 1);
    EXPECT_FALSE(partner->Outlinable() && partner->Outlinable()->frontEnabled);

    const Engine::Vector3 at = partner->transform().position();
    // The same gesture that started a drag before the merge is repeated on the merged unit, so a
    // missing press can be put down to the merge alone.
    d.Hold(partner, at + Engine::Vector3(4, 0, 0));
    EXPECT_FALSE(partner->IsPressed()) << "a merged unit's collider takes no press";
    EXPECT_FALSE(d.b.manager->IsDragging());
    Engine::InputSystem::Get().Release();
    d.b.h.world.StepFrames(2);
}

TEST(UnitDrag, RefusedDropsPutTheUnitBackWhereItWasPressed) {
    enum class Case { OtherCard, TooFar, DragLocked, PointerBarelyMoved, NoDragBesideAPartner };
    // Each case breaks one condition of a merge and leaves the others met: the same card, the
    // distance, the drag lock, or enough pointer travel to count as a drag. The checks at the end
    // are shared, because every refusal must leave the unit in the same state.
    for (Case c : {Case::OtherCard, Case::TooFar, Case::DragLocked, Case::PointerBarelyMoved, Case::NoDragBesideAPartner}) {
        SCOPED_TRACE(static_cast<int>(c));
        Drags d;
        Unit* dragged = d.b.Spawn(d.b.fighterCard, {-4, 0, -8}, Faction::Player);
        // Beside the pressed unit, within reach of a merge: only a drag may merge them.
        const Engine::Vector3 partnerAt = c == Case::NoDragBesideAPartner ? Engine::Vector3(-2.5f, 0, -8) : Engine::Vector3(2, 0, -8);
        Unit* partner = d.b.Spawn(c == Case::OtherCard ? d.b.archerCard : d.b.fighterCard, partnerAt, Faction::Player);
        d.b.h.world.Step();
        // The lock has to be set before the press, as this case is about a drag that may not
        // begin.
        if (c == Case::DragLocked) d.b.manager->LockDrag();
        const Engine::Vector3 start = dragged->transform().position();
        // An offset of 3.5 is beyond the merge distance and 1 is within it. The case with another
        // card keeps the offset of 1, so that distance cannot be the reason for its refusal.
        Engine::Vector3 to = Drags::Flat(partner->transform().position()) + Engine::Vector3(c == Case::TooFar ? 3.5f : 1, 0, 0);
        if (c == Case::PointerBarelyMoved || c == Case::NoDragBesideAPartner) {
            // Half a pixel of travel: a press, never a drag.
            auto& in = Engine::InputSystem::Get();
            const Engine::Vector2 p = d.Screen(start + Engine::Vector3(0, 1, 0));
            in.PressAt(p);
            in.MoveTo(p + Engine::Vector2(0.5f, 0));
            in.Release();
            d.b.h.world.StepFrames(5);
        } else {
            d.Drag(dragged, to);
        }
        // This guards the test itself: if the pair stood out of reach, the missing merge would
        // prove nothing about the missing drag. The partner was placed at x = -2.5, which is 1.5
        // from the pressed unit at -4.
        if (c == Case::NoDragBesideAPartner) {
            EXPECT_LT(glm::distance(dragged->transform().position(), partner->transform().position()), dragged->MaxMergeDistance());
        }
        EXPECT_FALSE(partner->IsMerged());
        EXPECT_TRUE(dragged->IsRegistered());
        EXPECT_TRUE(dragged->gameObject()->activeFlag());
        EXPECT_LT(glm::distance(dragged->transform().position(), start), 0.3f) << "back where it was pressed (it walks on after)";
        // A press switches the agent off, and a unit put back without it would stand idle for
        // good, so its return is checked along with the position.
        EXPECT_TRUE(dragged->Agent()->enabled());
        EXPECT_FALSE(dragged->IsPressed());
        EXPECT_FALSE(d.b.manager->IsDragging());
    }
}

TEST(UnitDrag, AMergeReachesJustInsideTheMergeDistanceAndNoFurther) {
    // Straight distance between the two, against the reach; exactly the reach is out of it.
    const std::pair<float, bool> cases[] = {{-0.01f, true}, {0.0f, false}, {0.01f, false}};
    for (const auto& [past, merges] : cases) {
        SCOPED_TRACE(past);
        Drags d;
        Unit* dropped = d.b.Spawn(d.b.fighterCard, {0, 0, -8}, Faction::Player);
        Unit* partner = d.b.Spawn(d.b.fighterCard, {3, 0, -8}, Faction::Player);
        d.b.h.world.Step();
        // Both positions are set by hand after the step, because a played frame may have moved the
        // units, and an offset of 0.01 leaves no room for that. With the dropped unit at x = 0,
        // the partner's x is the distance between them.
        dropped->transform().SetPosition({0, 0, -8});
        partner->transform().SetPosition({dropped->MaxMergeDistance() + past, 0, -8});
        // The merge search asks the physics world, which would otherwise still hold the colliders
        // where they were before the two were moved.
        Engine::Physics::SyncTransforms();
        // Calling the merge directly leaves out the pointer, whose conversion from pixels to
        // ground could not hit a distance this finely.
        EXPECT_EQ(dropped->TryMerge(), merges);
        EXPECT_EQ(partner->IsMerged(), merges);
    }
}

TEST(UnitDrag, TheDeadCannotBePressed) {
    Drags d;
    Unit* body = d.b.Spawn(d.b.fighterCard, {-4, 0, -8}, Faction::Player);
    d.b.h.world.Step();
    // The damage is far beyond any hit points, so one blow kills. The death is then checked after
    // a played frame.
    body->SufferDamage(1e9);
    d.b.h.world.Step();
    ASSERT_EQ(body->state, States::Dead);
    // Were the body already gone, the press would miss it for a trivial reason and the test would
    // pass without showing anything.
    ASSERT_TRUE(body->gameObject()->activeInTree()) << "the body lies on the field a while";
    const Engine::Vector3 at = body->transform().position();
    d.Hold(body, at + Engine::Vector3(4, 0, 2));
    EXPECT_FALSE(body->IsPressed());
    EXPECT_FALSE(d.b.manager->IsDragging());
    Engine::InputSystem::Get().Release();
    d.b.h.world.StepFrames(3);
    // Putting back a living unit switches its agent on again; the press and release here must not
    // do that for a body.
    EXPECT_FALSE(body->Agent()->enabled()) << "a body never walks again";
    EXPECT_LT(glm::distance(body->transform().position(), at), 0.01f);
}

TEST(UnitDrag, EveryOutlineADragLitGoesOffWhenItEnds) {
    enum class End { PutBack, Merged, DraggedUnitDestroyed };
    // A drag can end with the unit put back, merged or destroyed, and each way has to clear the
    // same lights: those at the start of the path as well as those at its end.
    for (End end : {End::PutBack, End::Merged, End::DraggedUnitDestroyed}) {
        SCOPED_TRACE(static_cast<int>(end));
        Drags d;
        Unit* dragged = d.b.Spawn(d.b.fighterCard, {-6, 0, -12}, Faction::Player);
        Unit* nearStart = d.b.Spawn(d.b.fighterCard, {-4, 0, -12}, Faction::Player);
        // Further from the start than the partners' light reaches, beside the drop.
        Unit* atDrop = d.b.Spawn(d.b.fighterCard, {6, 0, 8}, Faction::Player);
        d.b.h.world.Step();
        // An offset of 0.5 merges on release, while 3.5 is out of reach and sends the unit back.
        // The destroyed unit uses 3.5 too, so its drag cannot end in a merge.
        const Engine::Vector3 drop = Drags::Flat(atDrop->transform().position()) + Engine::Vector3(end == End::Merged ? 0.5f : 3.5f, 0, 0);
        auto& in = Engine::InputSystem::Get();
        const Engine::Vector2 from = d.Screen(dragged->transform().position() + Engine::Vector3(0, 1, 0));
        in.PressAt(from);
        // The way is cut into 20 small moves, so that there are frames in which the unit is still
        // near its start and `nearStart` can be seen lit.
        for (int i = 1; i <= 20; ++i) in.MoveTo(glm::mix(from, d.Screen(drop), static_cast<float>(i) / 20));
        d.b.h.world.StepFrames(3);
        ASSERT_TRUE(dragged->IsDragging());
        EXPECT_TRUE(nearStart->Outlinable()->frontEnabled) << "lit where the drag began";
        d.b.h.world.StepFrames(20);
        ASSERT_TRUE(dragged->IsDragging());
        // For the merging case the drop is at (6.5, 8) and `nearStart` at (-4, -12), which is 10.5
        // and 20 apart, or about 22.6. Being this far away shows that the unit has really left the
        // neighbourhood of its first partner.
        ASSERT_GT(glm::distance(Drags::Flat(dragged->transform().position()), Drags::Flat(nearStart->transform().position())), 20.0f);
        EXPECT_TRUE(atDrop->Outlinable()->frontEnabled) << "lit where it goes";
        if (end == End::DraggedUnitDestroyed) {
            // The unit vanishes while the button is still down, so the release that follows has no
            // dragged unit to reach. The lights and the manager's drag flag must be cleared all
            // the same.
            d.b.h.world.Destroy(dragged->gameObject());
            d.b.h.world.Step();
        }
        in.Release();
        d.b.h.world.StepFrames(3);
        EXPECT_EQ(atDrop->IsMerged(), end == End::Merged);
        EXPECT_FALSE(nearStart->Outlinable()->frontEnabled);
        EXPECT_FALSE(atDrop->Outlinable()->frontEnabled);
        EXPECT_FALSE(d.b.manager->IsDragging());
    }
}

TEST(UnitDrag, APointerThatLeavesTheFieldCancelsTheDragAndTapsAreTakenAgain) {
    Drags d;
    Unit* dragged = d.b.Spawn(d.b.fighterCard, {-4, 0, -8}, Faction::Player);
    d.b.h.world.Step();
    const Engine::Vector3 start = dragged->transform().position();
    d.Hold(dragged, {4, 0, -4});
    // The checks after the pointer leaves would also pass if no drag had ever begun, so the drag
    // is confirmed first.
    ASSERT_TRUE(d.b.manager->IsDragging());
    Engine::InputSystem::Get().MoveTo(d.Screen({0, 0, 200}));  // far beyond the ground: the ray meets no field
    d.b.h.world.StepFrames(2);
    EXPECT_FALSE(dragged->IsPressed());
    EXPECT_LT(glm::distance(dragged->transform().position(), start), 0.3f) << "back where it was pressed";
    EXPECT_FALSE(d.b.manager->IsDragging()) << "no release will come to say so";
    // The button comes up after the drag was already cancelled, and this late release is played
    // too.
    Engine::InputSystem::Get().Release();
    d.b.h.world.StepFrames(2);
}

TEST(UnitDrag, OpponentUnitsIgnorePresses) {
    Drags d;
    Unit* foe = d.b.Spawn(d.b.fighterCard, {0, 0, 0}, Faction::Opponent);
    d.b.h.world.Step();
    // This is the gesture that drags a player's unit in the other tests, so the side is what makes
    // the difference.
    d.Hold(foe, {4, 0, 0});
    EXPECT_FALSE(foe->IsPressed());
    EXPECT_FALSE(d.b.manager->IsDragging());
}

TEST(UnitDrag, APartnerKilledDuringTheDragIsNoPartner) {
    Drags d;
    Unit* dragged = d.b.Spawn(d.b.fighterCard, {-4, 0, -8}, Faction::Player);
    Unit* partner = d.b.Spawn(d.b.fighterCard, {2, 0, -8}, Faction::Player);
    d.b.h.world.Step();
    const Engine::Vector3 to = Drags::Flat(partner->transform().position()) + Engine::Vector3(1, 0, 0);
    // The pointer rests 1 unit beside the partner, so a release at this moment would merge the
    // two.
    d.Hold(dragged, to);
    ASSERT_TRUE(dragged->IsDragging());
    EXPECT_TRUE(partner->Outlinable()->frontEnabled) << "a possible partner lights up";
    // The partner dies while the dragged unit still hovers over it. Its light has to go off before
    // the release, and the release has to find nobody to merge with.
    partner->SufferDamage(1e9);
    d.b.h.world.StepFrames(2);
    EXPECT_FALSE(partner->Outlinable()->frontEnabled) << "a corpse is not lit up again";
    Engine::InputSystem::Get().Release();
    d.b.h.world.StepFrames(2);
    EXPECT_FALSE(partner->IsMerged());
    EXPECT_TRUE(dragged->IsRegistered());
    EXPECT_FALSE(d.b.manager->IsDragging());
}

TEST(UnitDrag, AUnitKilledWhileDraggedDiesWhenPutBackAndAUnitDestroyedMidDragEndsTheDrag) {
    Drags d;
    Unit* dragged = d.b.Spawn(d.b.fighterCard, {-4, 0, -8}, Faction::Player);
    d.b.h.world.Step();
    d.Hold(dragged, {4, 0, -4});
    ASSERT_TRUE(dragged->IsDragging());
    dragged->SufferDamage(1e9);
    // The damage is taken but the death is put off while the agent is off. The state is read at
    // once, without a frame in between, and the unit must still be registered.
    EXPECT_NE(dragged->state, States::Dead) << "a dragged unit cannot die";
    EXPECT_TRUE(dragged->IsRegistered());
    Engine::InputSystem::Get().Release();
    d.b.h.world.StepFrames(2);
    EXPECT_EQ(dragged->state, States::Dead) << "it dies once put back";
    EXPECT_FALSE(dragged->IsRegistered());
    EXPECT_FALSE(d.b.manager->IsDragging());

    // The second half runs in the same battle on purpose: its drag can start only if the first
    // one, which ended in a death, left nothing behind.
    Unit* other = d.b.Spawn(d.b.fighterCard, {-2, 0, -8}, Faction::Player);
    d.b.h.world.Step();
    d.Hold(other, {4, 0, -4});
    ASSERT_TRUE(d.b.manager->IsDragging());
    d.b.h.world.Destroy(other->gameObject());
    d.b.h.world.Step();
    EXPECT_FALSE(d.b.manager->IsDragging()) << "taps are not refused for the rest of the match";
    Engine::InputSystem::Get().Release();
    d.b.h.world.StepFrames(2);
}

}  // namespace
