// A unit's own behaviour: facing its target, and what a disabled agent stops.
#include <gtest/gtest.h>

#include "BattleFixture.h"

namespace {

using namespace Testing;

bool SameRotation(const Engine::Quaternion& a, const Engine::Quaternion& b) { return std::abs(glm::dot(a, b)) > 0.9999f; }

TEST(Units, ABlowTurnsTheUnitToItsTargetUnlessTheTargetStandsOnIt) {
    Battle b;
    Unit* u = b.Spawn(b.fighterCard, {0, 0, 0}, Faction::Player);
    Unit* east = b.Spawn(b.fighterCard, {3, 0, 0}, Faction::Opponent);
    u->SetTarget(east);
    u->DealBlow();
    EXPECT_TRUE(SameRotation(u->transform().rotation(), Engine::LookRotation({1, 0, 0})));
    EXPECT_TRUE(u->UnitAnimator()->GetTrigger("Attack"));

    Unit* onTop = b.Spawn(b.fighterCard, {0, 0, 0}, Faction::Opponent);
    onTop->transform().localPosition = u->transform().position();
    u->SetTarget(onTop);
    u->DealBlow();
    EXPECT_TRUE(SameRotation(u->transform().rotation(), Engine::LookRotation({1, 0, 0}))) << "a zero direction keeps the facing";
}

TEST(Units, WithItsAgentDisabledAUnitNeitherActsNorDiesUntilItIsEnabledAgain) {
    Battle b;
    Unit* u = b.Spawn(b.fighterCard, {0, 0, 0}, Faction::Player);
    Unit* foe = b.Spawn(b.fighterCard, {0, 0, 5}, Faction::Opponent);
    u->SetTarget(foe);
    u->Agent()->SetEnabled(false);
    u->Seek();
    EXPECT_EQ(u->state, States::Idle);
    u->state = States::Seeking;
    u->StartAttack();
    EXPECT_EQ(u->state, States::Seeking);
    u->DealBlow();
    EXPECT_LT(u->lastBlowTime, 0) << "no blow";

    EXPECT_DOUBLE_EQ(u->SufferDamage(150), -50);
    EXPECT_NE(u->state, States::Dead) << "it cannot die while dragged";
    EXPECT_TRUE(u->IsRegistered());
    u->Agent()->SetEnabled(true);
    u->SufferDamage(1);
    EXPECT_EQ(u->state, States::Dead) << "the first damage after it is enabled again";
    EXPECT_FALSE(u->IsRegistered());
}

TEST(Units, ActivationTakesTheDataAndTheCard) {
    Battle b;
    b.fighterData->speed = 4.5f;
    Unit* u = b.Spawn(b.fighterCard, {0, 0, 0}, Faction::Opponent);
    EXPECT_EQ(u->GetUnitID(), 1);
    EXPECT_EQ(u->GetUnitType(), Corvalis::Scripts::Data::UnitType::Warrior);
    EXPECT_DOUBLE_EQ(u->MaxHitPoints(), 100);
    EXPECT_FLOAT_EQ(u->Agent()->speed, 4.5f);
    EXPECT_FLOAT_EQ(u->UnitAnimator()->GetFloat("MoveSpeed"), 4.5f);
    auto* capsule = u->GetComponent<Engine::CapsuleCollider>();
    EXPECT_TRUE(capsule->isTrigger);
    EXPECT_FLOAT_EQ(capsule->radius, 0.4f);
    EXPECT_FLOAT_EQ(capsule->center.y, 1);
}

}  // namespace
