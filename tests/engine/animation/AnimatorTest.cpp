// Animator controllers as units use them: parameters, transitions on
// conditions and at clip end, clip events that call the object's methods
// once per pass (also when one frame spans several passes), and one clear
// error for an event naming a method the object lacks.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "Harness.h"
#include "engine/animation/AnimationEvents.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/core/Fields.h"
#include "engine/core/Time.h"

using namespace Engine;
using nlohmann::json;

namespace {

// A stand-in for the game's placeables: records when its events arrive.
class Fighter : public Behaviour<Fighter> {
public:
    // Clip events are called while the world steps, so a stored value is the clock of the frame
    // that fired the event. It can lie up to one frame after the event's exact place in the clip.
    std::vector<double> blows;      // game time of each DealDamage
    std::vector<double> shots;
    std::vector<double> footsteps;  // game time of each Footstep (registered on a base)
    int updates = 0;
    Animator* animator = nullptr;
    // A one-shot request: the next Update passes this name to the animator and empties it. Tests
    // use it to raise a trigger from inside the frame rather than before it.
    std::string setTriggerInUpdate;
    // Makes DealDamage switch off its own object while the animator is still in the middle of
    // firing events.
    bool disableOnBlow = false;

    // The blow is stored before the object is switched off, so a test can count the call that
    // caused the switch.
    void DealDamage() {
        blows.push_back(Time::time());
        if (disableOnBlow) gameObject()->SetActiveFlag(false);
    }
    void FireProjectile() { shots.push_back(Time::time()); }

protected:
    // Clearing the name after use matters: left in place, it would raise the trigger again in each
    // later frame and an attack would restart as soon as it ended.
    void Update() override {
        ++updates;
        if (!setTriggerInUpdate.empty() && animator) {
            animator->SetTrigger(setTriggerInUpdate);
            setTriggerInUpdate.clear();
        }
    }
};
// Clips name their functions as text, so a method must be registered here before an event called
// "DealDamage" can reach it.
BK_ANIMATION_EVENT(Fighter, DealDamage);
BK_ANIMATION_EVENT(Fighter, FireProjectile);

// Registers its event on the base class, to see whether a component of a derived type is found
// through that registration.
class Walker : public Behaviour<Walker> {
public:
    int steps = 0;
    virtual void Footstep() { ++steps; }
};
// Adds 10 where the base adds 1, so one number tells which body ran and how often: 10 is the
// override once, 1 the base once, 20 the override twice.
class FastWalker final : public Walker {
public:
    // Behaviour is instantiated for Walker, not for this type, so the copy is made here at the
    // full type, FastWalker.
    std::unique_ptr<Component> Clone() const override { return std::make_unique<FastWalker>(*this); }
    void Footstep() override { steps += 10; }
};
BK_ANIMATION_EVENT(Walker, Footstep);

// Takes events by name at run time, with no registered method. Returning true marks the event as
// handled; any name but "Shout" is turned down.
class Listener : public Behaviour<Listener>, public AnimationEventReceiver {
public:
    std::vector<std::string> heard;
    bool OnAnimationEvent(std::string_view f) override {
        if (f != "Shout") return false;
        heard.emplace_back(f);
        return true;
    }
};

// Event times are fractions of the clip, not seconds: Cast is 0.5 s long with its event at 1.0, so
// it fires 0.5 s in, and Walk's at 0.25 of 0.8 s fires at 0.2 s. Die has no transition out, and
// its "Vanish" names a method that no component here has. Several tests count on both.
const char* kWarrior = R"({
  "name": "Warrior",
  "parameters": [ { "name": "MoveSpeed", "type": "float", "default": 1 },
                  { "name": "IsMoving", "type": "bool" },
                  { "name": "Attack", "type": "trigger" },
                  { "name": "Cast", "type": "trigger" },
                  { "name": "IsDead", "type": "trigger" } ],
  "clips": [ { "name": "Idle", "length": 1.0, "loop": true },
             { "name": "Walk", "length": 0.8, "loop": true, "events": [ { "time": 0.25, "function": "Footstep" } ] },
             { "name": "Attack", "length": 1.0, "pose": "swing",
               "events": [ { "time": 0.5, "function": "DealDamage" } ] },
             { "name": "Cast", "length": 0.5, "events": [ { "time": 1.0, "function": "FireProjectile" } ] },
             { "name": "Die", "length": 1.0, "events": [ { "time": 0.0, "function": "Vanish" } ] } ],
  "defaultState": "Idle",
  "states": [
    { "name": "Idle", "clip": "Idle",
      "transitions": [ { "to": "Walk", "conditions": [ { "parameter": "IsMoving" } ] },
                       { "to": "Attack", "conditions": [ { "parameter": "Attack" } ] },
                       { "to": "Cast", "conditions": [ { "parameter": "Cast" } ] } ] },
    { "name": "Walk", "clip": "Walk", "speedParameter": "MoveSpeed",
      "transitions": [ { "to": "Idle", "conditions": [ { "parameter": "IsMoving", "mode": "ifNot" } ] },
                       { "to": "Attack", "conditions": [ { "parameter": "Attack" } ] } ] },
    { "name": "Attack", "clip": "Attack", "transitions": [ { "to": "Idle", "exitTime": 1 } ] },
    { "name": "Cast", "clip": "Cast", "transitions": [ { "to": "Idle", "exitTime": 1 } ] },
    { "name": "Die", "clip": "Die" } ],
  "anyState": [ { "to": "Die", "conditions": [ { "parameter": "IsDead" } ], "canTransitionToSelf": false } ]
})";

// Parses the text anew on each call, so two calls give two controller objects that share a source
// name. It uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value;
// on a parse error the caller gets null and the message is in the test output.
std::shared_ptr<const AnimatorController> Controller(const char* text, const char* source = "animation/test.json") {
    std::string error;
    auto c = AnimatorController::FromJson(json::parse(text), source, error);
    EXPECT_TRUE(c) << error;
    return c;
}

// A looping clip with one event, for timing tests.
std::shared_ptr<const AnimatorController> Loop(float length, float eventTime, bool loop = true) {
    // A braced list whose items are all pairs with a text key becomes a JSON object, and the
    // additional brace level around it makes the one-element array. The empty list has to be
    // spelled json::array(), as bare braces would give null. eventTime is a fraction: Loop(0.3f,
    // 0.5f) fires 0.15 s into each pass.
    json j = {{"parameters", json::array()},
              {"clips", {{{"name", "Swing"}, {"length", length}, {"loop", loop},
                          {"events", {{{"time", eventTime}, {"function", "DealDamage"}}}}}}},
              {"states", {{{"name", "Swing"}, {"clip", "Swing"}}}}};
    std::string error;
    auto c = AnimatorController::FromJson(j, "animation/loop.json", error);
    EXPECT_TRUE(c) << error;
    return c;
}

// Gives each test a fresh world holding one unit with a Fighter and an Animator. No controller is
// set here, so a test picks its own before it steps. The raw pointers refer to objects made
// through the world, which the harness holds.
class AnimatorTest : public ::testing::Test {
protected:
    Testing::Harness h;
    SceneObject* unit = nullptr;
    Fighter* fighter = nullptr;
    Animator* animator = nullptr;

    AnimatorTest() {
        h.world.CreateScene("Anim");
        unit = h.world.CreateObject("Warrior");
        fighter = unit->AddComponent<Fighter>();
        animator = unit->AddComponent<Animator>();
        fighter->animator = animator;
    }
    // The limit is static and would carry over into later tests, so it is put back here even when
    // a test that raised it stops early.
    ~AnimatorTest() override { Time::maximumDeltaTime = 1.0f / 3.0f; }
};

}  // namespace

// The state checks at the end run without a single Step, which shows that SetController itself
// enters the default state.
TEST_F(AnimatorTest, ParametersKeepTheirValuesAndStartAtTheirDefaults) {
    animator->SetController(Controller(kWarrior));
    EXPECT_EQ(animator->GetFloat("MoveSpeed"), 1.0f);
    EXPECT_FALSE(animator->GetBool("IsMoving"));
    animator->SetFloat("MoveSpeed", 3.5f);
    animator->SetBool("IsMoving", true);
    EXPECT_EQ(animator->GetFloat("MoveSpeed"), 3.5f);
    EXPECT_TRUE(animator->GetBool("IsMoving"));
    animator->SetTrigger("Cast");
    EXPECT_TRUE(animator->GetTrigger("Cast"));
    animator->ResetTrigger("Cast");
    EXPECT_FALSE(animator->GetTrigger("Cast"));
    EXPECT_TRUE(animator->IsInState("Idle"));
    EXPECT_EQ(animator->currentStateName(), "Idle");
}

// A parameter of another type counts as unknown: "IsMoving" exists, but asking for it as a trigger
// is reported and leaves the bool false. Five wrong calls with one name make one log line.
TEST_F(AnimatorTest, UnknownParametersAreReportedOncePerNameAndIgnored) {
    animator->SetController(Controller(kWarrior));
    for (int i = 0; i < 5; ++i) animator->SetFloat("Speed", 2);
    animator->SetTrigger("IsMoving");  // a bool, not a trigger
    EXPECT_EQ(h.log.Count("has no float parameter \"Speed\""), 1);
    EXPECT_EQ(h.log.Count("has no trigger parameter \"IsMoving\""), 1);
    EXPECT_FALSE(animator->GetBool("IsMoving"));
    EXPECT_TRUE(h.log.Contains("Animator on \"Warrior\""));
}

// The transition is taken before the frame's time is spent, so the new state receives the whole
// step.
TEST_F(AnimatorTest, ConditionsMoveBetweenStatesInTheAnimateStepOfTheSameFrame) {
    animator->SetController(Controller(kWarrior));
    animator->SetBool("IsMoving", true);
    h.world.Step();
    EXPECT_TRUE(animator->IsInState("Walk"));
    animator->SetBool("IsMoving", false);
    h.world.Step();
    EXPECT_TRUE(animator->IsInState("Idle"));
    // A trigger set in Update is seen in the same frame's Animate step.
    h.world.Step();
    fighter->setTriggerInUpdate = "Attack";
    h.world.Step();
    EXPECT_TRUE(animator->IsInState("Attack"));
    // The trigger was raised in this frame's Update, yet Attack already shows a full 1/60 s. A
    // trigger noticed a frame late would leave the unit in Idle here.
    EXPECT_NEAR(animator->timeInState(), 1.0 / 60, 1e-6);
}

// A trigger stays set until a transition that tests it is taken, so it can wait through states
// that ignore it.
TEST_F(AnimatorTest, TriggersAreConsumedByTheTransitionThatTestsThem) {
    animator->SetController(Controller(kWarrior));
    animator->SetTrigger("Attack");
    h.world.Step();
    EXPECT_TRUE(animator->IsInState("Attack"));
    EXPECT_FALSE(animator->GetTrigger("Attack"));
    // Set again while attacking: no transition tests it there, so it waits…
    animator->SetTrigger("Attack");
    // About 0.52 s into the 1 s attack clip, counting the first frame, so its exit at the clip's
    // end has not come yet.
    h.world.StepSeconds(0.5);
    EXPECT_TRUE(animator->IsInState("Attack"));
    EXPECT_TRUE(animator->GetTrigger("Attack"));
    // …and after the clip ends in Idle it starts the next attack.
    h.world.StepSeconds(0.6);
    // About 1.12 s after the first attack began, this is a second one: the first ended at 1.0 s,
    // Idle was entered, and its Attack transition used up the waiting trigger.
    EXPECT_TRUE(animator->IsInState("Attack"));
    EXPECT_FALSE(animator->GetTrigger("Attack"));
}

TEST_F(AnimatorTest, ExitTimeReturnsAtTheClipsEndAndTheEventFiresOnceAtItsTime) {
    animator->SetController(Controller(kWarrior));
    h.world.Step();
    const double start = Time::time();
    fighter->setTriggerInUpdate = "Attack";
    h.world.Step();  // the attack starts in this frame, already 1/60 s in
    // The step above moved the clock by 1/60 s and the attack spent all of it, so the state began
    // one frame before the present time.
    const double attackBegan = Time::time() - 1.0 / 60;
    (void)start;
    h.world.StepSeconds(2.0);
    // An ASSERT, because the next lines read element 0. Two seconds leave room for the whole clip
    // and the return to Idle, so a repeated event would show up as a second entry.
    ASSERT_EQ(fighter->blows.size(), 1u);
    // Fired in the first frame whose end passes 0.5 s into the clip.
    EXPECT_GE(fighter->blows[0], attackBegan + 0.5 - 1e-9);
    // The event falls somewhere inside a frame and is stamped with that frame's time, so it is
    // less than one frame late.
    EXPECT_LT(fighter->blows[0], attackBegan + 0.5 + 1.0 / 60);
    EXPECT_TRUE(animator->IsInState("Idle"));
}

// In 3.2 s the event is due at 0.5, 1.5 and 2.5 s; the next, at 3.5 s, is not reached.
TEST_F(AnimatorTest, ALoopingClipFiresItsEventOncePerPass) {
    animator->SetController(Loop(1.0f, 0.5f));
    h.world.StepSeconds(3.2);
    ASSERT_EQ(fighter->blows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(fighter->blows[static_cast<size_t>(i)], i + 0.5 - 1e-6);
        EXPECT_LT(fighter->blows[static_cast<size_t>(i)], i + 0.5 + 1.0 / 60 + 1e-6);
    }
    // normalizedTime counts whole passes as well as the fraction, while clipPhase keeps just the
    // place within the present pass: 3.2 against 0.2.
    EXPECT_NEAR(animator->normalizedTime(), 3.2, 1e-4);
    EXPECT_NEAR(animator->clipPhase(), 0.2f, 1e-4f);
}

// Events are counted over the whole stretch a frame covers, not by looking at where the clip
// stands when the frame ends.
TEST_F(AnimatorTest, AFrameSpanningSeveralLoopsFiresEveryPassesEvent) {
    animator->SetController(Loop(0.3f, 0.5f));
    // Without a higher limit the one-second step below would be cut to 1/3 s, which reaches the
    // event at 0.15 s but not those at 0.45 and 0.75 s.
    Time::maximumDeltaTime = 10;
    h.world.Step(1.0f);  // 3.33 passes: events at 0.15, 0.45, 0.75
    EXPECT_EQ(fighter->blows.size(), 3u);
    h.world.Step(0.06f);  // to 1.06 s: the fourth pass's event at 1.05
    EXPECT_EQ(fighter->blows.size(), 4u);
    // A step of no length must not fire the event at the present position a second time.
    h.world.Step(0.0f);
    EXPECT_EQ(fighter->blows.size(), 4u);
    h.world.Step(3.0f);  // 10 more passes
    EXPECT_EQ(fighter->blows.size(), 14u);
    // The same by hand, in one giant step: one call per pass, none lost or doubled.
    animator->Play("Swing");
    fighter->blows.clear();
    // 300 s of a 0.3 s clip is 1000 passes. The event sits in the middle of the pass, so the last
    // one is due at 999.5 passes and a small rounding error in 0.3f cannot gain or lose a call.
    // Advance drives the animator directly, without the world's clock or its step limit.
    animator->Advance(300.0f);
    EXPECT_EQ(fighter->blows.size(), 1000u);
}

TEST_F(AnimatorTest, EventsAtTheEdgesOfAClipFireOncePerPass) {
    // An event at 0 fires on entering; one at 1 at the end; a non-looping clip plays one pass.
    json j = json::parse(R"({
      "clips": [ { "name": "Loop", "length": 1, "loop": true,
                   "events": [ { "time": 0, "function": "FireProjectile" }, { "time": 1, "function": "DealDamage" } ] },
                 { "name": "Once", "length": 1,
                   "events": [ { "time": 0, "function": "FireProjectile" }, { "time": 1, "function": "DealDamage" } ] } ],
      "states": [ { "name": "Loop", "clip": "Loop" }, { "name": "Once", "clip": "Once" } ] })");
    std::string error;
    auto c = AnimatorController::FromJson(j, "animation/edges.json", error);
    ASSERT_TRUE(c) << error;
    animator->SetController(c);
    // A small move off the start is enough for the event at 0, while the one at 1 must wait for
    // the end.
    animator->Advance(0.01f);
    EXPECT_EQ(fighter->shots.size(), 1u);
    EXPECT_EQ(fighter->blows.size(), 0u);
    animator->Advance(0.99f);  // exactly 1.0: end of pass 1 and start of pass 2
    EXPECT_EQ(fighter->blows.size(), 1u);
    EXPECT_EQ(fighter->shots.size(), 2u);
    // From 1.0 to 3.5 the clip passes 2 and 3, each both an end and a start, so the blows go from
    // 1 to 3 and the shots from 2 to 4.
    animator->Advance(2.5f);  // to 3.5
    EXPECT_EQ(fighter->blows.size(), 3u);
    EXPECT_EQ(fighter->shots.size(), 4u);

    fighter->blows.clear();
    fighter->shots.clear();
    animator->Play("Once");
    // Five lengths of a clip that does not loop still make one pass, with one call for each of its
    // two events.
    animator->Advance(5.0f);
    EXPECT_EQ(fighter->shots.size(), 1u);
    EXPECT_EQ(fighter->blows.size(), 1u);
    EXPECT_EQ(animator->clipPhase(), 1.0f);  // holds its last pose
    // The time goes on counting past the end although the phase stays at 1, so code that wants the
    // pose has to read clipPhase.
    EXPECT_NEAR(animator->normalizedTime(), 5.0, 1e-9);
    animator->Advance(5.0f);
    EXPECT_EQ(fighter->blows.size(), 1u);
}

// Time left over when a state ends is carried into the next one instead of being dropped.
TEST_F(AnimatorTest, ALongFramePlaysOnIntoTheNextStateAsShortFramesWould) {
    animator->SetController(Controller(kWarrior));
    animator->SetTrigger("Cast");
    // Cast lasts 0.5 s and fires at its end, then Idle; then walking starts next step.
    animator->Advance(0.8f);
    EXPECT_EQ(fighter->shots.size(), 1u);
    EXPECT_TRUE(animator->IsInState("Idle"));
    // 0.8 s less the 0.5 s of Cast leaves 0.3 s in Idle. Idle's clip is 1 s long, so its
    // normalised time is the same number.
    EXPECT_NEAR(animator->timeInState(), 0.3, 1e-6);
    EXPECT_NEAR(animator->normalizedTime(), 0.3, 1e-6);
}

// The animator's own speed multiplies the state's speed parameter, and events follow the scaled
// time.
TEST_F(AnimatorTest, SpeedsScalePlayback) {
    animator->SetController(Controller(kWarrior));
    // The Fighter has no Footstep, so the walk clip's event needs this component to land on.
    auto* walker = unit->AddComponent<Walker>();
    animator->SetBool("IsMoving", true);
    animator->SetFloat("MoveSpeed", 2);  // the walk plays at double speed
    // A step of no length still tests conditions, so Walk is entered with none of its clip played
    // and the pass counts below start from zero.
    animator->Advance(0);                // enter Walk
    ASSERT_TRUE(animator->IsInState("Walk"));
    // 0.8 s at speed 2 covers 1.6 s of a 0.8 s clip; the events at 0.25 and 1.25 passes make two
    // steps.
    animator->Advance(0.8f);             // two passes of 0.8 s at speed 2
    EXPECT_EQ(walker->steps, 2);
    animator->speed = 0.5f;              // now 1 pass per 0.8 s
    // Speeds 2 and 0.5 multiply to 1, so the clip goes from pass 2 to pass 3 and meets the event
    // at 2.25.
    animator->Advance(0.8f);
    EXPECT_EQ(walker->steps, 3);
    animator->speed = 0;
    animator->Advance(10);
    EXPECT_EQ(walker->steps, 3);
}

TEST_F(AnimatorTest, MethodsRegisteredOnABaseReachDerivedComponentsAndReceiversHearTheirEvents) {
    json j = json::parse(R"({
      "clips": [ { "name": "Walk", "length": 1, "loop": true,
                   "events": [ { "time": 0.1, "function": "Footstep" }, { "time": 0.2, "function": "Shout" } ] } ],
      "states": [ { "name": "Walk", "clip": "Walk" } ] })");
    std::string error;
    animator->SetController(AnimatorController::FromJson(j, "animation/walk.json", error));
    auto* fast = unit->AddComponent<FastWalker>();
    auto* listener = unit->AddComponent<Listener>();
    // Half a second into a 1 s clip passes both events, at 0.1 and 0.2, once.
    animator->Advance(0.5f);
    EXPECT_EQ(fast->steps, 10);  // the override ran, once
    EXPECT_EQ(listener->heard.size(), 1u);
    // An event nobody takes is logged as an error, so zero errors shows that both names found a
    // taker: one through the base class's registration, the other through the receiver.
    EXPECT_EQ(h.log.Errors(), 0);
}

// Three rounds on two units fire "Vanish" six times and still give one message. The units have
// separately parsed controllers, so the report is remembered across controller objects, not kept
// in one of them.
TEST_F(AnimatorTest, AnEventNamingAMissingMethodIsReportedOnceAndPlayGoesOn) {
    animator->SetController(Controller(kWarrior));
    // A second unit with the same controller.
    SceneObject* other = h.world.CreateObject("Warrior2");
    auto* otherAnimator = other->AddComponent<Animator>();
    otherAnimator->SetController(Controller(kWarrior));
    for (int i = 0; i < 3; ++i) {
        animator->SetTrigger("IsDead");
        otherAnimator->SetTrigger("IsDead");
        h.world.StepSeconds(0.5);
        // Die has no way out, so the state is left by hand; otherwise the next round's trigger
        // could not enter it again.
        animator->Play("Idle");
        otherAnimator->Play("Idle");
        h.world.Step();
    }
    // "Vanish" is on the Die clip; nothing on either object has it.
    EXPECT_EQ(h.log.Count("\"Vanish\""), 1);
    EXPECT_EQ(h.log.Errors(), 1);
    // The message carries the controller's file, the clip and the event, which is what someone
    // editing the content needs to find the mistake.
    EXPECT_TRUE(h.log.Contains("controller \"animation/test.json\": clip \"Die\": event \"Vanish\""));
    // The game goes on: the walk and attack still work.
    animator->SetTrigger("Attack");
    h.world.StepSeconds(1.0);
    EXPECT_EQ(fighter->blows.size(), 1u);
}

// From Walk both triggers have a transition ready, one to Die and one to Attack. The any-state
// list is tried first, so Die is entered and the attack's trigger stays set.
TEST_F(AnimatorTest, AnyStateTransitionsWinAndCanRefuseToReenterTheirState) {
    animator->SetController(Controller(kWarrior));
    animator->SetBool("IsMoving", true);
    h.world.Step();
    animator->SetTrigger("IsDead");
    animator->SetTrigger("Attack");
    h.world.Step();
    EXPECT_TRUE(animator->IsInState("Die"));
    EXPECT_TRUE(animator->GetTrigger("Attack"));  // not consumed: Die has no transition testing it
    const double t = animator->normalizedTime();
    // Raised again while already in Die: canTransitionToSelf is false for this transition, so the
    // clip must run on and not begin again.
    animator->SetTrigger("IsDead");
    h.world.Step();
    EXPECT_TRUE(animator->IsInState("Die"));
    EXPECT_GT(animator->normalizedTime(), t);  // not restarted
    EXPECT_EQ(animator->currentClip()->name, "Die");
    // The Die clip gives no pose in its JSON, unlike Attack with "swing", and gets its own name in
    // lower case.
    EXPECT_EQ(animator->currentClip()->pose, "die");
}

// An animator has to look again at whether it is still enabled after each event call, as the
// called method may switch its object off.
TEST_F(AnimatorTest, AnEventHandlerThatDisablesItsObjectStopsThatFramesPlay) {
    animator->SetController(Loop(0.1f, 0.5f));
    fighter->disableOnBlow = true;
    animator->Advance(1.0f);  // would be 10 passes
    EXPECT_EQ(fighter->blows.size(), 1u);
    EXPECT_FALSE(animator->isEnabledInScene());
    // A disabled animator also leaves the system's list, so the count drops at once, without a
    // step.
    EXPECT_EQ(AnimationSystem::Current().AnimatorCount(), 0);
    // Enabling again starts over from the default state.
    unit->SetActiveFlag(true);
    EXPECT_EQ(animator->normalizedTime(), 0.0);
    EXPECT_EQ(AnimationSystem::Current().AnimatorCount(), 1);
}

TEST_F(AnimatorTest, DestroyedAnimatorsStopAndClonesPlayAfresh) {
    animator->SetController(Loop(1.0f, 0.5f));
    h.world.StepSeconds(0.7);
    SceneObject* clone = h.world.CloneObject(*unit, {0, 0, 0}, Quaternion(1, 0, 0, 0));
    auto* cloneAnimator = clone->Get<Animator>();
    // The clone was made after 0.7 s, when the original had struck once at 0.5 s, and the
    // component's fields were copied with it.
    clone->Get<Fighter>()->blows.clear();  // copied from the original
    ASSERT_NE(cloneAnimator, nullptr);
    // The playing position is not copied: the clone starts at 0, not at 0.7, while the controller
    // object itself is shared.
    EXPECT_EQ(cloneAnimator->normalizedTime(), 0.0);
    EXPECT_EQ(cloneAnimator->runtimeController(), animator->runtimeController());
    h.world.Destroy(unit);
    h.world.StepSeconds(1.0);
    // One second from the start passes the clone's event at 0.5 s once. A clone that had carried
    // on from 0.7 would strike at 1.5 passes, so the zero check above is what tells the two apart.
    EXPECT_EQ(clone->Get<Fighter>()->blows.size(), 1u);
    EXPECT_EQ(AnimationSystem::Current().AnimatorCount(), 1);
}

// Loading is by path below the content root. A good controller is kept and handed out again, and a
// bad one is reported under its file name.
TEST(AnimatorControllerFile, LoadsFromTheContentFolderOnceAndReportsBadFilesByName) {
    Testing::Harness h;
    h.world.CreateScene("Files");
    AnimationSystem& sys = AnimationSystem::Current();
    const std::filesystem::path root = h.dataDir.path() / "content";
    sys.contentRoot = root;
    std::filesystem::create_directories(root / "animation");
    {
        // Each stream is a temporary that closes at the end of its statement, so the text is on
        // disk before anything loads it.
        std::ofstream(root / "animation/warrior.json") << kWarrior;
        // Well-formed JSON that points to a state which does not exist, whereas the garbled file
        // below already fails in the JSON parser.
        std::ofstream(root / "animation/broken.json") << "{ \"states\": [ { \"name\": \"A\", "
                                                                      "\"transitions\": [ { \"to\": \"B\", \"exitTime\": 1 } ] } ] }";
        std::ofstream(root / "animation/garbled.json") << "{ nope";
    }
    SceneObject* o = h.world.CreateObject("Unit");
    auto* a = o->AddComponent<Animator>();  // enabled with no controller: idle, no error
    EXPECT_EQ(h.log.Errors(), 0);
    // Setting the field loads nothing by itself; switching the component off and on makes it read
    // the path.
    a->controller = "animation/warrior.json";
    a->SetEnabled(false);
    a->SetEnabled(true);
    ASSERT_NE(a->runtimeController(), nullptr);
    EXPECT_EQ(a->runtimeController()->name, "Warrior");
    EXPECT_TRUE(a->IsInState("Idle"));
    // The same pointer comes back, so the file was not parsed into a second controller.
    EXPECT_EQ(sys.LoadController("animation/warrior.json").get(), a->runtimeController());

    EXPECT_EQ(sys.LoadController("animation/broken.json"), nullptr);
    EXPECT_TRUE(h.log.Contains("content/animation/broken.json: states[0].transitions[0]: unknown state \"B\""));
    EXPECT_EQ(sys.LoadController("animation/garbled.json"), nullptr);
    EXPECT_TRUE(h.log.Contains("content/animation/garbled.json: malformed JSON at line 1, column"));
    EXPECT_EQ(sys.LoadController("animation/missing.json"), nullptr);
    EXPECT_TRUE(h.log.Contains("content/animation/missing.json: no such file"));
    EXPECT_EQ(sys.LoadController("../outside.json"), nullptr);
    (void)sys.LoadController("animation/broken.json");
    // One error each for the broken, garbled, missing and outside paths. The second request for
    // the broken file adds none.
    EXPECT_EQ(h.log.Errors(), 4);  // each said once
}

// Each case gives a faulty controller and the part of the message that must name the place, such
// as states[0].transitions[0]. The float case fails because its condition gives no mode; a bool
// condition may leave the mode out, as "IsMoving" does in the warrior.
TEST(AnimatorControllerFile, ContentMistakesAreNamedWithTheirPlace) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"({"states": []})", "needs at least one state"},
        {R"({"states": [{"name": "A", "clip": "Nope"}]})", "states[0]: unknown clip \"Nope\""},
        {R"({"clips": [{"name": "C", "length": 0}], "states": [{"name": "A"}]})", "clips[0]: \"length\" must be more than 0"},
        {R"({"clips": [{"name": "C", "events": [{"time": 1.5, "function": "F"}]}], "states": [{"name": "A"}]})",
         "clips[0].events[0]: \"time\" is normalised"},
        {R"({"parameters": [{"name": "P", "type": "int"}], "states": [{"name": "A"}]})", "parameters[0]: type \"int\""},
        {R"({"parameters": [{"name": "S", "type": "float"}], "states": [{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "S"}]}]}]})",
         "states[0].transitions[0].conditions[0]: mode \"\" does not suit the float parameter"},
        {R"({"states": [{"name": "A", "transitions": [{"to": "A"}]}]})", "needs conditions or an exitTime"},
        {R"({"states": [{"name": "A", "speeed": 2}]})", "states[0]: unknown key \"speeed\""},
        {R"({"states": [{"name": "A"}], "defaultState": "B"})", "\"defaultState\": unknown state \"B\""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(AnimatorController::FromJson(json::parse(c.json), "animation/x.json", error), nullptr) << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // rfind with start position 0 can match at the beginning alone, so this checks that the
        // message starts with the file's name.
        EXPECT_EQ(error.rfind("animation/x.json: ", 0), 0u) << error;
    }
}

// Content refers to the type and its fields by these strings, so renaming one in code would break
// stored data without a compile error.
TEST(AnimatorContent, TheAnimatorTypeIsRegisteredWithItsFields) {
    const TypeInfo* t = TypeRegistry::Find("Animator");
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->FindField("controller"), nullptr);
    EXPECT_NE(t->FindField("speed"), nullptr);
}

// Guards the real content: code sets these parameters by name, and a controller lacking one would
// merely log and ignore the call while playing.
TEST(AnimatorContent, EveryShippedControllerLoadsWithTheParametersUnitsSet) {
    Testing::Harness h;
    h.world.CreateScene("Content");
    AnimationSystem& sys = AnimationSystem::Current();
    const std::filesystem::path dir = sys.ContentRoot() / "animation";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        ++count;
        const std::string path = "animation/" + entry.path().filename().string();
        auto c = sys.LoadController(path);
        ASSERT_NE(c, nullptr) << path;
        // Buildings only strike and fall; units also walk and cast.
        const bool building = entry.path().filename() == "castle.json";
        const std::vector<const char*> parameters =
            building ? std::vector<const char*>{"Attack", "IsDead"} : std::vector<const char*>{"MoveSpeed", "IsMoving", "Attack", "Cast", "IsDead"};
        // FindParameter gives an index, and a negative one means that the name is missing, so
        // index 0 counts as found.
        for (const char* p : parameters) EXPECT_GE(c->FindParameter(p), 0) << path << " " << p;
    }
    // Without this, a folder with no controllers in it would pass, as the loop would have checked
    // nothing.
    EXPECT_GE(count, 1);
    EXPECT_EQ(h.log.Errors(), 0);
}
