// The tutorial match, loaded from content over the run's managers and played
// through the scripted pointer: each lesson freezes the game, shows its hint
// and finger, and ends when the player does what the finger shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Camera.h"
#include "engine/settings/StoredSettings.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/Text.h"
#include "game/analytics/AnalyticsService.h"
#include "game/foundations/RunStats.h"
#include "game/cards/ActiveCard.h"
#include "game/data/CardDataSO.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/foundations/PrefsCenter.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/cards/CardManager.h"
#include "game/managers/cards/DeckManager.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "game/managers/spawning/InputManager.h"
#include "game/managers/spawning/SpawnManager.h"
#include "game/placeables/Unit.h"
#include "game/tutorial/TutorialFinger.h"
#include "game/tutorial/TutorialHintText.h"
#include "game/tutorial/TutorialMode.h"
#include "game/ui/CanvasSwitchPanel.h"
#include "game/ui/GameplayPanels.h"
#include "game/ui/GlobalCanvasController.h"

namespace Corvalis::Scripts::Managers {
// Writes the two switches straight into the mode's underscored fields. The switches test calls it
// from Load's `author` callback, after the scene is loaded and before a frame has run, so the mode
// starts up with the values under test.
struct TutorialModeAuthoring {
    static void SetSwitches(TutorialMode& m, bool tutorialMode, bool hints) {
        m._isTutorialMode = tutorialMode;
        m._isHintTextEnabled = hints;
    }
};
}  // namespace Corvalis::Scripts::Managers

namespace {

using namespace Corvalis::Scripts;
using Managers::TutorialMode;
using Lesson = TutorialMode::Lesson;
using Tutorial::TutorialStateType;
using CanvasType = UI::GameplayPanels::CanvasType;
using Faction = Placeables::Placeable::Faction;

// Holds one run of the game per test, though several tests call Load more than once on the same
// fixture. Whatever lives outside the scene (time scale, run counters, screen size, stored
// settings) therefore carries over from one loop round to the next, unless the test itself puts it
// back.
class TutorialMatch : public ::testing::Test {
protected:
    Testing::Harness h;
    // Belongs to the scene, not to the fixture. It is null until Load finds it, and each Load
    // replaces it; once the scene has been left or the object destroyed, it must not be used until
    // the next Load.
    TutorialMode* tutorial = nullptr;

    // The settings are opened on the harness's own data directory, so each test starts from what
    // that directory holds. The run counters and the error count are reached through static calls
    // and outlive a fixture, so they are cleared before any scene can add to them.
    void SetUp() override {
        Engine::StoredSettings::Open(h.dataDir.path());
        ApplicationCore::RunStats::Reset();
        Engine::Log::ResetErrorCount();
        Engine::ContentDatabase::Install(h.world);
    }
    // googletest runs this even after a fatal assertion. That matters for the time scale: a test
    // that stops in the middle of a lesson leaves it at 0, and the next test would start with a
    // frozen game.
    void TearDown() override {
        Engine::Time::timeScale = 1;
        Analytics::AnalyticsService::Shutdown();
        Engine::StoredSettings::Close();
    }

    // The run's managers with the player's deck, then the tutorial battle;
    // `author` changes the scene before its first frame. Returns after the
    // tutorial's set-up, with the hand built.
    void Load(const std::function<void(TutorialMode&)>& author = {}) {
        ASSERT_TRUE(h.world.LoadSceneNow("GlobalManagers", Engine::LoadSceneMode::Single));
        // The battle scene is loaded only once the deck reports itself loaded, because the hand
        // waited for at the end of Load comes from the player's cards. This wait takes no frame
        // limit, unlike the 120 given to the hand.
        ASSERT_TRUE(h.StepUntilInRealTime([] {
            const auto* deck = Managers::DeckManager::Instance();
            return deck && deck->IsDeckLoaded();
        }));
        std::string error;
        ASSERT_TRUE(h.world.LoadSceneNow("Tutorial", Engine::LoadSceneMode::Single, &error)) << error;
        tutorial = h.world.FindFirst<TutorialMode>();
        ASSERT_NE(tutorial, nullptr);
        // No frame has been stepped since the scene load, so what the callback changes on the
        // mode, the overlay or the label is what the first frame finds.
        if (author) author(*tutorial);
        // A hand of four cards is the sign that the set-up is over. The manager is checked for
        // null first, as it may not exist in the earliest frames.
        ASSERT_TRUE(h.StepUntil([] { return Cards() && Cards()->Cards().size() == 4; }, 120));
    }

    // Returned as a pointer because Load polls it before the manager is sure to exist. The
    // accessors below dereference their instance at once, so they are for use after Load has
    // succeeded.
    static Managers::CardManager* Cards() { return Managers::CardManager::Instance(); }
    static Managers::GameplayManager& Match() { return *Managers::GameplayManager::Instance(); }
    static Managers::InputManager& Input() { return *Managers::InputManager::Instance(); }
    static Managers::PlayerStatsManager& Wallet() { return *Managers::PlayerStatsManager::Instance(); }
    static UI::GlobalCanvasController& Canvases() { return *UI::GlobalCanvasController::Instance(); }
    static Engine::InputSystem& Pointer() { return Engine::InputSystem::Get(); }

    // A lesson that was never created records a failure and reads as Start, so the test carries on
    // to its other checks and does not crash on a null pointer.
    [[nodiscard]] TutorialStateType Phase(const Tutorial::TutorialState* lesson) const {
        EXPECT_NE(lesson, nullptr);
        return lesson ? lesson->CurrentState() : TutorialStateType::Start;
    }
    [[nodiscard]] float OverlayAlpha() const { return tutorial->Overlay()->alpha; }
    [[nodiscard]] const std::string& Hint() const { return tutorial->HintText()->MainText()->text; }
    // The whole condition is one bool added as 0 or 1: a living warrior counts, while a dead one
    // still in the manager's list or a unit of another type adds nothing. With two warriors, one
    // of them dead, and an archer, the result is 1.
    [[nodiscard]] static int Warriors() {
        int n = 0;
        for (const Placeables::Unit* u : Match().GetCastedUnits(Faction::Player)) n += u->GetUnitType() == Data::UnitType::Warrior && !u->IsDead();
        return n;
    }

    // Where the finger's own rectangle is: the point it shows (overlay canvases: world units are pixels).
    [[nodiscard]] Engine::Vector2 FingerPoint() const {
        const Engine::Vector3 p = tutorial->Finger()->UIRectOf()->transform().position();
        return {p.x, p.y};
    }
    static Engine::Vector2 ScreenPointOf(const Engine::Vector3& ground) {
        const Engine::Vector3 s = Engine::Camera::main()->ScreenPointOf(ground);
        return {s.x, s.y};
    }
    // The object must carry a UIRect, since the result of Get is used without a check.
    static Engine::Vector2 CentreOf(const Engine::SceneObject& o) { return o.Get<Engine::UIRect>()->ScreenCenter(); }

    // Press where the finger points, as a player following it.
    void TapFinger() {
        Pointer().Tap(FingerPoint());
        // The tap is only scripted above; these frames let the pointer play it and the game
        // answer. A lesson ends one frame after the unit it waits for appears, so a caller may
        // read the phase as soon as this returns.
        h.world.StepFrames(3);
    }
    // Watches the merge lesson's finger press, slide and let go, then drags the same way.
    void DragAsTheFingerShows() {
        // The start is read when the finger goes down and the end when it lifts, so the drag
        // follows what is shown on screen and not the warriors' known positions. The lesson holds
        // the time scale at 0 meanwhile, so the finger has to move independently of scaled time.
        // Each wait gives up after 240 frames.
        ASSERT_TRUE(h.StepUntil([&] { return tutorial->Finger()->IsTouching(); }, 240));
        const Engine::Vector2 from = FingerPoint();
        ASSERT_TRUE(h.StepUntil([&] { return !tutorial->Finger()->IsTouching(); }, 240));
        const Engine::Vector2 to = FingerPoint();
        EXPECT_GT(glm::distance(from, to), 1.0f) << "the finger slid from one warrior to another";
        // The world steps a few frames more than the 12 given to the swipe, so that the drop and
        // the lesson's answer to it are over when the caller checks the phase.
        Pointer().Swipe(from, to, 12);
        h.world.StepFrames(16);
    }
    // Plays on with a tap on the middle of the placement area each second while taps are taken.
    bool PlayUntil(const std::function<bool()>& done, double seconds) {
        // Worked out once, before the loop, so it is right only while the camera and the screen
        // size stay as they are. Change the resolution before calling this, not from inside
        // `done`.
        const Engine::Vector2 field = ScreenPointOf(Managers::SpawnManager::Instance()->PlacementAreaCenter());
        // Time is counted in frames at 60 a second: 20 seconds gives 1200 frames, with tap
        // attempts at frames 0, 60, 120 and so on, 20 at most. Running out of time is not a
        // failure here; the caller asserts on the result.
        for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
            if (done()) return true;
            // An attempt is skipped, not postponed, when taps are locked or an earlier script is
            // still playing; the next one comes at the next multiple of 60. The pending check
            // keeps a new tap from being laid over a drag or tap in progress.
            if (frame % 60 == 0 && Input().CanTap() && !Pointer().ScriptPending()) Pointer().Tap(field);
            h.world.Step();
        }
        // Asked once more because the last step may be the one that met the condition.
        return done();
    }
    // Through the tap lesson to a second warrior standing: the merge lesson teaches.
    void ReachTheMergeLesson() {
        // Half a second is given to the first lesson before its finger is followed. On return the
        // merge lesson is on screen and the game is frozen again, which is the state its callers
        // build on.
        h.world.StepFrames(30);
        TapFinger();
        ASSERT_EQ(Phase(tutorial->TapTutorial()), TutorialStateType::End);
        ASSERT_TRUE(PlayUntil([&] { return tutorial->TaughtLesson() == Lesson::Merge; }, 20));
    }
    // Each error line becomes a failure of its own, so the report shows the text. The count is
    // checked as well, and it covers only this test because SetUp clears it.
    void ExpectNoErrors() {
        for (const auto& line : h.log.Lines())
            if (line.level == Engine::LogLevel::Error) ADD_FAILURE() << line.text;
        EXPECT_EQ(Engine::Log::ErrorCount(), 0);
    }
};

TEST_F(TutorialMatch, AFreshPlayerFollowsTheFourLessonsWinsAndPassesTheTutorial) {
    // The precondition for everything after it: the flag must turn from false to true by way of
    // the claim at the end, which would prove nothing had it been set from the start.
    ASSERT_FALSE(Utils::PrefsCenter::TutorialPassed());
    Load();

    // Lesson 1 teaches at once: frozen, dark, the hint, the finger over the field.
    EXPECT_EQ(tutorial->TaughtLesson(), Lesson::Tap);
    EXPECT_EQ(Engine::Time::timeScale, 0.0f);
    EXPECT_EQ(OverlayAlpha(), 1.0f);
    EXPECT_EQ(Hint(), "Tap on the field to spawn a warrior.");
    EXPECT_EQ(Match().MaxWaves(), 3);
    h.world.StepFrames(30);
    TapFinger();
    EXPECT_EQ(Warriors(), 1) << "the finger points at the placement area";
    EXPECT_EQ(Phase(tutorial->TapTutorial()), TutorialStateType::End);
    EXPECT_EQ(Engine::Time::timeScale, 1.0f);
    EXPECT_EQ(OverlayAlpha(), 0.0f);

    // Lesson 2 opens with a second warrior: taps locked, the finger shows the drag.
    ASSERT_TRUE(PlayUntil([&] { return tutorial->TaughtLesson() == Lesson::Merge; }, 20));
    EXPECT_EQ(Hint(), "Merge two warriors.");
    EXPECT_FALSE(Input().CanTap());
    DragAsTheFingerShows();
    EXPECT_EQ(Phase(tutorial->MergeTutorial()), TutorialStateType::End);
    // Exactly one, as the counters were reset in SetUp and the lesson's drag is the first merge of
    // the run.
    EXPECT_EQ(ApplicationCore::RunStats::Get().merges.player, 1);
    EXPECT_TRUE(Input().CanTap());

    // Lesson 3 opens with 200 gold: the hand lifted above the overlay, the finger above it, on the
    // hand's first card, whatever else its holder holds first.
    Engine::SceneObject* decoy = h.world.CreateObject("Decoy", &h.world.Find("HUD/Battle/Hand/Cards")->transform());
    decoy->AddComponent<Engine::UIRect>()->sizeOffset = {0, 0};
    decoy->transform().SetSiblingIndex(0);
    ASSERT_TRUE(PlayUntil([&] { return tutorial->TaughtLesson() == Lesson::ActiveCard; }, 120));
    EXPECT_GE(Wallet().Gold(), 200);
    EXPECT_EQ(Hint(), "Tap on the card to upgrade a stats of your warriors.");
    EXPECT_FALSE(Input().CanTap());
    EXPECT_FALSE(Match().CanDrag());
    // Kept in a variable because the same canvas is read again after the lesson, when its sorting
    // override must be gone. While the lesson runs, the finger at 30000 is sorted above the hand
    // at 20000.
    const auto* handCanvas = h.world.Find("HUD/Battle/Hand")->Get<Engine::Canvas>();
    EXPECT_TRUE(handCanvas->overrideSorting);
    EXPECT_EQ(handCanvas->sortingOrder, 20000);
    EXPECT_EQ(tutorial->Finger()->CanvasOf()->sortingOrder, 30000);
    UI::ActiveCard* first = Cards()->Cards()[0].Get();
    ASSERT_EQ(tutorial->HighlightedCard(), first);
    EXPECT_LT(glm::distance(FingerPoint(), CentreOf(*first->gameObject())), 1.0f);
    // One finger loop for the whole lesson, however many frames it waits.
    h.world.StepFrames(30);
    // Counted after 30 frames, when the finger's loop is already running. One more tween is
    // allowed because the loop may be at another of its steps 120 frames later; a lesson that
    // started a tween each frame would exceed the limit by far.
    const int tweens = Engine::Tween::ActiveCount();
    h.world.StepFrames(120);
    EXPECT_LE(Engine::Tween::ActiveCount(), tweens + 1);
    // Read before the tap, so the check afterwards measures one level gained whatever level the
    // card began with.
    const int level = first->GetCardDataSO()->CardActiveLevel;
    TapFinger();
    EXPECT_EQ(Phase(tutorial->ActiveCardTutorial()), TutorialStateType::End);
    EXPECT_EQ(first->GetCardDataSO()->CardActiveLevel, level + 1) << "the click bought a level with gold";
    EXPECT_FALSE(handCanvas->overrideSorting);
    EXPECT_FALSE(tutorial->Finger()->CanvasOf()->overrideSorting);
    EXPECT_TRUE(Match().CanDrag());

    // Lesson 4 opens with 200 gems: the finger on the upgrade tab until its screen shows.
    ASSERT_TRUE(PlayUntil([&] { return tutorial->TaughtLesson() == Lesson::UpgradePanel; }, 120));
    EXPECT_GE(Wallet().Gems(), 200);
    EXPECT_EQ(Hint(), "Tap on the upgrade panel to switch between panels.");
    const Engine::Button* upgradeTab = Canvases().CanvasSwitchPanel()->UpgradeButton();
    EXPECT_LT(glm::distance(FingerPoint(), CentreOf(*upgradeTab->gameObject())), 1.0f);
    TapFinger();
    EXPECT_EQ(Canvases().GetCurrentCanvas(), CanvasType::Upgrade);
    EXPECT_TRUE(tutorial->IsFinished());
    EXPECT_EQ(Engine::Time::timeScale, 1.0f);
    EXPECT_EQ(OverlayAlpha(), 0.0f);
    EXPECT_TRUE(Match().CanDrag());

    // Behind the upgrade screen the field takes no tap; back on the battle it does.
    EXPECT_FALSE(Input().CanTap());
    // The accepted taps are compared before and after, not the units on the field, because the
    // battle is running and units can come and go for other reasons.
    const int accepted = ApplicationCore::RunStats::Get().tapsAccepted;
    Pointer().Tap(ScreenPointOf(Managers::SpawnManager::Instance()->PlacementAreaCenter()));
    h.world.StepFrames(3);
    EXPECT_EQ(ApplicationCore::RunStats::Get().tapsAccepted, accepted);
    Pointer().Tap(CentreOf(*Canvases().CanvasSwitchPanel()->GameplayButton()->gameObject()));
    h.world.StepFrames(3);
    EXPECT_EQ(Canvases().GetCurrentCanvas(), CanvasType::Gameplay);
    EXPECT_TRUE(Input().CanTap());

    // Three waves and the castle; the claim marks the tutorial passed and opens the ice castle.
    const auto claim = [&]() -> Engine::Button* {
        const auto* victory = h.world.FindFirst<UI::GameplayPanels::GameplayLevelCompletePanel>();
        return victory ? victory->ClaimButton() : nullptr;
    };
    // Game over alone does not tell a win from a loss. The first wait allows 600 seconds, or 36000
    // frames, for the match to end; the second gives the victory panel 3 seconds to appear, and
    // its absence is taken as a defeat.
    ASSERT_TRUE(PlayUntil([&] { return Match().GameOver(); }, 600));
    ASSERT_TRUE(PlayUntil([&] { return claim() != nullptr; }, 3)) << "the match was lost";
    Pointer().Tap(CentreOf(*claim()->gameObject()));
    h.world.StepFrames(3);
    EXPECT_TRUE(Utils::PrefsCenter::TutorialPassed());
    // The stored key is read directly as well, so the accessor and the saved value are shown to
    // agree.
    EXPECT_EQ(Engine::StoredSettings::GetInt("TutorialPassed", 0), 1);
    EXPECT_TRUE(h.StepUntilInRealTime([&] {
        const Engine::Scene* active = h.world.GetActiveScene();
        return active && active->name() == "G_Ice_Castle";
    })) << "the claim opens the ice castle";

    // The steps are gathered in the order they were sent and compared as a whole list, so a
    // missing, repeated or misplaced step fails the test.
    std::vector<std::string> steps;
    for (const auto& e : Analytics::AnalyticsService::Events())
        if (e.progression01 == "Tutorial") steps.push_back(e.progression02);
    EXPECT_EQ(steps, (std::vector<std::string>{"Tutorial_1_Tap", "Tutorial_2_Merge", "Tutorial_3_ActiveCard",
                                               "Tutorial_4_UpgradePanel", "Tutorial_5_Passed"}));
    ExpectNoErrors();
}

TEST_F(TutorialMatch, EachLessonEndsOneFrameAfterWhatItWaitsForAppears) {
    Load();
    h.world.StepFrames(30);
    // Tapped directly and not through TapFinger, whose three frames would run past the one being
    // examined. StepUntil then stops on the very frame in which the warrior appears.
    Pointer().Tap(FingerPoint());
    ASSERT_TRUE(h.StepUntil([] { return Warriors() == 1; }, 10));
    EXPECT_EQ(Phase(tutorial->TapTutorial()), TutorialStateType::Execution) << "counted before this frame's wait";
    h.world.Step();
    EXPECT_EQ(Phase(tutorial->TapTutorial()), TutorialStateType::End);

    // The merge lesson waits for a second warrior to have stood for a frame.
    ASSERT_TRUE(PlayUntil([] { return Warriors() == 2; }, 20));
    EXPECT_EQ(Phase(tutorial->MergeTutorial()), TutorialStateType::Start);
    h.world.Step();
    EXPECT_EQ(Phase(tutorial->MergeTutorial()), TutorialStateType::Execution);
    EXPECT_EQ(Engine::Time::timeScale, 0.0f);
}

TEST_F(TutorialMatch, GoldAlreadyHeldWhenTheMergeLessonEndsOpensTheCardLessonInTheSameFrame) {
    Load();
    ReachTheMergeLesson();
    // Given while the merge lesson still holds the game, so the card lesson's price is already met
    // when the merge ends.
    Wallet().AddGold(200);
    // The drag is spelled out here because DragAsTheFingerShows steps 16 frames after its swipe.
    // This test has to stop on the frame in which the merge lesson ends, to see that the freeze,
    // the overlay and the tap lock are already those of the next lesson.
    ASSERT_TRUE(h.StepUntil([&] { return tutorial->Finger()->IsTouching(); }, 240));
    const Engine::Vector2 from = FingerPoint();
    ASSERT_TRUE(h.StepUntil([&] { return !tutorial->Finger()->IsTouching(); }, 240));
    Pointer().Swipe(from, FingerPoint(), 12);
    ASSERT_TRUE(h.StepUntil([&] { return Phase(tutorial->MergeTutorial()) == TutorialStateType::End; }, 30));
    EXPECT_EQ(Phase(tutorial->ActiveCardTutorial()), TutorialStateType::Execution);
    EXPECT_EQ(Engine::Time::timeScale, 0.0f);
    EXPECT_EQ(OverlayAlpha(), 1.0f);
    EXPECT_FALSE(Input().CanTap());
}

TEST_F(TutorialMatch, TheCardLessonWaitsForTheBattleCanvasWhereItsCardIsShown) {
    Load();
    ReachTheMergeLesson();
    DragAsTheFingerShows();
    ASSERT_EQ(Phase(tutorial->MergeTutorial()), TutorialStateType::End);
    ASSERT_EQ(Phase(tutorial->ActiveCardTutorial()), TutorialStateType::Start) << "not yet 200 gold";
    // With the upgrade screen up and 500 gold added, more than the 200 needed, the canvas is the
    // one condition left. The lesson must stay in Start with the game running, and open within two
    // frames of the battle canvas coming back.
    ASSERT_TRUE(Canvases().ShowCanvas(CanvasType::Upgrade));
    Wallet().AddGold(500);
    h.world.StepFrames(5);
    EXPECT_EQ(Phase(tutorial->ActiveCardTutorial()), TutorialStateType::Start);
    EXPECT_EQ(Engine::Time::timeScale, 1.0f);
    ASSERT_TRUE(Canvases().ShowCanvas(CanvasType::Gameplay));
    h.world.StepFrames(2);
    EXPECT_EQ(tutorial->TaughtLesson(), Lesson::ActiveCard);
    EXPECT_EQ(Engine::Time::timeScale, 0.0f);
}

TEST_F(TutorialMatch, AMergeLessonLeftWithOneWarriorWaitsForTwoAgainWithTheGameRunning) {
    Load();
    ReachTheMergeLesson();
    // A copy of the list, so the death of the first unit cannot change what is being read from it
    // here.
    std::vector<Placeables::Unit*> warriors = Match().GetCastedUnits(Faction::Player);
    ASSERT_GE(warriors.size(), 2u);
    warriors.front()->Die();
    h.world.StepFrames(2);
    EXPECT_EQ(Phase(tutorial->MergeTutorial()), TutorialStateType::Start);
    EXPECT_EQ(Engine::Time::timeScale, 1.0f);
    EXPECT_EQ(OverlayAlpha(), 0.0f);
    // Taps have to be released as well as the clock: PlayUntil places the new second warrior by
    // tapping, and with the lock still on the merge lesson could not open again.
    EXPECT_TRUE(Input().CanTap());

    ASSERT_TRUE(PlayUntil([&] { return tutorial->TaughtLesson() == Lesson::Merge; }, 20)) << "a new second warrior";
    EXPECT_FALSE(Input().CanTap());
    DragAsTheFingerShows();
    EXPECT_EQ(Phase(tutorial->MergeTutorial()), TutorialStateType::End);
}

TEST_F(TutorialMatch, TheAuthoredSwitchesTurnTheTutorialOrItsHintsOff) {
    // One switch is off in each case while the other stays on, so whatever changes can be put down
    // to that switch.
    struct Case {
        const char* name;
        bool tutorialMode;
        bool hints;
    };
    for (const Case& c : {Case{"tutorial off", false, true}, Case{"hints off", true, false}}) {
        SCOPED_TRACE(c.name);
        Engine::Text* label = nullptr;
        // The values are picked so that an untouched one can be told from one the mode has set.
        // The overlay starts at 1, so reading 0 shows it was cleared; a time scale of 0.5 is
        // neither the frozen 0 nor the normal 1; the text and the offset (12, 34) must survive
        // when the hints are off.
        Load([&](TutorialMode& m) {
            Managers::TutorialModeAuthoring::SetSwitches(m, c.tutorialMode, c.hints);
            m.Overlay()->alpha = 1;
            label = m.HintText()->MainText();
            label->text = "as authored";
            label->gameObject()->Get<Engine::UIRect>()->anchorOffset = {12, 34};
            Engine::Time::timeScale = 0.5f;
        });
        if (!c.tutorialMode) {
            EXPECT_EQ(tutorial->TapTutorial(), nullptr) << "no lesson starts";
            EXPECT_EQ(tutorial->TaughtLesson(), Lesson::None);
            EXPECT_EQ(OverlayAlpha(), 0.0f);
            EXPECT_EQ(Engine::Time::timeScale, 0.5f);
            EXPECT_TRUE(Input().CanTap());
        } else {
            EXPECT_EQ(tutorial->TaughtLesson(), Lesson::Tap);
            EXPECT_EQ(Engine::Time::timeScale, 0.0f);
            EXPECT_EQ(label->text, "as authored");
            EXPECT_EQ(label->gameObject()->Get<Engine::UIRect>()->anchorOffset, Engine::Vector2(12, 34));
            h.world.StepFrames(30);
            TapFinger();
            EXPECT_EQ(Phase(tutorial->TapTutorial()), TutorialStateType::End) << "the lesson runs the same";
        }
        // Put back for the next round, which loads again on the same fixture before TearDown gets
        // to run.
        Engine::Time::timeScale = 1;
    }
}

TEST_F(TutorialMatch, TheTapLessonEndsOnWhateverUnitTheTapPlacesWithEveryHandItCanHave) {
    // The warrior is always in the hand; the upgrade screen unlocks any of the others.
    using Data::UnitType;
    // The three low bits choose the unlocked cards: 1 for the archer, 2 for the mage, 4 for the
    // cavalry. A value of 5 gives the hand warrior, archer and cavalry. Each card of each hand
    // gets its own load, 20 in all over the 8 hands.
    for (int unlocked = 0; unlocked < 8; ++unlocked) {
        std::vector<UnitType> hand{UnitType::Warrior};
        if (unlocked & 1) hand.push_back(UnitType::Archer);
        if (unlocked & 2) hand.push_back(UnitType::Mage);
        if (unlocked & 4) hand.push_back(UnitType::Cavalry);
        for (const UnitType drawn : hand) {
            SCOPED_TRACE("hand " + std::to_string(unlocked) + ", the tap draws " + std::to_string(static_cast<int>(drawn)));
            // The unlocks are written before Load because the hand is built during it.
            Utils::PrefsCenter::SetArcherUnlocked(unlocked & 1);
            Utils::PrefsCenter::SetMageUnlocked(unlocked & 2);
            Utils::PrefsCenter::SetCavalryUnlocked(unlocked & 4);
            Load();
            h.world.StepFrames(30);
            // A seed whose first pick of the hand is the card wanted.
            uint32_t seed = 1;
            // Each try seeds the generator and draws once, so a hit means that this seed's first
            // pick is the wanted card. The comparison relies on a card's id being the number of
            // the unit type it places. Seeds 1 to 499 are tried; reaching 500 means none fitted.
            for (; seed < 500; ++seed) {
                Utils::CorvalisExtensions::Seed(seed);
                const UI::ActiveCard* pick = Cards()->GetRandomActiveCard();
                ASSERT_NE(pick, nullptr);
                if (pick->GetCardDataSO()->CardID == static_cast<int>(drawn)) break;
            }
            ASSERT_LT(seed, 500u) << "no seed draws that card";
            // The trial draw has used up the first pick, so the same seed is set again and the
            // tap's own draw repeats it. Another draw from this generator between here and the tap
            // would change which card is used.
            Utils::CorvalisExtensions::Seed(seed);
            TapFinger();
            // One card use (some cards place more than one unit).
            const std::vector<Placeables::Unit*> placed = Match().GetCastedUnits(Faction::Player);
            ASSERT_FALSE(placed.empty());
            for (const Placeables::Unit* u : placed) EXPECT_EQ(u->GetUnitType(), drawn);
            EXPECT_EQ(Phase(tutorial->TapTutorial()), TutorialStateType::End);
            EXPECT_EQ(Engine::Time::timeScale, 1.0f);
            EXPECT_EQ(OverlayAlpha(), 0.0f);
        }
    }
}

TEST_F(TutorialMatch, PauseAndResumeGiveBackTheFreezeAndLocksOfTheLessonOnScreen) {
    Load();
    // Presses a control by its path in the scene, then steps as many frames as TapFinger does, so
    // the result can be checked right away.
    const auto press = [&](const char* path) {
        Pointer().Tap(CentreOf(*h.world.Find(path)));
        h.world.StepFrames(3);
    };
    // Lesson 1 freezes the game and lets the field be tapped.
    press("HUD/Battle/Pause/PauseButton");
    // The lesson had already set the scale to 0, so it is the tap lock on the next line that tells
    // the pause from the lesson.
    EXPECT_EQ(Engine::Time::timeScale, 0.0f);
    EXPECT_FALSE(Input().CanTap()) << "nothing is placed under the pause screen";
    press("HUD/Battle/Pause/Overlay/ResumeButton");
    EXPECT_EQ(Engine::Time::timeScale, 0.0f) << "the lesson still holds the game";
    EXPECT_EQ(tutorial->TaughtLesson(), Lesson::Tap);
    EXPECT_EQ(OverlayAlpha(), 1.0f);
    EXPECT_TRUE(Input().CanTap());
    TapFinger();
    EXPECT_EQ(Engine::Time::timeScale, 1.0f);

    // Between lessons the pause stops a running game and the resume runs it again.
    press("HUD/Battle/Pause/PauseButton");
    EXPECT_EQ(Engine::Time::timeScale, 0.0f);
    press("HUD/Battle/Pause/Overlay/ResumeButton");
    EXPECT_EQ(Engine::Time::timeScale, 1.0f);
    EXPECT_TRUE(Input().CanTap());

    // The tab lesson: neither the Battle tab nor a pause lifts the lesson's hold on taps.
    ASSERT_TRUE(PlayUntil([&] { return tutorial->TaughtLesson() == Lesson::Merge; }, 20));
    DragAsTheFingerShows();
    // More than the 200 that opens the card lesson, so it is reached within 5 seconds without
    // fighting for the gold. The gems further down do the same for the tab lesson.
    Wallet().AddGold(500);
    ASSERT_TRUE(PlayUntil([&] { return tutorial->TaughtLesson() == Lesson::ActiveCard; }, 5));
    TapFinger();
    Wallet().AddGems(500);
    ASSERT_TRUE(PlayUntil([&] { return tutorial->TaughtLesson() == Lesson::UpgradePanel; }, 5));
    ASSERT_EQ(Engine::Time::timeScale, 0.0f);
    press("HUD/Tabs/BattleTab");
    press("HUD/Battle/Pause/PauseButton");
    press("HUD/Battle/Pause/Overlay/ResumeButton");
    EXPECT_EQ(Engine::Time::timeScale, 0.0f);
    EXPECT_FALSE(Input().CanTap());
    // The tap lock is proved by its effect too: a real tap on the placement area must leave the
    // count of accepted taps unchanged.
    const int taps = ApplicationCore::RunStats::Get().tapsAccepted;
    Pointer().Tap(ScreenPointOf(Managers::SpawnManager::Instance()->PlacementAreaCenter()));
    h.world.StepFrames(3);
    EXPECT_EQ(ApplicationCore::RunStats::Get().tapsAccepted, taps) << "no warrior under the frozen lesson";
    TapFinger();
    EXPECT_TRUE(tutorial->IsFinished());
    EXPECT_EQ(Engine::Time::timeScale, 1.0f);
    ExpectNoErrors();
}

TEST_F(TutorialMatch, ATutorialThatGoesAwayDuringAFrozenLessonLeavesTheGameRunning) {
    for (const bool sceneLeft : {true, false}) {
        SCOPED_TRACE(sceneLeft ? "the scene is left" : "the tutorial alone is removed");
        Load();
        // Load ends inside the first lesson, so the game is frozen here. Nothing in this test sets
        // the scale back to 1; only the tutorial's going away can do that.
        ASSERT_EQ(Engine::Time::timeScale, 0.0f);
        if (sceneLeft)
            ASSERT_TRUE(h.world.LoadSceneNow("TapBattle", Engine::LoadSceneMode::Single));
        else
            h.world.Destroy(tutorial->gameObject());
        h.world.StepFrames(2);
        EXPECT_EQ(Engine::Time::timeScale, 1.0f);
        // The scale alone could read 1 while the clock stood still, so the frame's own time step
        // is checked as well.
        EXPECT_GT(Engine::Time::frameDelta(), 0.0f);
    }
}

// A tap where the first lesson's finger points places a warrior and ends the
// lesson at every shape, also when the screen turns while the lesson waits
// (the camera is fitted anew and the finger's parent follows the field).
TEST_F(TutorialMatch, ATapWhereTheFingerPointsPassesTheFirstLessonAtEveryShape) {
    struct Case {
        int width, height;       // the screen as the lesson opens
        int turnedW, turnedH;    // and after it has waited a while (0: unchanged)
    };
    // The first four shapes stay as they are. The last two turn while the lesson waits, one from
    // portrait to landscape and one from landscape to portrait, so both directions are covered.
    for (const Case c : {Case{720, 1560, 0, 0}, Case{720, 1280, 0, 0}, Case{768, 1024, 0, 0}, Case{1280, 720, 0, 0},
                         Case{720, 1280, 1280, 720}, Case{1280, 720, 768, 1024}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.turnedW ? " turned to " + std::to_string(c.turnedW) + "x" + std::to_string(c.turnedH) : ""));
        Engine::Screen::SetResolution(c.width, c.height);
        // The six cases share one fixture, and the checks below expect exactly one accepted tap
        // and none refused, so the counters start again from zero for each.
        ApplicationCore::RunStats::Reset();
        Load();
        h.world.StepFrames(30);
        if (c.turnedW) {
            Engine::Screen::SetResolution(c.turnedW, c.turnedH);
            h.world.StepFrames(30);
        }
        ASSERT_EQ(tutorial->TaughtLesson(), Lesson::Tap);
        // A reference to the live counters: it is taken before the tap and shows the values after
        // it.
        const auto& stats = ApplicationCore::RunStats::Get();
        TapFinger();
        EXPECT_EQ(stats.tapsRefused, 0) << "the finger pointed off the placement area";
        EXPECT_EQ(stats.tapsAccepted, 1);
        EXPECT_EQ(Phase(tutorial->TapTutorial()), TutorialStateType::End);
    }
    // The screen size is global state, so it is restored for the tests that follow.
    Engine::Screen::Reset();
}

// At each screen shape, each lesson's hint lies inside the safe area, wrapped
// so every line shows, clear of what the finger points at and of the hand,
// and drawn above every other control; the tab lesson lights its tab above
// the overlay.
TEST_F(TutorialMatch, EveryHintFitsTheScreenBesideWhatTheFingerPointsAtAtEveryShape) {
    struct Shape {
        int width, height;
    };
    for (const Shape shape : {Shape{720, 1560}, Shape{720, 1280}, Shape{768, 1024}, Shape{1280, 720}}) {
        SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
        Engine::Screen::SetResolution(shape.width, shape.height);
        Load();
        const auto bounds = [](const Engine::SceneObject& o) { return o.Get<Engine::UIRect>()->frameState().bounds; };
        // Checks the hint of the lesson on screen against `target`, the screen rectangle the
        // finger points at. It is called while the lesson still waits, before the tap or drag that
        // ends it, and first steps two frames so that the layout and the draw list match the
        // current state.
        const auto expectPlaced = [&](const char* lesson, const Engine::Rect& target) {
            SCOPED_TRACE(lesson);
            h.world.StepFrames(2);
            const Engine::SceneObject& hintObject = *tutorial->HintText()->gameObject();
            const Engine::Rect hint = bounds(hintObject);
            const Engine::ScreenRect safe = Engine::Screen::safeArea();
            EXPECT_GE(hint.x, safe.x);
            EXPECT_GE(hint.y, safe.y);
            EXPECT_LE(hint.xMax(), safe.x + safe.width);
            EXPECT_LE(hint.yMax(), safe.y + safe.height);
            const Engine::Text& label = *tutorial->HintText()->MainText();
            EXPECT_LE(label.preferredHeight(), hintObject.Get<Engine::UIRect>()->rect().height) << "no line is cut";
            EXPECT_FALSE(hint.Overlaps(target)) << "clear of what the finger points at";
            EXPECT_FALSE(hint.Overlaps(bounds(*tutorial->Finger()->ImageRect()->gameObject()))) << "clear of the hand";
            // Drawn above every other control: nothing drawn after its glyphs covers it, but the finger.
            const Engine::UIDrawList& drawn = Engine::UISystem::Get().drawList();
            // The list's size stands for "not found". The loop leaves the index of the label's
            // last quad, and the search for a cover starts right after it: if the label's quads
            // were 40 to 75, the check would begin at 76, because only what is drawn later can lie
            // on top.
            size_t lastGlyph = drawn.quads.size();
            for (size_t i = 0; i < drawn.quads.size(); ++i)
                if (drawn.quads[i].source == &label) lastGlyph = i;
            ASSERT_LT(lastGlyph, drawn.quads.size()) << "the hint is drawn";
            const Engine::SceneObject* finger = tutorial->Finger()->gameObject();
            for (size_t i = lastGlyph + 1; i < drawn.quads.size(); ++i) {
                const Engine::UIQuad& q = drawn.quads[i];
                // Corners 0 and 2 are taken as opposite ends and sorted on each axis, so a
                // mirrored quad still gives a rectangle with positive sides.
                const Engine::Rect r = Engine::Rect::MinMax(glm::min(Engine::Vector2(q.corners[0]), Engine::Vector2(q.corners[2])),
                                                            glm::max(Engine::Vector2(q.corners[0]), Engine::Vector2(q.corners[2])));
                bool fromFinger = false;
                // Climbs from the quad's object through its parents, so any image below the
                // finger's object counts as the finger. A quad without a source has no parents to
                // climb and is treated as a possible cover.
                for (const Engine::SceneObject* o = q.source ? q.source->gameObject() : nullptr; o; o = o->parentObject())
                    fromFinger = fromFinger || o == finger;
                // Fully transparent quads hide nothing and are passed over.
                if (!fromFinger && q.color.a > 0 && r.Overlaps(hint)) {
                    ADD_FAILURE() << "covered by " << (q.source ? q.source->gameObject()->Path() : std::string("?"));
                    break;
                }
            }
        };

        h.world.StepFrames(30);
        // The field has no rectangle to compare with, so the point becomes a square of 2 by 2
        // pixels around it: a finger at (360, 500) gives x from 359 to 361 and y from 499 to 501.
        // The merge lesson does the same with the finger's place over a warrior.
        const Engine::Vector2 tap = FingerPoint();
        expectPlaced("tap", {tap.x - 1, tap.y - 1, 2, 2});
        TapFinger();
        ASSERT_EQ(Phase(tutorial->TapTutorial()), TutorialStateType::End) << "the finger points where a tap places";

        ASSERT_TRUE(PlayUntil([&] { return tutorial->TaughtLesson() == Lesson::Merge; }, 20));
        h.world.StepFrames(2);
        const Engine::Vector2 from = FingerPoint();
        expectPlaced("merge", {from.x - 1, from.y - 1, 2, 2});
        DragAsTheFingerShows();
        ASSERT_EQ(Phase(tutorial->MergeTutorial()), TutorialStateType::End);

        Wallet().AddGold(500);
        ASSERT_TRUE(PlayUntil([&] { return tutorial->TaughtLesson() == Lesson::ActiveCard; }, 5));
        expectPlaced("card", bounds(*tutorial->HighlightedCard()->gameObject()));
        TapFinger();
        ASSERT_EQ(Phase(tutorial->ActiveCardTutorial()), TutorialStateType::End);

        Wallet().AddGems(500);
        ASSERT_TRUE(PlayUntil([&] { return tutorial->TaughtLesson() == Lesson::UpgradePanel; }, 5));
        Engine::SceneObject& tab = *Canvases().CanvasSwitchPanel()->UpgradeButton()->gameObject();
        expectPlaced("tab", bounds(tab));
        // The same canvas is read once more after the tap. The lesson has to clear the sorting
        // override when it ends, but the component itself must still be on the tab.
        const Engine::Canvas* lit = tab.Get<Engine::Canvas>();
        ASSERT_NE(lit, nullptr) << "the tab is lit above the overlay";
        EXPECT_TRUE(lit->overrideSorting);
        // Compared with the order of the tutorial's own canvas and not with a fixed number, so the
        // check holds if the scene's sorting orders are changed together.
        EXPECT_GT(lit->sortingOrder, h.world.Find("Tutorial")->Get<Engine::Canvas>()->sortingOrder);
        TapFinger();
        EXPECT_TRUE(tutorial->IsFinished());
        EXPECT_FALSE(lit->overrideSorting) << "and back in its place after the lesson";
    }
    Engine::Screen::Reset();
}

}  // namespace
