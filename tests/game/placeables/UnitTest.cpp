// A unit's own behaviour: facing its target, what a disabled agent stops,
// levels, merging, its spell and its highlight.
#include <gtest/gtest.h>

#include <cmath>

#include "BattleFixture.h"
#include "engine/content/ContentDatabase.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/data/UpgradeMultiplicatorsSO.h"
#include "game/effects/ParticleController.h"
#include "game/placeables/ArcherUnit.h"
#include "game/placeables/CavalryUnit.h"
#include "game/placeables/InfantryUnit.h"
#include "game/placeables/MageUnit.h"
#include "game/spells/DamageSpells.h"

namespace {

using namespace Testing;

// The joined lines are added to a failed check on the error count, so the report shows what was
// logged and not just how many errors there were.
std::string LogText(const Engine::CapturedLog& log) {
    std::string out;
    for (const auto& line : log.Lines()) out += line.text + "\n";
    return out;
}

// A quaternion and its negative describe the same rotation, hence the absolute value. For unit
// quaternions the dot product is the cosine of half the angle between them, so 0.9999 lets through
// a difference of about 1.6 degrees.
bool SameRotation(const Engine::Quaternion& a, const Engine::Quaternion& b) { return std::abs(glm::dot(a, b)) > 0.9999f; }

TEST(Units, ABlowTurnsTheUnitToItsTargetUnlessTheTargetStandsOnIt) {
    Battle b;
    Unit* u = b.Spawn(b.fighterCard, {0, 0, 0}, Faction::Player);
    Unit* east = b.Spawn(b.fighterCard, {3, 0, 0}, Faction::Opponent);
    // The target is set by hand and the blow dealt directly, with no frame played, so nothing but
    // DealBlow can have turned the unit.
    u->SetTarget(east);
    u->DealBlow();
    EXPECT_TRUE(SameRotation(u->transform().rotation(), Engine::LookRotation({1, 0, 0})));
    EXPECT_TRUE(u->UnitAnimator()->GetTrigger("Attack"));

    Unit* onTop = b.Spawn(b.fighterCard, {0, 0, 0}, Faction::Opponent);
    // The exact position is copied so that the direction to the target is zero and not merely
    // short. Such a direction cannot be normalised, and the unit has to keep facing east from the
    // blow before.
    onTop->transform().localPosition = u->transform().position();
    u->SetTarget(onTop);
    u->DealBlow();
    EXPECT_TRUE(SameRotation(u->transform().rotation(), Engine::LookRotation({1, 0, 0}))) << "a zero direction keeps the facing";
}

TEST(Units, WithItsAgentDisabledAUnitNeitherActsNorDies) {
    Battle b;
    Unit* u = b.Spawn(b.fighterCard, {0, 0, 0}, Faction::Player);
    Unit* foe = b.Spawn(b.fighterCard, {0, 0, 5}, Faction::Opponent);
    u->SetTarget(foe);
    // Switching the agent off is how a press holds a unit still, so this stands for a drag without
    // needing any pointer input.
    u->Agent()->SetEnabled(false);
    u->Seek();
    EXPECT_EQ(u->state, States::Idle);
    // The state is forced to Seeking so that StartAttack has something to change. If the test
    // stayed in Idle, a refusal could come from the state and not from the agent.
    u->state = States::Seeking;
    u->StartAttack();
    EXPECT_EQ(u->state, States::Seeking);
    u->DealBlow();
    // The time of the last blow is negative until a blow is dealt, so a value still below zero
    // shows that DealBlow returned without striking.
    EXPECT_LT(u->lastBlowTime, 0) << "no blow";
    // SufferDamage returns the hit points left, here 100 - 150 = -50. The damage counts even now;
    // what waits is the death.
    EXPECT_DOUBLE_EQ(u->SufferDamage(150), -50);
    b.h.world.Step();
    EXPECT_NE(u->state, States::Dead) << "it cannot die while dragged";
    EXPECT_TRUE(u->IsRegistered());
}

// A unit brought below 0 while pressed used to fight on after its release
// until something hit it again.
TEST(Units, AUnitLeftWithoutHitPointsWhilePressedDiesInTheFrameItIsReleasedOnce) {
    Battle b;
    Unit* u = b.Spawn(b.fighterCard, {0, 0, 0}, Faction::Player);
    auto counterObject = b.h.world.CreateObject("Counter");
    // The counter is a component because listeners are bound to an object and one of its methods.
    // Count takes a Placeable* to match what OnDie passes, though it has no use for it.
    struct CountingComponent final : Engine::Behaviour<CountingComponent> {
        int n = 0;
        void Count(Placeable*) { ++n; }
    };
    auto* counter = counterObject->AddComponent<CountingComponent>();
    u->OnDie.AddListener<&CountingComponent::Count>(counter);

    u->Agent()->SetEnabled(false);  // pressed
    u->SufferDamage(500);           // 100 - 500 = -400
    // Several frames pass with -400 hit points, so a death check that ignored the disabled agent
    // would show here.
    b.h.world.StepFrames(3);
    EXPECT_EQ(counter->n, 0);
    u->Agent()->SetEnabled(true);  // released
    b.h.world.Step();
    EXPECT_EQ(u->state, States::Dead) << "it dies in the frame of its release";
    EXPECT_FALSE(u->IsRegistered());
    // The hit points stay below zero after the death, so a check repeated in each frame could
    // announce it again. Five more frames give it the chance, and the count must still be 1.
    b.h.world.StepFrames(5);
    EXPECT_EQ(counter->n, 1) << "once";
}

TEST(Units, ActivationTakesTheDataAndTheCard) {
    Battle b;
    // The speed is changed before the spawn, because activation is what hands it to the agent and
    // to the animator. Both are checked, since the walking animation has to keep pace with the
    // movement.
    b.fighterData->speed = 4.5f;
    Unit* u = b.Spawn(b.fighterCard, {0, 0, 0}, Faction::Opponent);
    EXPECT_EQ(u->GetUnitID(), 1);
    EXPECT_EQ(u->GetUnitType(), Corvalis::Scripts::Data::UnitType::Warrior);
    EXPECT_DOUBLE_EQ(u->MaxHitPoints(), 100);
    EXPECT_FLOAT_EQ(u->Agent()->speed, 4.5f);
    EXPECT_FLOAT_EQ(u->UnitAnimator()->GetFloat("MoveSpeed"), 4.5f);
    auto* capsule = u->Get<Engine::CapsuleCollider>();
    // As a trigger the capsule is found by rays and overlap searches but does not push other
    // bodies away.
    EXPECT_TRUE(capsule->isTrigger);
    EXPECT_FLOAT_EQ(capsule->radius, 0.4f);
    EXPECT_FLOAT_EQ(capsule->center.y, 1);
}

// ---- levels ------------------------------------------------------------------------------------------

// The scaling rule in single precision, as a player's numbers are computed.
double Scaled(float base, float multiplier, int level) {
    // Level 0 would give the base itself and each level multiplies once more, so level 2 with a
    // multiplier of 1.5 turns 100 into 225. Working in double throughout would give slightly
    // different digits at high levels, and the exact comparisons in the level test would fail.
    return static_cast<double>(base * std::pow(multiplier, static_cast<float>(level)));
}

// A row gives both of the card's levels, so the expected level shows which of them the deck
// selected. `kind` may be a reference because the objects that typeid yields live until the
// program ends.
struct LevelCase {
    const char* card;
    const std::type_info& kind;
    Faction side;
    DeckType deck;
    int idleLevel, activeLevel, wave;
    int expectedLevel;
};

// GoogleTest finds this overload through the argument's type and uses it when it reports a
// parameter. Without it the struct would be printed as raw bytes.
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.card << " at level " << c.expectedLevel; }

class UnitLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(UnitLevels, TheShippedUnitsGetTheirCardsLevelScaledByTheShippedMultipliers) {
    const LevelCase& c = GetParam();
    Battle b;
    auto& content = Engine::ContentDatabase::Install(b.h.world);
    auto* shipped = content.LoadAsset<Corvalis::Scripts::Data::UpgradeMultiplicatorsSO>("data/progression/upgrade_multiplicators.json");
    ASSERT_NE(shipped, nullptr);
    // The battle keeps its own multiplier object, so the shipped values are copied into it before
    // the spawn. The units then scale by the same numbers that the expected values are computed
    // from.
    b.multiplicators->hitpoints = shipped->hitpoints;
    b.multiplicators->damage = shipped->damage;
    auto* card = content.LoadAsset<CardDataSO>(c.card);
    ASSERT_NE(card, nullptr) << c.card;
    // Spawning reads the level from the card, so both levels must be written before the unit is
    // made. They are written to the loaded card itself, not to a copy.
    card->CardIdleLevel = c.idleLevel;
    card->CardActiveLevel = c.activeLevel;
    // These two settings feed the opponent's level bonus, and the wave is the other part of it.
    // The loop below has the player win until the wanted wave is reached; it must run before the
    // spawn, as a unit takes its level when it appears.
    b.settings->SetMaxWaves(10);
    b.settings->SetWaveIncrement(5);
    while (b.manager->GetCurrentWave() < c.wave) b.manager->OnWinnerCheck(Faction::Player);

    Unit* u = b.Spawn(card, {0, 0, 0}, c.side, c.deck);
    ASSERT_NE(u, nullptr);
    // Dereferencing the pointer makes typeid report the class the object really has. Applied to
    // the pointer it would say Unit* in every case.
    EXPECT_EQ(typeid(*u), c.kind);
    const PlaceableDataSO& data = *card->PlaceablesData[0];
    // Hit points and damage have separate multipliers, so each is checked against its own and
    // mixing them up would show.
    EXPECT_DOUBLE_EQ(u->MaxHitPoints(), Scaled(data.hitPoints, shipped->hitpoints, c.expectedLevel));
    EXPECT_DOUBLE_EQ(u->hitPoints, u->MaxHitPoints());
    EXPECT_DOUBLE_EQ(u->damage, Scaled(data.damagePerAttack, shipped->damage, c.expectedLevel));
    EXPECT_NE(u->SpellPrefab(), nullptr) << "every shipped unit carries a spell";
    EXPECT_EQ(b.h.log.Errors(), 0) << LogText(b.h.log);
}

using Corvalis::Scripts::Placeables::ArcherUnit;
using Corvalis::Scripts::Placeables::CavalryUnit;
using Corvalis::Scripts::Placeables::InfantryUnit;
using Corvalis::Scripts::Placeables::MageUnit;

// The player's rows pair a deck with two levels: the archer with idle level 3 and active level 5
// gets 3 from the idle deck, and the warrior with 3 and 120 gets 120 from the active one. Levels
// in the hundreds check that the scaling still agrees where rounding has the most room to grow.
INSTANTIATE_TEST_SUITE_P(
    Shipped, UnitLevels,
    ::testing::Values(
        // card, kind, side, deck, idle level, active level, wave → level
        LevelCase{"data/cards/warrior.json", typeid(InfantryUnit), Faction::Player, DeckType::Active, 3, 1, 1, 1},
        LevelCase{"data/cards/warrior.json", typeid(InfantryUnit), Faction::Player, DeckType::Active, 3, 120, 1, 120},
        LevelCase{"data/cards/archer.json", typeid(ArcherUnit), Faction::Player, DeckType::Idle, 3, 5, 1, 3},
        LevelCase{"data/cards/archer.json", typeid(ArcherUnit), Faction::Player, DeckType::Active, 3, 200, 1, 200},
        LevelCase{"data/cards/mage.json", typeid(MageUnit), Faction::Player, DeckType::Active, 1, 1, 1, 1},
        LevelCase{"data/cards/mage.json", typeid(MageUnit), Faction::Player, DeckType::Idle, 250, 1, 1, 250},
        LevelCase{"data/cards/cavalry.json", typeid(CavalryUnit), Faction::Player, DeckType::Active, 1, 1, 1, 1},
        LevelCase{"data/cards/cavalry.json", typeid(CavalryUnit), Faction::Player, DeckType::Active, 1, 300, 1, 300},
        // The opponent: wave + floor(0.6 × 5 × (10 div 5 − 1)) = wave + 3, whatever the card says.
        LevelCase{"data/cards/opponent/warrior.json", typeid(InfantryUnit), Faction::Opponent, DeckType::Active, 9, 9, 1, 4},
        LevelCase{"data/cards/opponent/cavalry.json", typeid(CavalryUnit), Faction::Opponent, DeckType::Active, 9, 9, 7, 10}),
    [](const ::testing::TestParamInfo<LevelCase>& info) {
        // The name is cut from the path: "data/cards/opponent/warrior.json" becomes
        // "warrior.json", then "warrior", and the test is called Opponent_warrior_Level4.
        // GoogleTest accepts only letters, digits and underscores here and needs the names to
        // differ, so a new row must not repeat side, card and level of another.
        std::string card = info.param.card;
        card = card.substr(card.rfind('/') + 1);
        card = card.substr(0, card.find('.'));
        return std::string(info.param.side == Faction::Opponent ? "Opponent" : "Player") + "_" + card + "_Level" +
               std::to_string(info.param.expectedLevel);
    });

TEST(Units, OpponentLevelsTakeNoBonusWithoutAWaveIncrement) {
    Battle b;
    b.settings->SetMaxWaves(10);
    // The bonus divides the number of waves by the increment, so an increment of zero must be
    // caught before the division. What remains is the bare wave number, which is 1 in a new
    // battle.
    b.settings->SetWaveIncrement(0);
    EXPECT_EQ(Unit::LevelFor(Faction::Opponent, b.fighterCard, DeckType::Active, *b.manager), 1);
    b.settings->SetWaveIncrement(5);
    b.settings->SetMaxWaves(5);
    EXPECT_EQ(Unit::LevelFor(Faction::Opponent, b.fighterCard, DeckType::Active, *b.manager), 1) << "5 div 5 - 1 = 0";
}

// ---- merging and the spell --------------------------------------------------------------------------------

// A damage spell template: hits `radius` around it for the owner's damage × multiplier, 0.2 s after the cast.
Engine::Template* SlashTemplate(Battle& b, float radius, float multiplier) {
    // The object tree is built by hand and then given to a Template that the battle owns, so the
    // returned pointer is good for as long as the battle lives. Storing more templates later does
    // not disturb it, since the list holds pointers.
    auto root = std::make_unique<Engine::SceneObject>("Slash");
    auto* spell = root->AddComponent<Corvalis::Scripts::Spells::SlashSpell>();
    spell->radius = radius;
    spell->multiplier = multiplier;
    auto vfx = std::make_unique<Engine::SceneObject>("VFX");
    // The effect lasts longer than the 0.2 s to the strike, so the hit falls inside it.
    vfx->AddComponent<Engine::ParticleSystem>()->duration = 0.5f;
    auto* controller = vfx->AddComponent<Corvalis::Scripts::Controllers::ParticleController>();
    controller->SetEffect(vfx->Get<Engine::ParticleSystem>());
    controller->SetTimeStamp(0.2f);
    spell->SetEffect(controller);
    // Moving the unique_ptr hands over ownership but leaves the object where it is, so the
    // controller pointer given to the spell above stays valid.
    root->AddChild(std::move(vfx));
    b.templates.push_back(std::make_unique<Engine::Template>("templates/test/slash.json", std::move(root)));
    return b.templates.back().get();
}

TEST(Units, AMergedUnitsNextBlowCastsItsSpellAndHitsOnlyEnemiesInItsRadius) {
    Battle b;
    // The spell is set on the card's data before either unit is spawned, so that both are made
    // with it.
    b.fighterData->spellPrefab = SlashTemplate(b, 2.5f, 2);
    Unit* merged = b.Spawn(b.fighterCard, {0, 0, 0}, Faction::Player);
    Unit* dropped = b.Spawn(b.fighterCard, {1.5f, 0, 0}, Faction::Player);
    Unit* friendInRange = b.Spawn(b.archerCard, {-1, 0, 0}, Faction::Player);
    Unit* enemyNear = b.Spawn(b.fighterCard, {0, 0, 1.2f}, Faction::Opponent);
    Unit* enemyFar = b.Spawn(b.fighterCard, {0, 0, 4}, Faction::Opponent);
    // The merge below and the spell's strike both look for colliders near a point, and those of
    // freshly spawned units are ready only after a step.
    b.h.world.Step();  // colliders in place

    // The dropped unit makes the call and the one standing near it receives the merge. Its hit
    // points go from 100 to 200 and its damage from 10 to 20.
    ASSERT_TRUE(dropped->TryMerge());
    EXPECT_TRUE(merged->IsMerged());
    EXPECT_TRUE(merged->IsSpellReady());
    EXPECT_DOUBLE_EQ(merged->hitPoints, 200);
    EXPECT_DOUBLE_EQ(merged->damage, 20);
    EXPECT_FALSE(dropped->IsMerged());

    merged->SetTarget(enemyNear);
    // While a spell is ready a blow is spent on casting it: the Cast trigger is set in place of
    // Attack, and the spell is used up at once, before it has hit anything.
    merged->DealBlow();
    EXPECT_TRUE(merged->UnitAnimator()->GetTrigger("Cast"));
    EXPECT_FALSE(merged->UnitAnimator()->GetTrigger("Attack"));
    EXPECT_FALSE(merged->IsSpellReady());
    // The strike comes 0.2 s after the cast and deals 20 × 2 = 40. The near enemy stands 1.2 away,
    // inside the radius of 2.5, and the far one at 4 is outside. The friendly archer stands inside
    // the radius and keeps its full 60.
    b.h.world.StepSeconds(0.25);  // past the strike moment; the cast clip itself deals no blow
    EXPECT_DOUBLE_EQ(enemyNear->hitPoints, 100 - 40) << "twice the merged damage";
    EXPECT_DOUBLE_EQ(enemyFar->hitPoints, 100) << "outside the radius";
    EXPECT_DOUBLE_EQ(friendInRange->hitPoints, 60) << "its own side";
    EXPECT_DOUBLE_EQ(dropped->hitPoints, 100);
    EXPECT_DOUBLE_EQ(b.playersCastle->hitPoints, b.castleData->hitPoints);

    // The pending Cast trigger is cleared by hand, so the next blow starts from an animator
    // without a request left over from the spell.
    merged->UnitAnimator()->ResetTrigger("Cast");
    merged->DealBlow();
    EXPECT_TRUE(merged->UnitAnimator()->GetTrigger("Attack")) << "the blows after it are attacks";
    EXPECT_EQ(b.h.log.Errors(), 0) << LogText(b.h.log);
}

TEST(Units, EachKindPlacesItsSpellWhereItsAttackLands) {
    Battle b;
    auto& content = Engine::ContentDatabase::Install(b.h.world);
    // `atTarget` says whether the spell appears at the foe or at the caster, and `turned` whether
    // it takes over the caster's rotation. The four cards do not share one rule: the warrior and
    // the cavalry both cast on themselves, but only the warrior's spell is turned.
    struct Case {
        const char* card;
        bool atTarget;
        bool turned;
    };
    for (const Case& c : {Case{"data/cards/warrior.json", false, true}, Case{"data/cards/archer.json", true, false},
                          Case{"data/cards/mage.json", true, false}, Case{"data/cards/cavalry.json", false, false}}) {
        SCOPED_TRACE(c.card);
        auto* card = content.LoadAsset<CardDataSO>(c.card);
        ASSERT_NE(card, nullptr);
        Unit* u = b.Spawn(card, {2, 0, -3}, Faction::Player);
        // The caster is turned by 90 degrees so that a spell which copies its rotation differs
        // from one that keeps its own. With the caster unrotated the two could look the same.
        u->transform().SetRotation(Engine::EulerDegrees({0, 90, 0}));
        Unit* foe = b.Spawn(b.fighterCard, {2, 0, 2}, Faction::Opponent);
        // The foe stands 5 away from the caster, so a spell in the wrong place misses the
        // tolerance by far.
        u->SetTarget(foe);
        u->CastSpell();
        auto* spell = b.h.world.FindFirst<Corvalis::Scripts::Spells::BaseAOESpell>();
        ASSERT_NE(spell, nullptr);
        const Engine::Vector3 expected = c.atTarget ? foe->transform().position() : u->transform().position();
        EXPECT_LT(glm::distance(spell->transform().position(), expected), 1e-4f);
        EXPECT_EQ(SameRotation(spell->transform().rotation(), u->transform().rotation()), c.turned);
        // All three are removed at once, because the next round looks for the first spell in the
        // world and would otherwise find this one again.
        b.h.world.DestroyImmediate(spell->gameObject());
        b.h.world.DestroyImmediate(u->gameObject());
        b.h.world.DestroyImmediate(foe->gameObject());
    }
}

TEST(Units, AMergedUnitShowsTheRimOfItsSideOnEveryRendererThroughOneMaterial) {
    Battle b;
    auto& content = Engine::ContentDatabase::Install(b.h.world);
    auto* card = content.LoadAsset<CardDataSO>("data/cards/warrior.json");
    ASSERT_NE(card, nullptr);
    for (Faction side : {Faction::Player, Faction::Opponent}) {
        // The pairs of the two sides stand apart, around x = -3 and x = 3, and each giver is 1
        // unit from its receiver, within reach of a merge.
        Unit* receiver = b.Spawn(card, {side == Faction::Player ? -3.0f : 3.0f, 0, 0}, side);
        Unit* giver = b.Spawn(card, {side == Faction::Player ? -2.0f : 2.0f, 0, 0}, side);
        b.h.world.Step();
        ASSERT_FALSE(receiver->Renderers().empty());
        // The pointer is taken before the merge, so the checks after it also show that the rim is
        // switched on in the same material instance and not in a new one.
        Engine::Material* m = receiver->Renderers().front()->sharedMaterial();
        EXPECT_EQ(m->GetColor("_FresnelColor"), Engine::Color(0, 0, 0, 0)) << "off at creation";
        EXPECT_NE(m, giver->Renderers().front()->sharedMaterial()) << "each unit has its own instance";
        ASSERT_TRUE(giver->TryMerge());
        // When the renderers share one material, a single colour change reaches the whole body; a
        // renderer with a material of its own would stay without a rim.
        for (Engine::MeshRenderer* r : receiver->Renderers()) EXPECT_EQ(r->sharedMaterial(), m);
        EXPECT_EQ(m->GetColor("_FresnelColor"), side == Faction::Player ? Engine::Color(0, 1, 1, 1) : Engine::Color(1, 0, 0, 1));
        EXPECT_FLOAT_EQ(m->GetFloat("_FresnelBias"), -1.5f);
        EXPECT_FALSE(receiver->Get<Engine::CapsuleCollider>()->enabled()) << "never found again by a search";
        // Switching the effects off must restore both values that the merge changed, the colour
        // and the bias.
        receiver->DisableEffects(*receiver);
        EXPECT_EQ(m->GetColor("_FresnelColor"), Engine::Color(0, 0, 0, 0));
        EXPECT_FLOAT_EQ(m->GetFloat("_FresnelBias"), 0);
    }
}

TEST(Units, AllySearchesFindOnlyLiveUnitsOfTheSameSideAndCard) {
    Battle b;
    Unit* u = b.Spawn(b.fighterCard, {0, 0, 0}, Faction::Player);
    Unit* same = b.Spawn(b.fighterCard, {1, 0, 0}, Faction::Player);
    b.Spawn(b.archerCard, {-1, 0, 0}, Faction::Player);
    b.Spawn(b.fighterCard, {0, 0, 1}, Faction::Opponent);
    b.Spawn(b.fighterCard, {8, 0, 0}, Faction::Player);  // too far
    b.h.world.Step();
    // The search with a radius of 3 leaves out the searching unit itself, the archer, the opponent
    // and the fighter at 8. Each of these fails for one reason, so a filter that went missing
    // would add exactly one wrong unit to the list.
    EXPECT_EQ(u->GetAllyUnits(3), std::vector<Unit*>{same});
    // The neighbour is still alive and in range, so the empty result comes from the state of the
    // unit that asks.
    u->SetIsDead(true);
    EXPECT_TRUE(u->GetAllyUnits(3).empty()) << "a dead unit finds no allies";
}

}  // namespace
