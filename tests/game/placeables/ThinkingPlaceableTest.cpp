// A thinking placeable on its own: damage, death, reach, targets and the
// listeners it leaves on them.
#include <gtest/gtest.h>

#include "Harness.h"
#include "engine/core/World.h"
#include "game/placeables/ThinkingPlaceable.h"

namespace {

using Corvalis::Scripts::Placeables::Placeable;
using Corvalis::Scripts::Placeables::ThinkingPlaceable;
using States = ThinkingPlaceable::States;

// An otherwise empty placeable: what the tests see is the behaviour of ThinkingPlaceable itself,
// without anything a unit or building would add.
class Fighter final : public Engine::Behaviour<Fighter, ThinkingPlaceable> {};

// Counts how often each placeable's death reached a plain listener.
struct DeathCounter final : Engine::Behaviour<DeathCounter> {
    int deaths = 0;
    void Count(Placeable*) { ++deaths; }
};

class Placeables : public ::testing::Test {
protected:
    Placeables() { h.world.CreateScene("Test"); }
    Fighter* Make(const char* name, Engine::Vector3 at = {0, 0, 0}) {
        Engine::SceneObject* o = h.world.CreateObject(name);
        o->transform().localPosition = at;
        return o->AddComponent<Fighter>();
    }
    Testing::Harness h;
};

TEST_F(Placeables, DamageLowersHitPointsBelowZeroAndKillsOnce) {
    Fighter* f = Make("F");
    f->hitPoints = 25;
    f->state = States::Attacking;
    auto* counter = f->gameObject()->AddComponent<DeathCounter>();
    f->OnDie.AddListener<&DeathCounter::Count>(counter);

    // Hit points are not held at zero: 25 - 30 gives -5, and the next hit of 10 takes them to -15.
    EXPECT_DOUBLE_EQ(f->SufferDamage(30), -5);
    EXPECT_EQ(f->state, States::Dead);
    EXPECT_DOUBLE_EQ(f->SufferDamage(10), -15) << "a dead placeable still loses hit points";
    EXPECT_EQ(counter->deaths, 1) << "but dies no second time";
}

TEST_F(Placeables, ATargetIsInReachUpToExactlyTheAttackRange) {
    Fighter* a = Make("A");
    Fighter* t = Make("T", {0, 0, 2});
    EXPECT_FALSE(a->IsTargetInRange()) << "no target";
    a->SetTarget(t);
    // The target stands 2 units away, so the range of exactly 2 shows that the border counts as
    // within reach, while 1.99 just misses it.
    const std::pair<float, bool> cases[] = {{2.0f, true}, {1.99f, false}, {2.5f, true}};
    for (auto [range, inReach] : cases) {
        a->attackRange = range;
        EXPECT_EQ(a->IsTargetInRange(), inReach) << "range " << range;
    }
    h.world.Destroy(t->gameObject());
    // The destruction is carried out by the step, after which the attacker's reference to the
    // target is empty.
    h.world.Step();
    EXPECT_FALSE(a->IsTargetInRange()) << "a destroyed target is out of reach";
}

TEST_F(Placeables, BuffDamageMultipliesAndReturnsTheNewDamage) {
    Fighter* f = Make("F");
    f->damage = 20;
    EXPECT_DOUBLE_EQ(f->BuffDamage(1.5f), 30);
    EXPECT_DOUBLE_EQ(f->damage, 30);
}

TEST_F(Placeables, AnAttackerHoldsOneListenerOnItsTargetHoweverOftenItChoosesIt) {
    Fighter* a = Make("A");
    Fighter* t = Make("T");
    // The same target may be chosen over and over. If each choice added a listener there would be
    // 60 here, and the attacker would be told 60 times of one death.
    for (int i = 0; i < 60; ++i) a->SetTarget(t);
    EXPECT_EQ(t->OnDie.Count(), 1u);
    a->SetTarget(nullptr);
    EXPECT_EQ(a->target.Get(), nullptr) << "no target clears it";
}

TEST_F(Placeables, AFormerTargetsDeathSendsTheAttackerBackToIdleAndDropsItsCurrentListener) {
    Fighter* a = Make("A");
    Fighter* former = Make("Former");
    Fighter* current = Make("Current");
    a->SetTarget(former);
    // From here on the attacker listens to both targets, since the change of target removes
    // nothing from the former one.
    a->SetTarget(current);  // a re-target leaves the listener on the former one
    a->state = States::Attacking;
    former->hitPoints = 1;
    // The attacker reacts although this is no longer its target: it gives up its attack, and its
    // listener on the current target is taken off as well.
    former->SufferDamage(1);
    EXPECT_EQ(a->state, States::Idle);
    EXPECT_EQ(current->OnDie.Count(), 0u) << "the listener on the current target goes";
}

TEST_F(Placeables, EveryAttackerOfADyingTargetIsToldEvenThoughEachRemovesItselfDuringTheRaise) {
    Fighter* t = Make("T");
    // Each attacker takes its listener off while the event is still going through the list. A
    // raise that walked the shrinking list directly could skip a neighbour, and three attackers
    // are enough to show that.
    Fighter* attackers[] = {Make("A"), Make("B"), Make("C")};
    for (Fighter* a : attackers) {
        a->SetTarget(t);
        a->state = States::Attacking;
    }
    t->hitPoints = 1;
    t->SufferDamage(5);
    for (Fighter* a : attackers) EXPECT_EQ(a->state, States::Idle) << a->gameObject()->name;
}

// A dead attacker is not revived by its target's death, and a destroyed one is never called.
TEST_F(Placeables, AnAttackersDeathIsFinalEvenWhenItsTargetDiesLater) {
    Fighter* b = Make("B");
    Fighter* corpse = Make("Corpse");
    Fighter* gone = Make("Gone");
    corpse->SetTarget(b);
    gone->SetTarget(b);
    auto* counter = corpse->gameObject()->AddComponent<DeathCounter>();
    corpse->OnDie.AddListener<&DeathCounter::Count>(counter);
    // One hit point each, so that a single hit of 1 kills. Both die before their target does, with
    // their listeners still on it.
    corpse->hitPoints = gone->hitPoints = 1;
    corpse->SufferDamage(1);
    gone->SufferDamage(1);
    // Corpse stays in the scene as a dead placeable while gone is removed entirely; the target's
    // death has to cope with both.
    h.world.Destroy(gone->gameObject());
    h.world.Step();

    b->hitPoints = 1;
    b->SufferDamage(1);
    EXPECT_EQ(corpse->state, States::Dead) << "not back to Idle";
    // This hit is the real proof: had the target's death put the corpse back to Idle, it would
    // count as alive again and die once more here.
    corpse->SufferDamage(1);
    EXPECT_EQ(counter->deaths, 1) << "so it never dies a second time";
    EXPECT_EQ(b->OnDie.Count(), 1u) << "the destroyed attacker's listener was dropped, not called";
}

TEST_F(Placeables, ACloneKeepsWhatWasAuthoredAndNoneOfTheBattle) {
    Fighter* f = Make("F");
    Fighter* t = Make("T");
    f->attackRange = 3;
    f->damage = 7;
    // Target and listener are added before the cloning, so the original carries battle state that
    // the copy must not take over.
    f->SetTarget(t);
    auto* counter = f->gameObject()->AddComponent<DeathCounter>();
    f->OnDie.AddListener<&DeathCounter::Count>(counter);

    auto* copy = h.world.CloneObject(*f->gameObject())->Get<Fighter>();
    EXPECT_FLOAT_EQ(copy->attackRange, 3);
    EXPECT_DOUBLE_EQ(copy->damage, 7);
    // A copied target would come without a listener on it, so the clone has to start with none and
    // choose for itself.
    EXPECT_EQ(copy->target.Get(), nullptr);
    // The original still has the counter listening to it; the clone starts with an empty list, so
    // its death would not be counted as the original's.
    EXPECT_EQ(copy->OnDie.Count(), 0u);
    EXPECT_FALSE(copy->IsRegistered());
}

}  // namespace
