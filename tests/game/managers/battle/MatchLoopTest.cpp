// The match manager's per-frame loop: targets, seeking, blows, deaths.
#include <gtest/gtest.h>

#include "BattleFixture.h"

namespace {

using namespace Testing;

// Follows one duel from the choice of target to the death and the winner's next choice. The two
// fighters share one data record, and each takes its hit points from it when spawned, so the
// record is changed between the two spawns.
TEST(MatchLoop, TwoFightersFindEachOtherFightAtTheirIntervalAndTheLoserDies) {
    Battle b;
    b.fighterData->hitPoints = 100;
    Unit* hero = b.Spawn(b.fighterCard, {0, 0, -4}, Faction::Player);
    b.fighterData->hitPoints = 30;  // three blows of 10
    Unit* foe = b.Spawn(b.fighterCard, {0, 0, 4}, Faction::Opponent);
    ASSERT_TRUE(hero && foe);

    b.h.world.Step();
    EXPECT_EQ(hero->target.Get(), foe) << "the closest enemy, not the castle";
    EXPECT_EQ(foe->target.Get(), hero);
    EXPECT_EQ(hero->state, States::Seeking);

    ASSERT_TRUE(b.StepUntil([&] { return hero->state == States::Attacking; }, 5)) << "they walk into reach";
    EXPECT_LT(glm::distance(hero->transform().position(), foe->transform().position()), 1.5f + 0.01f);

    // Blows start every attackRatio seconds; each lands 0.25 s later.
    std::vector<double> hits;
    // Blows are found by comparing hit points after each frame: a drop marks a hit, timed at that
    // frame. The Ref guards the reads in case the unit's object is destroyed while stepping.
    double last = foe->hitPoints;
    Engine::SceneObject* foeObject = foe->gameObject();
    Engine::Ref<Unit> foeRef(foe);
    b.StepUntil([&] {
        if (foeRef && foeRef->hitPoints < last) {
            hits.push_back(Engine::Time::time());
            last = foeRef->hitPoints;
        }
        return foeRef && foeRef->state == States::Dead;
    }, 10);
    ASSERT_EQ(hits.size(), 3u);
    // Hits are seen at frame ends only, so the measured gap may miss the one-second interval by up
    // to one frame of 1/60 s.
    EXPECT_NEAR(hits[1] - hits[0], 1.0, 1.0 / 60 + 1e-6);
    EXPECT_NEAR(hits[2] - hits[1], 1.0, 1.0 / 60 + 1e-6);
    EXPECT_EQ(foe->state, States::Dead);
    EXPECT_FALSE(foe->IsRegistered());
    EXPECT_TRUE(foe->IsDead());
    EXPECT_EQ(foeObject->tag, "Opponent");

    // Its attacker was told, went Idle and chose the next enemy in the next frame.
    EXPECT_EQ(hero->state, States::Idle);
    b.h.world.Step();
    EXPECT_EQ(hero->target.Get(), b.opponentsCastle);
    EXPECT_EQ(hero->state, States::Seeking);
    EXPECT_EQ(Corvalis::Scripts::ApplicationCore::RunStats::Get().died.opponent, 1);
}

}  // namespace

namespace {

using namespace Testing;
using Listener = Corvalis::Scripts::Utils::CustomAction<>::Listener;

// A fighter that needs no legs: it acts on the loop's calls alone. Its blow
// may fell others at once, as an area spell cast on a blow does.
class Probe final : public Engine::Behaviour<Probe, ThinkingPlaceable> {
public:
    // Counts the blows the loop asks for. A test can thus tell a probe that was passed over (0)
    // from one that was visited twice (2).
    int blows = 0;
    std::vector<ThinkingPlaceable*> fellsOnBlow;
    void DealBlow() override {
        ThinkingPlaceable::DealBlow();
        ++blows;
        // The deaths happen inside the manager's own walk, so its lists shrink while it is going
        // through them. The list of victims is then emptied, so a later blow does not strike them
        // again.
        for (ThinkingPlaceable* p : fellsOnBlow) p->SufferDamage(1e9);
        fellsOnBlow.clear();
    }
};

// The probe is not registered here. The caller does that, and so controls its order in the lists
// and the state it starts in.
Probe* AddProbe(Battle& b, const char* name, Faction side, Engine::Vector3 at) {
    Engine::SceneObject* o = b.h.world.CreateObject(name);
    o->transform().localPosition = at;
    auto* p = o->AddComponent<Probe>();
    p->faction = side;
    p->hitPoints = 10;
    return p;
}

// Registers `p` as the match manager's set-up does, without activation.
void Register(Battle& b, ThinkingPlaceable& p) {
    // The list entry makes the loop visit the probe, and the OnDie listener lets the manager hear
    // of its death. Spawning does both for a real unit.
    b.manager->AddPlaceableToList(p);
    p.OnDie.AddListener<&GameplayManager::OnPlaceableDead>(b.manager);
}

// At z = 14 the castle and the unit are both 2 away, and the earlier entry wins, so a later one
// must be strictly closer to replace it. At z = 11.9 the unit is 0.1 away and wins.
TEST(MatchLoop, AmongEquallyCloseEnemiesTheOneRegisteredFirstIsChosen) {
    Battle b;
    Unit* foe = b.Spawn(b.fighterCard, {0, 0, 12}, Faction::Opponent);  // 2 from the seeker, as the castle
    ThinkingPlaceable* found = nullptr;
    ASSERT_TRUE(GameplayManager::FindClosestInList({0, 0, 14}, &b.manager->allOpponents, found));
    EXPECT_EQ(found, b.opponentsCastle) << "registered before the unit";
    ASSERT_TRUE(GameplayManager::FindClosestInList({0, 0, 11.9f}, &b.manager->allOpponents, found));
    EXPECT_EQ(found, foe);
    EXPECT_FALSE(GameplayManager::FindClosestInList({0, 0, 0}, &b.manager->playerUnits, found)) << "an empty list";
    // A failed search also empties the result, so the unit found by the call before does not
    // linger in it.
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(GameplayManager::FindClosestInList({0, 0, 0}, nullptr, found));
}

// The lists are compared by address: the manager hands out its own live lists, not copies. A
// seeker of no side gets the players' list, as an opponent does, along with the error message. A
// target type of None gives no list, so callers must expect null.
TEST(MatchLoop, TheAttackListDependsOnTheSeekersSideAndTargetType) {
    Battle b;
    GameplayManager& m = *b.manager;
    using T = Placeable::PlaceableTarget;
    EXPECT_EQ(m.GetAttackList(Faction::Player, T::OnlyBuildings), &m.opponentBuildings);
    EXPECT_EQ(m.GetAttackList(Faction::Opponent, T::OnlyBuildings), &m.playerBuildings);
    EXPECT_EQ(m.GetAttackList(Faction::Player, T::Both), &m.allOpponents);
    EXPECT_EQ(m.GetAttackList(Faction::Opponent, T::Both), &m.allPlayers);
    EXPECT_EQ(m.GetAttackList(Faction::None, T::Both), &m.allPlayers);
    EXPECT_EQ(m.GetAttackList(Faction::Player, T::None), nullptr);
    EXPECT_TRUE(b.h.log.Contains("What faction is this?? Not Player nor Opponent."));
}

// The two stand 1.2 apart, within the reach of 1.5, so they fight without a long walk. The later
// card use resets everyone's state but must keep the time of the last blow. If that were lost,
// each card played would give every fighter a free blow.
TEST(MatchLoop, ACardUseSendsEveryoneBackToIdleWithoutAnExtraBlow) {
    Battle b;
    Unit* hero = b.Spawn(b.fighterCard, {0, 0, -1}, Faction::Player);
    Unit* foe = b.Spawn(b.fighterCard, {0, 0, 0.2f}, Faction::Opponent);
    ASSERT_TRUE(b.StepUntil([&] { return hero->lastBlowTime > 0; }, 3));
    const float firstBlow = hero->lastBlowTime;
    // Six frames are about a tenth of a second, so the reset comes well inside the one-second
    // interval, when no new blow is due.
    b.h.world.StepFrames(6);
    b.Spawn(b.fighterCard, {8, 0, -20}, Faction::Player);  // far away: changes nobody's choice
    b.h.world.Step();
    EXPECT_EQ(hero->target.Get(), foe);
    EXPECT_EQ(hero->state, States::Seeking) << "it went Idle and chose again";
    EXPECT_EQ(b.opponentsCastle->state, States::Seeking) << "buildings too";
    EXPECT_FLOAT_EQ(hero->lastBlowTime, firstBlow);
    ASSERT_TRUE(b.StepUntil([&] { return hero->lastBlowTime != firstBlow; }, 3));
    EXPECT_NEAR(hero->lastBlowTime - firstBlow, 1.0f, 1.0f / 60 + 1e-4f) << "the next blow at its interval";
}

// The merge time is 5 seconds. Steps of 0.25 are exact in binary and reach 5 on frame 20. Steps of
// 0.02 are not: in single precision 250 of them stop just short of 5, so it takes frame 251. The
// second gap is as long as the first, so the count starts from zero after each raise rather than
// carrying the excess over.
TEST(MatchLoop, TheMergeTickCountsFrameTimeInSinglePrecision) {
    struct Case {
        float step;
        int firstRaise;
        int every;
    };
    for (const Case c : {Case{0.25f, 20, 20}, Case{0.02f, 251, 251}}) {
        BattleOptions options;
        options.fixedStep = c.step;
        Battle b(options);  // two frames already
        std::vector<int64_t> raises;
        b.manager->OnMergeValid.AddListener(Listener::Lambda(nullptr, [&] { raises.push_back(Engine::Time::frameCount()); }));
        // Long enough for two raises and too short for a third: 40 frames for the first case, 502
        // for the second, on top of the two already run.
        b.h.world.StepFrames(c.firstRaise + c.every);
        ASSERT_EQ(raises.size(), 2u) << "step " << c.step;
        EXPECT_EQ(raises[0], c.firstRaise) << "step " << c.step;
        EXPECT_EQ(raises[1] - raises[0], c.every) << "step " << c.step;
        EXPECT_TRUE(b.h.log.Contains("Merge is available"));
    }
}

// A refused value leaves the setting as it was, here at the defaults of 5 and 10 seconds and an
// increment of 5. An accepted one is also written through to the settings object.
TEST(MatchLoop, TheSettingsRefuseNonsense) {
    Battle b;
    GameplayManager& m = *b.manager;
    for (float bad : {0.0f, -1.0f}) {
        m.SetMergeTime(bad);
        m.SetSpellTime(bad);
    }
    EXPECT_FLOAT_EQ(m.MergeTime(), 5);
    EXPECT_FLOAT_EQ(m.SpellTime(), 10);
    m.SetMergeTime(0.5f);
    EXPECT_FLOAT_EQ(b.settings->MergeTime(), 0.5f);
    m.SetMaxWavesIncrement(0);
    EXPECT_EQ(m.MaxWavesIncrement(), 5);
    m.SetMaxWaves(-2);
    EXPECT_EQ(m.GetMaxWaves(), -2) << "any wave limit is stored";
}

// Without an opponent castle the list of opponents is empty once the foe dies, so both the hero
// and its castle look in vain. Over 30 frames that would be 60 messages if each miss were
// reported. Instead there are 2 a round, so 2 and then 4. The foe of the second round changes the
// list, which makes the next miss news again.
TEST(MatchLoop, ASeekerWithNoEnemyLeftSaysSoOncePerChangeOfItsListAndWaits) {
    BattleOptions options;
    options.opponentCastle = false;
    Battle b(options);
    Unit* hero = b.Spawn(b.fighterCard, {0, 0, 0}, Faction::Player);
    for (int round = 1; round <= 2; ++round) {
        Unit* foe = b.Spawn(b.fighterCard, {0, 0, 6}, Faction::Opponent);
        b.h.world.Step();
        ASSERT_EQ(hero->target.Get(), foe) << "round " << round;
        foe->SufferDamage(1e9);  // the only opponent target is gone
        b.h.world.StepFrames(30);
        EXPECT_EQ(b.h.log.Count("No more targets!"), 2 * round) << "the hero and its castle, once a round, not once a frame";
        EXPECT_EQ(b.h.log.Errors(), 2 * round) << "on the engine's error log";
        EXPECT_EQ(hero->state, States::Idle);
        EXPECT_EQ(hero->target.Get(), nullptr);
    }
    Unit* foe = b.Spawn(b.fighterCard, {0, 0, 6}, Faction::Opponent);
    b.h.world.Step();
    EXPECT_EQ(hero->target.Get(), foe) << "it kept asking";
}

// The target type is read from the shared data at spawning, so it is set to None for the first
// unit and put back before the second.
TEST(MatchLoop, APlaceableThatTargetsNothingNeverSeeksButCanBeAttacked) {
    Battle b;
    b.fighterData->targetType = Placeable::PlaceableTarget::None;
    Unit* pacifist = b.Spawn(b.fighterCard, {0, 0, 0}, Faction::Player);
    b.fighterData->targetType = Placeable::PlaceableTarget::Both;
    Unit* foe = b.Spawn(b.fighterCard, {0, 0, 3}, Faction::Opponent);
    b.h.log.Clear();
    ASSERT_TRUE(b.StepUntil([&] { return pacifist->hitPoints < 100; }, 5));
    EXPECT_EQ(pacifist->state, States::Idle);
    EXPECT_EQ(pacifist->target.Get(), nullptr);
    EXPECT_EQ(foe->target.Get(), pacifist);
    EXPECT_FALSE(b.h.log.Contains("What faction is this??")) << "skipped before the lookup";
}

// The sweeper removes the entry before it and itself in the middle of the walk. With the castles
// at 0 and 1, the probes sit at 2 to 5 and the sweeper at 3. After the two removals C and D move
// to 2 and 3, so a plain index going on to 4 would miss both.
TEST(MatchLoop, ADeathDuringTheWalkSkipsNoOne) {
    Battle b;
    const Engine::Vector3 nearCastle{0, 0, 12};
    Probe* a = AddProbe(b, "A", Faction::Player, nearCastle);
    Probe* sweeper = AddProbe(b, "Sweeper", Faction::Player, nearCastle);
    Probe* c = AddProbe(b, "C", Faction::Player, nearCastle);
    Probe* d = AddProbe(b, "D", Faction::Player, nearCastle);
    for (Probe* p : {a, sweeper, c, d}) {
        Register(b, *p);
        p->SetTarget(b.opponentsCastle);
        // Range 100 and an interval of 0 make a blow due for each probe in its first turn, and
        // setting the state directly skips the seeking. One step is then the whole test.
        p->attackRange = 100;
        p->attackRatio = 0;
        p->state = States::Attacking;
    }
    sweeper->fellsOnBlow = {a, sweeper};  // an earlier entry and itself
    b.h.world.Step();
    EXPECT_EQ(c->blows, 1);
    EXPECT_EQ(d->blows, 1);
    EXPECT_FALSE(a->IsRegistered());
    EXPECT_FALSE(sweeper->IsRegistered());
}

// The state is set by hand, so no death event fires and the entry stays in the list. The card use
// then sends everyone back to Idle, and that must pass over the dead, or the corpse would start to
// fight again.
TEST(MatchLoop, ADeadEntryIsReportedAndNeverRevivedByARetarget) {
    Battle b;
    Probe* p = AddProbe(b, "Corpse", Faction::Player, {0, 0, 0});
    Register(b, *p);
    p->state = States::Dead;
    b.Spawn(b.fighterCard, {5, 0, -20}, Faction::Player);  // sets the re-target flag
    b.h.world.Step();
    EXPECT_EQ(p->state, States::Dead);
    EXPECT_TRUE(b.h.log.Contains("A dead ThinkingPlaceable shouldn't be in this loop"));
}

// The whole list takes the probe even though neither side does, and the message is the only sign.
// Removal reports the same problem but still completes, so the probe does not stay registered.
TEST(MatchLoop, ThePlaceablesOfNoSideStayOnlyInTheWholeList) {
    Battle b;
    Probe* p = AddProbe(b, "Nobody", Faction::None, {0, 0, 0});
    b.manager->AddPlaceableToList(*p);
    EXPECT_TRUE(b.h.log.Contains("Error in adding a Placeable in one of the player/opponent lists"));
    EXPECT_EQ(b.manager->allThinkingPlaceables.back().Get(), p);
    EXPECT_EQ(b.manager->allPlayers.size() + b.manager->allOpponents.size(), 2u) << "the castles only";
    b.manager->RemovePlaceableFromList(*p);
    EXPECT_TRUE(b.h.log.Contains("Error in removing a Placeable from one of the player/opponent lists"));
    EXPECT_FALSE(p->IsRegistered());
}

TEST(MatchLoop, TheRegistryKeepsEachSideAndKindApart) {
    Battle b;
    GameplayManager& m = *b.manager;
    Unit* hero = b.Spawn(b.fighterCard, {0, 0, -5}, Faction::Player);
    Unit* foe = b.Spawn(b.fighterCard, {0, 0, 5}, Faction::Opponent);
    EXPECT_EQ(m.playerUnits.size(), 1u);
    EXPECT_EQ(m.opponentUnits.size(), 1u);
    EXPECT_EQ(m.playerBuildings.size(), 1u);
    EXPECT_EQ(m.opponentBuildings.size(), 1u);
    EXPECT_EQ(m.allPlayers.size(), 2u);
    // Four entries are two castles and two units. GetAllUnits below counts the castles too, while
    // the unit lists of each side leave them out.
    EXPECT_EQ(m.allThinkingPlaceables.size(), 4u);
    EXPECT_EQ(m.GetUnitsByFaction(Faction::Opponent), &m.opponentUnits);
    EXPECT_EQ(m.GetUnitsByFaction(Faction::None), nullptr);
    EXPECT_EQ(m.GetCastedUnits(Faction::Player), std::vector<Unit*>{hero});
    EXPECT_EQ(m.GetAllUnits().size(), 4u);
    EXPECT_EQ(hero->gameObject()->tag, "Player");
    EXPECT_EQ(foe->gameObject()->tag, "Opponent");
    EXPECT_EQ(Corvalis::Scripts::ApplicationCore::RunStats::Get().peakPlaceables, 4);
}

// Mend: an attacker that cannot move (pressed) re-chooses its target every
// frame; it still holds one listener on it.
TEST(MatchLoop, APressedUnitLeavesOneListenerOnItsTargetHoweverLongItWaits) {
    // With its agent off the unit stays Idle and chooses again in each of the 60 frames. Choosing
    // must therefore not add a listener every time: the castle's count has to stay at 2 + 1 = 3
    // instead of growing with the wait.
    Battle b;
    Unit* pressed = b.Spawn(b.fighterCard, {0, 0, 10}, Faction::Player);
    pressed->Agent()->SetEnabled(false);
    b.Spawn(b.fighterCard, {-8, 0, -8}, Faction::Opponent);  // a card use: everyone re-targets
    b.h.world.StepFrames(60);
    EXPECT_EQ(pressed->state, States::Idle) << "it cannot seek";
    ThinkingPlaceable* target = pressed->target.Get();
    ASSERT_EQ(target, b.opponentsCastle);
    // The castle handler, the death handler and the pressed unit's one listener.
    EXPECT_EQ(target->OnDie.Count(), 3u);
}

}  // namespace

namespace {

using namespace Testing;

// The target goes in the gap between the start of a blow and its landing 0.25 s later.
// DestroyImmediate removes the object without a death, so the attacker is not told by OnDie. Its
// target simply reads as null when the clip's event arrives, and no blow is counted.
TEST(MatchLoop, ABlowWhoseTargetIsDestroyedBeforeItLandsDoesNothing) {
    Battle b;
    Unit* hero = b.Spawn(b.fighterCard, {0, 0, -1}, Faction::Player);
    Unit* foe = b.Spawn(b.fighterCard, {0, 0, 0.2f}, Faction::Opponent);
    ASSERT_TRUE(b.StepUntil([&] { return hero->lastBlowTime > 0; }, 3)) << "a blow has started";
    b.h.world.DestroyImmediate(foe->gameObject());
    // Half a second covers the 0.25 s until the blow would land, yet ends before the next one
    // could be due.
    b.h.world.StepSeconds(0.5);  // the attack clip's event comes and goes
    EXPECT_EQ(Corvalis::Scripts::ApplicationCore::RunStats::Get().blowsDealt.player, 0);
    EXPECT_EQ(hero->target.Get(), nullptr);
}

}  // namespace
