// Area spells: who a pulse hits, when, how often, and what it does without
// its owner or its effect.
#include <gtest/gtest.h>

#include "BattleFixture.h"
#include "engine/render/ParticleSystem.h"
#include "game/effects/ParticleController.h"
#include "game/spells/BuffDamageSpell.h"
#include "game/spells/DamageSpells.h"

namespace {

using namespace Testing;
using Corvalis::Scripts::Controllers::ParticleController;
using Corvalis::Scripts::Spells::BaseAOESpell;
using Corvalis::Scripts::Spells::BlizzardSpell;
using Corvalis::Scripts::Spells::BuffDamageSpell;

// The defaults describe one pulse of radius 3 that deals twice the owner's damage halfway through
// a 1 s effect. Tests override single fields by name, and C++ requires those names in the order in
// which they are declared here.
struct SpellShape {
    float radius = 3;
    int iterations = 1;
    float multiplier = 2;
    int maxTargets = 10;
    bool targetSelf = false;
    float duration = 1.0f;  // of the effect; 0 = no particle system
    float timeStamp = 0.5f;
};

// A spell object cast by `owner` at `at`, built like a spell template's clone.
template <class Spell>
Spell* CastAt(Battle& b, Unit* owner, Engine::Vector3 at, const SpellShape& shape = {}) {
    Engine::SceneObject* root = b.h.world.CreateObject("Spell");
    // The object stays inactive while it is put together, so that nothing runs on a spell whose
    // values and effect are still missing. It is switched on once complete, and only then cast.
    root->SetActiveFlag(false);
    root->transform().localPosition = at;
    auto* spell = root->AddComponent<Spell>();
    spell->radius = shape.radius;
    spell->iterations = shape.iterations;
    spell->multiplier = shape.multiplier;
    spell->maxTargets = shape.maxTargets;
    spell->SetTargetsSelf(shape.targetSelf);
    auto vfx = std::make_unique<Engine::SceneObject>("VFX");
    auto* controller = vfx->AddComponent<ParticleController>();
    // Without a particle system the controller is still made and keeps its strike time, but
    // SetEffect is never called on it.
    if (shape.duration > 0) {
        auto* system = vfx->AddComponent<Engine::ParticleSystem>();
        system->duration = shape.duration;
        controller->SetEffect(system);
    }
    controller->SetTimeStamp(shape.timeStamp);
    spell->SetEffect(controller);
    // Ownership of the effect passes to the spell's object. The controller pointer already given
    // to the spell stays valid, because the object itself is not moved.
    root->AddChild(std::move(vfx));
    root->SetActiveFlag(true);
    spell->Cast(owner);
    return spell;
}

class AreaSpells : public ::testing::Test {
protected:
    Battle b;
    // One frame is played before each test, so the battle has started and its castles are in place
    // before units and spells are added.
    void SetUp() override { b.h.world.Step(); }
    // Units that stand still and never fight, so only the spells change them.
    Unit* Bystander(Engine::Vector3 at, Faction side, double damage) {
        Unit* u = b.Spawn(b.fighterCard, at, side);
        // With no target type the unit looks for nobody to fight, so a change in its hit points or
        // damage must come from a spell.
        u->targetType = Placeable::PlaceableTarget::None;
        u->damage = damage;
        return u;
    }
    Unit* Player(Engine::Vector3 at, double damage = 30) { return Bystander(at, Faction::Player, damage); }
    Unit* Enemy(Engine::Vector3 at) { return Bystander(at, Faction::Opponent, 10); }
    void Settle() { b.h.world.Step(); }  // colliders of new units in place
};

TEST_F(AreaSpells, ADamageSpellHitsEveryEnemyUnitInRangeAtItsStrikeMomentAndNothingElse) {
    Unit* owner = Player({0, 0, -6}, 30);
    Unit* inRange = Enemy({1, 0, 0});
    Unit* alsoInRange = Enemy({-2, 0, 1});
    Unit* outside = Enemy({0, 0, 5});
    Unit* friendInRange = Player({0, 0, 1});
    const double castleBefore = b.opponentsCastle->hitPoints;
    Settle();

    // The owner stands 6 away, outside the radius of 3, while the enemies at (1, 0, 0) and (-2, 0,
    // 1) are about 1 and 2.24 away and the outsider is at 5. A hit takes 30 × 2 = 60 and leaves
    // 40.
    auto* spell = CastAt<BlizzardSpell>(b, owner, {0, 0, 0});  // multiplier 2, strike at 0.5 s of a 1 s effect
    EXPECT_TRUE(spell->Effect()->IsPlayed());
    // The two steps enclose the strike at 0.5 s: the clock stands at 0.45 s for the first check
    // and at 0.55 s for the next ones.
    b.h.world.StepSeconds(0.45);
    EXPECT_DOUBLE_EQ(inRange->hitPoints, 100) << "not before the strike";
    b.h.world.StepSeconds(0.1);
    EXPECT_DOUBLE_EQ(inRange->hitPoints, 40);
    EXPECT_DOUBLE_EQ(alsoInRange->hitPoints, 40);
    ASSERT_NE(inRange->healthBar.Get(), nullptr);
    EXPECT_FLOAT_EQ(inRange->healthBar->Fraction(), 0.4f) << "the bar shows it";
    EXPECT_DOUBLE_EQ(outside->hitPoints, 100);
    EXPECT_DOUBLE_EQ(friendInRange->hitPoints, 100);
    EXPECT_DOUBLE_EQ(owner->hitPoints, 100);
    EXPECT_DOUBLE_EQ(b.opponentsCastle->hitPoints, castleBefore);

    // This brings the clock to 1.05 s, just past the end of the 1 s effect.
    b.h.world.StepSeconds(0.5);
    EXPECT_EQ(b.h.world.FindFirst<BlizzardSpell>(), nullptr) << "gone at the end of its effect";
}

TEST_F(AreaSpells, ABlowToZeroKillsAndTheDeadAreLeftAloneWhileTheySink) {
    Unit* owner = Player({0, 0, -6}, 30);
    Unit* victim = Enemy({1, 0, 0});
    // The body is removed some time after the death. This reference shows later that it still
    // exists, so that the unchanged hit points are read from a living object.
    const Engine::Ref<Unit> stillThere(victim);
    Settle();
    CastAt<BlizzardSpell>(b, owner, {0, 0, 0}, {.multiplier = 4});  // 120 on 100
    b.h.world.StepSeconds(0.6);
    EXPECT_EQ(victim->state, States::Dead);
    EXPECT_DOUBLE_EQ(victim->hitPoints, -20);

    // It still stands (sinking) with its collider on; a second spell leaves it be.
    CastAt<BlizzardSpell>(b, owner, {0, 0, 0});
    b.h.world.StepSeconds(0.6);
    ASSERT_TRUE(stillThere) << "within the sink delay";
    EXPECT_DOUBLE_EQ(victim->hitPoints, -20) << "no damage to the dead";
}

TEST_F(AreaSpells, AFullBufferHitsAtMostItsSizeAndFriendsAndBuildingsTakePlaces) {
    Unit* owner = Player({0, 0, -10}, 10);
    std::vector<Unit*> enemies;
    // The eleven stand from x = -2.5 to 2.5 in steps of 0.5, all well within the radius of 4, so
    // the limit of ten targets is the one thing that can spare any of them.
    for (int i = 0; i < 11; ++i) enemies.push_back(Enemy({-2.5f + 0.5f * static_cast<float>(i), 0, 0}));
    Settle();
    CastAt<BlizzardSpell>(b, owner, {0, 0, 0}, {.radius = 4, .multiplier = 1, .maxTargets = 10});
    b.h.world.StepSeconds(0.6);
    int hit = 0;
    for (Unit* e : enemies) hit += e->hitPoints < 100 ? 1 : 0;
    EXPECT_EQ(hit, 10);

    // The overlap keeps colliders in the order they were made: friends made first fill places.
    for (int i = 0; i < 4; ++i) Player({-1.0f + 0.5f * static_cast<float>(i), 0, 6.5f});
    std::vector<Unit*> second;
    // This row stands around z = 6, and with a radius of 4 the second spell does not reach the
    // first row at z = 0, which would otherwise use up places as well. The four friends were made
    // before these enemies and take 4 of the 10 places, leaving 6.
    for (int i = 0; i < 11; ++i) second.push_back(Enemy({-2.5f + 0.5f * static_cast<float>(i), 0, 6}));
    Settle();
    CastAt<BlizzardSpell>(b, owner, {0, 0, 6}, {.radius = 4, .multiplier = 1, .maxTargets = 10});
    b.h.world.StepSeconds(0.6);
    hit = 0;
    for (Unit* e : second) hit += e->hitPoints < 100 ? 1 : 0;
    EXPECT_EQ(hit, 6) << "four of the ten places went to friendly units";
}

// The game casts only from a merged unit, whose collider is off: the buff
// must still reach its owner.
TEST_F(AreaSpells, ABuffSpellOnItsOwnSideRaisesAlliesDamageEveryPulseMergedOwnerIncluded) {
    Unit* owner = Player({0, 0, 0}, 10);
    Unit* twin = Player({0.5f, 0, 0}, 10);
    Unit* ally = Player({1, 0, 0}, 10);
    Unit* enemy = Enemy({0, 0, 1.5f});
    Settle();
    // The twin is as near to the ally as to the owner, 0.5 from each, so the check on IsMerged
    // below is needed to know that the owner was the one that received it.
    ASSERT_TRUE(twin->TryMerge());
    // The twin is used up by the merge and is removed, so it cannot take part in the pulses.
    b.h.world.Destroy(twin->gameObject());
    Settle();
    ASSERT_TRUE(owner->IsMerged());
    ASSERT_DOUBLE_EQ(owner->damage, 20) << "a merge doubles the damage";
    CastAt<BuffDamageSpell>(b, owner, {0, 0, 0}, {.iterations = 2, .multiplier = 1.5f, .targetSelf = true});
    // The pulses strike at about 0.5 s and 1.5 s, so both are over by now. Each multiplies by 1.5,
    // which makes 2.25 together: the ally goes from 10 to 22.5 and the merged owner from 20 to 45.
    b.h.world.StepSeconds(2.2);
    EXPECT_DOUBLE_EQ(ally->damage, 10 * 2.25);
    EXPECT_DOUBLE_EQ(owner->damage, 20 * 2.25);
    EXPECT_DOUBLE_EQ(enemy->damage, 10);
}

TEST_F(AreaSpells, EachPulseReadsTheOwnersDamageWhileTheOwnerExists) {
    Unit* owner = Player({0, 0, -6}, 10);
    Unit* enemy = Enemy({1, 0, 0});
    Settle();
    CastAt<BlizzardSpell>(b, owner, {0, 0, 0}, {.iterations = 2, .multiplier = 1});
    b.h.world.StepSeconds(0.6);
    EXPECT_DOUBLE_EQ(enemy->hitPoints, 90);
    // The first pulse took 10 and left 90. Had the spell stored the damage at the cast, the second
    // would leave 80; reading it anew takes 25 and leaves 65.
    owner->damage = 25;  // buffed between pulses
    b.h.world.StepSeconds(1.0);
    EXPECT_DOUBLE_EQ(enemy->hitPoints, 65);
}

// The spell used to read its owner at every hit, after the owner was gone.
TEST_F(AreaSpells, ASpellWhoseOwnerIsDestroyedHitsWithTheLastDamageForTheOwnersSide) {
    Unit* owner = Bystander({0, 0, 6}, Faction::Opponent, 15);
    Unit* playerUnit = Player({1, 0, 0});
    Unit* opponentUnit = Enemy({-1, 0, 0});
    Settle();
    auto* spell = CastAt<BlizzardSpell>(b, owner, {0, 0, 0}, {.multiplier = 2});
    // The owner goes after the cast but before the strike at 0.5 s, so the hit has to use a damage
    // and a side that the spell kept for itself.
    b.h.world.Destroy(owner->gameObject());
    b.h.world.StepSeconds(0.6);
    EXPECT_EQ(spell->Owner.Get(), nullptr);
    EXPECT_DOUBLE_EQ(playerUnit->hitPoints, 100 - 30) << "the other side of the owner, with its last damage";
    EXPECT_DOUBLE_EQ(opponentUnit->hitPoints, 100);
    EXPECT_EQ(b.h.log.Errors(), 0);
}

// GetVFXDuration used to read the particle system even when none was authored.
TEST_F(AreaSpells, ASpellWhoseEffectHasNoParticleSystemStillLandsItsHit) {
    Unit* owner = Player({0, 0, -6}, 10);
    Unit* enemy = Enemy({1, 0, 0});
    Settle();
    // With no particle system the effect lasts 0 s, so the strike depends on the time stamp of 0.3
    // s alone.
    auto* spell = CastAt<BlizzardSpell>(b, owner, {0, 0, 0}, {.multiplier = 1, .duration = 0, .timeStamp = 0.3f});
    EXPECT_FLOAT_EQ(spell->Effect()->GetVFXDuration(), 0);
    EXPECT_FALSE(spell->Effect()->IsPlayed());
    b.h.world.StepSeconds(0.35);
    EXPECT_DOUBLE_EQ(enemy->hitPoints, 90);
    // Two frames are enough, because after the last pulse the spell would wait for the rest of its
    // effect, and there is none.
    b.h.world.StepFrames(2);
    EXPECT_EQ(b.h.world.FindFirst<BlizzardSpell>(), nullptr) << "no wait after the hit";
    EXPECT_EQ(b.h.log.Errors(), 0);
}

TEST_F(AreaSpells, NoPulsesMeansNoHitAndTheSpellGoesAtOnce) {
    Unit* owner = Player({0, 0, -6}, 10);
    Unit* enemy = Enemy({1, 0, 0});
    Settle();
    // A strike time of 0 takes away the wait before a pulse as well, so a spell still present
    // after two frames would be one that does not end when it has no pulses.
    CastAt<BlizzardSpell>(b, owner, {0, 0, 0}, {.iterations = 0, .timeStamp = 0});
    b.h.world.StepFrames(2);
    EXPECT_EQ(b.h.world.FindFirst<BlizzardSpell>(), nullptr);
    EXPECT_DOUBLE_EQ(enemy->hitPoints, 100);
}

}  // namespace
