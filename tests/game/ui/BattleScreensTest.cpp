// The battle scene's screens, loaded from content: the wave announcement
// paces the waves, a fallen castle brings its end screen a second later, the
// end screens' buttons leave the battle, and the battlefield takes taps only
// while the battle canvas is shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CanvasAuthoring.h"
#include "TapBattleScreens.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/navigation/NavAgent.h"
#include "engine/ui/Button.h"
#include "game/cards/ActiveCard.h"
#include "game/placeables/Unit.h"
#include "game/managers/spawning/SpawnManager.h"
#include "engine/core/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Camera.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITestDriver.h"
#include "game/foundations/RunStats.h"
#include "game/foundations/PrefsCenter.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/cards/CardManager.h"
#include "game/managers/mana/ManaManager.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "game/managers/spawning/InputManager.h"
#include "game/placeables/Building.h"
#include "game/ui/GameplayCanvasController.h"
#include "game/ui/GameplayPanels.h"
#include "game/ui/GlobalCanvasController.h"
#include "game/ui/PopupPanels.h"
#include "game/ui/SceneLoads.h"

namespace {

using namespace Corvalis::Scripts;
using Faction = Placeables::Placeable::Faction;
using UI::GameplayPanels::GameplayDefeatPanel;
using UI::GameplayPanels::GameplayLevelCompletePanel;
using UI::GameplayPanels::GameplayPanelType;
using CanvasType = UI::GameplayPanels::CanvasType;

// Adds nothing to the base canvas controller. The tap test hangs it on a hand-made object to stand
// in as the upgrade canvas.
struct PlainCanvas final : Engine::Behaviour<PlainCanvas, UI::BaseCanvasController> {};

// Each test loads the battle, drives it through the match, the UI driver or raw input, steps the
// world and reads the HUD back by object path. Scene requests land in the loads list instead of
// opening a scene, so a test can go on examining the battle after a button has asked to leave it.
class BattleScreens : public Testing::TapBattleScreens {
protected:
    std::vector<std::string> loads;  // scenes the screens asked for, in order

    void SetUp() override {
        TapBattleScreens::SetUp();
        // Replaces the real loading with a recorder. It captures this fixture, so TearDown has to
        // take it out again before the fixture is destroyed.
        UI::SceneLoads::SetLoader([this](const std::string& name) { loads.push_back(name); });
    }
    void TearDown() override {
        UI::SceneLoads::SetLoader({});
        // The time scale is static and outlives the test. One that stops while the game is paused
        // would otherwise leave the next test frozen.
        Engine::Time::timeScale = 1;
        TapBattleScreens::TearDown();
    }

    // The tap battle after its set-up: the hand is built and the match runs.
    void LoadBattle() {
        // Several tests call this in a loop and expect a fresh match each time, so anything
        // fetched from the previous battle has to be looked up again.
        LoadTapBattle();
        h.world.StepFrames(2);
    }
    // Looks the manager up on every call, so it follows a reload. It dereferences without a check,
    // which makes LoadBattle a precondition.
    Managers::GameplayManager& Match() { return *Managers::GameplayManager::Instance(); }
    template <class T>
    T* Component(const char* path) {
        // Gives null both for an unknown path and for an object without that component. Tests that
        // dereference the result directly rely on the path being in the content.
        Engine::SceneObject* o = h.world.Find(path);
        return o ? o->Get<T>() : nullptr;
    }
    // An absent object counts as not shown, so a false result says nothing about whether the path
    // exists.
    bool Shown(const char* path) {
        Engine::SceneObject* o = h.world.Find(path);
        return o && o->activeInTree();
    }
    void FellCastle(const char* path) {
        auto* castle = Component<Placeables::Building>(path);
        // A failed ASSERT returns from this helper alone; the calling test carries on with the
        // castle still standing.
        ASSERT_TRUE(castle) << path;
        // The damage is far beyond any ordinary hit, so one call brings the castle down. The match
        // reports game over right after it, before any frame is stepped.
        castle->SufferDamage(1e12);
    }
};

// The checks bracket the announcement on one running clock: 0.5 s after the win it is faded in, at
// 3.3 s (0.5 + 2.8) it is still fading, and at 3.7 s (3.3 + 0.4) it is gone and the break is over.
TEST_F(BattleScreens, AWonWaveIsAnnouncedAndTheNextWaveStartsWhenTheAnnouncementHasFaded) {
    LoadBattle();
    auto* popup = Component<Engine::CanvasGroup>("HUD/Battle/Wave/Popup");
    ASSERT_TRUE(popup);
    EXPECT_EQ(Component<Engine::Text>("HUD/Battle/Wave/Counter")->text, "Wave 1 / 3") << "three waves before the tutorial is passed";
    EXPECT_FLOAT_EQ(popup->alpha, 0);

    Match().OnWinnerCheck(Faction::Player);  // as a cleared field does: the coming wave's number
    Match().WaveComplete();
    EXPECT_EQ(Component<Engine::Text>("HUD/Battle/Wave/Popup/Text")->text, "Wave 2");
    EXPECT_EQ(Component<Engine::Text>("HUD/Battle/Wave/Counter")->text, "Wave 2 / 3");

    h.world.StepSeconds(0.5);
    EXPECT_GT(popup->alpha, 0.95f) << "faded in over half a second";
    h.world.StepSeconds(2.8);
    EXPECT_TRUE(Match().HasWaveCompleted()) << "the break lasts while the announcement fades out";
    EXPECT_GT(popup->alpha, 0);
    h.world.StepSeconds(0.4);
    EXPECT_FALSE(Match().HasWaveCompleted()) << "the next wave starts once it has faded";
    EXPECT_FLOAT_EQ(popup->alpha, 0);
    ExpectNoErrors();
}

// Two numbers are kept apart here: the limit this match plays to, which the counter shows, and the
// stored limit for the future, which can rise while the match is still running.
TEST_F(BattleScreens, TheWaveCounterNeverPassesTheLimitThisMatchPlaysTo) {
    auto counter = [&] { return Component<Engine::Text>("HUD/Battle/Wave/Counter")->text; };
    // A won wave as a cleared field wins it; the next starts once its announcement has faded.
    auto winWave = [&] {
        Match().OnWinnerCheck(Faction::Player);
        Match().WaveComplete();
        // Just long enough for the whole announcement, which ends between 3.3 and 3.7 s after the
        // win. A shorter step would leave the break open and trip the assert below.
        h.world.StepSeconds(3.7);
        ASSERT_FALSE(Match().HasWaveCompleted());
    };
    {
        SCOPED_TRACE("the tutorial plays to wave 3");
        LoadBattle();
        winWave();
        winWave();
        EXPECT_EQ(counter(), "Wave 3 / 3");
        // Two won waves lead from wave 1 to wave 3, the tutorial's limit. Felling the castle there
        // raises the match's own wave number to 4, while the counter has to stay at 3.
        FellCastle("Castles/Opponent");
        h.world.StepFrames(2);
        EXPECT_EQ(Match().GetCurrentWave(), 4) << "the fall counts the won wave on";
        EXPECT_EQ(counter(), "Wave 3 / 3") << "never Wave 4 / 3";
    }
    Utils::PrefsCenter::SetTutorialPassed(true);
    for (const bool fellInLimitWave : {true, false}) {
        SCOPED_TRACE(fellInLimitWave ? "the castle falls in the limit wave" : "the limit wave is cleared instead");
        // Set again on each pass and before the load, because the first pass leaves the limit
        // raised to 10 and the counter is expected to open at 1 / 5.
        Utils::PrefsCenter::SetMaxWave(5);
        LoadBattle();
        EXPECT_EQ(counter(), "Wave 1 / 5");
        // Four wins, for waves 1 to 4, so the loop ends with wave 5 set up and not yet won.
        for (int wave = 1; wave < 5; ++wave) winWave();
        EXPECT_EQ(Match().MaxWaves(), 10) << "the limit wave's set-up raised the limit for the future";
        EXPECT_EQ(counter(), "Wave 5 / 5") << "the match still plays to 5: no jump to 5 / 10";
        if (fellInLimitWave) {
            FellCastle("Castles/Opponent");
            // Goes past the one-second delay of the end screen, so a late update of the counter
            // would show up too.
            h.world.StepSeconds(1.2);
            EXPECT_EQ(counter(), "Wave 5 / 5");
        } else {
            // Winning wave 5 without felling the castle keeps the match going, and from here the
            // counter takes on both the new wave and the raised limit.
            winWave();
            EXPECT_EQ(counter(), "Wave 6 / 10") << "past a limit wave the match plays to the raised limit";
        }
    }
    ExpectNoErrors();
}

// The same steps run for both castles, with the expected screen and the other one swapped, so a
// screen that opened for either fall would fail one of the cases.
TEST_F(BattleScreens, AFallenCastleShowsItsEndScreenOneSecondLater) {
    struct Case {
        const char* castle;
        const char* shown;
        const char* notShown;
    };
    for (const Case& c : {Case{"Castles/Opponent", "HUD/Battle/Victory", "HUD/Battle/Defeat"},
                          Case{"Castles/Player", "HUD/Battle/Defeat", "HUD/Battle/Victory"}}) {
        SCOPED_TRACE(c.castle);
        LoadBattle();
        FellCastle(c.castle);
        EXPECT_TRUE(Match().GameOver());
        EXPECT_FALSE(Shown("HUD/Battle/Hand")) << "the hand leaves at once";
        // 0.9 s and then 0.2 s more put one check on each side of the one-second mark: still
        // hidden at 0.9, shown at 1.1.
        h.world.StepSeconds(0.9);
        EXPECT_FALSE(Shown(c.shown));
        h.world.StepSeconds(0.2);
        EXPECT_TRUE(Shown(c.shown));
        EXPECT_FALSE(Shown(c.notShown));
    }
    ExpectNoErrors();
}

TEST_F(BattleScreens, TheEndScreenWaitsOnGameTimeSoAPausedGameHoldsIt) {
    LoadBattle();
    Engine::UITestDriver ui(h.world);
    ASSERT_TRUE(ui.Click("HUD/Battle/Pause/PauseButton"));
    EXPECT_EQ(Engine::Time::timeScale, 0);
    EXPECT_TRUE(Shown("HUD/Battle/Pause/Overlay"));
    FellCastle("Castles/Opponent");
    // Counted in frames of 1/60 s, since game time stands still: 180 frames make three seconds,
    // three times the delay.
    h.world.StepFrames(180);  // three seconds of the clock, none of game time
    EXPECT_FALSE(Shown("HUD/Battle/Victory"));
    ASSERT_TRUE(ui.Click("HUD/Battle/Pause/Overlay/ResumeButton"));
    EXPECT_EQ(Engine::Time::timeScale, 1);
    // None of the delay was used up during the pause, so after resuming it takes the full second
    // and a little more.
    h.world.StepSeconds(1.1);
    EXPECT_TRUE(Shown("HUD/Battle/Victory"));
}

TEST_F(BattleScreens, ThePauseOverlayOpensTheSettingsAndLeavesForTheMainMenu) {
    LoadBattle();
    Engine::UITestDriver ui(h.world);
    ASSERT_TRUE(ui.Click("HUD/Battle/Pause/PauseButton"));
    ASSERT_TRUE(ui.Click("HUD/Battle/Pause/Overlay/SettingsButton"));
    EXPECT_TRUE(Shown("HUD/Battle/Pause/SettingsPanel"));
    ASSERT_TRUE(ui.Click("HUD/Battle/Pause/SettingsPanel/BackButton"));
    EXPECT_FALSE(Shown("HUD/Battle/Pause/SettingsPanel"));
    EXPECT_TRUE(Shown("HUD/Battle/Pause/Overlay")) << "back to the pause overlay, still paused";
    EXPECT_EQ(Engine::Time::timeScale, 0);

    ASSERT_TRUE(ui.Click("HUD/Battle/Pause/Overlay/MenuButton"));
    // Compares the whole list, so a second request from the same click would fail as well.
    EXPECT_EQ(loads, std::vector<std::string>{"MainMenu"});
    EXPECT_EQ(Engine::Time::timeScale, 1) << "the menu runs at normal speed";
    ExpectNoErrors();
}

TEST_F(BattleScreens, TheManaBarReadsItsWholeManaAndItsCap) {
    LoadBattle();
    auto* mana = Managers::ManaManager::Instance();
    ASSERT_TRUE(mana);
    auto count = [&] { return Component<Engine::Text>("HUD/Battle/ManaBar/Count")->text; };
    EXPECT_EQ(count(), "1 / 5") << "a battle starts with one";
    h.world.StepSeconds(2.5);
    // From 1 to a whole 3 in about 2.5 s means at least two mana gained but not yet three.
    EXPECT_EQ(count(), "3 / 5") << "a part-filled mana does not count yet";
    // At that pace the remaining two mana need far less than 5 s, so the bar has had time to
    // overshoot and the count shows that the cap holds.
    h.world.StepSeconds(5);
    EXPECT_EQ(count(), "5 / 5") << "full";
    mana->ReduceManaAmount();
    // The label is read after a frame has passed. One frame refills too little to bring the count
    // back to 5.
    h.world.Step();
    EXPECT_EQ(count(), "4 / 5");
}

TEST_F(BattleScreens, TheEndScreensOfferOnlyWhatThisBuildCanDo) {
    // No paid revive, no continue and no doubled claim: this build has no shop service behind them.
    for (const char* castle : {"Castles/Opponent", "Castles/Player"}) {
        SCOPED_TRACE(castle);
        LoadBattle();
        FellCastle(castle);
        h.world.StepSeconds(1.1);
        // Gathers button names from whichever end screens are shown. The exact comparison below
        // fails on an extra button, an absent one, or both screens being open.
        std::vector<std::string> buttons;
        for (const char* screen : {"HUD/Battle/Victory", "HUD/Battle/Defeat"})
            if (Shown(screen)) {
                std::vector<Engine::Button*> found;
                h.world.Find(screen)->GetAllInChildren<Engine::Button>(found);
                for (Engine::Button* b : found) buttons.push_back(b->gameObject()->name);
            }
        // One side is turned into a std::string so that the text is compared and not the addresses
        // of two literals.
        EXPECT_EQ(buttons, std::vector<std::string>{castle == std::string("Castles/Opponent") ? "ClaimButton" : "StartOverButton"});
    }
}

TEST_F(BattleScreens, TwoClaimsInOneFramePayOnceAndLoadOnce) {
    LoadBattle();
    auto* stats = Managers::PlayerStatsManager::Instance();
    FellCastle("Castles/Opponent");
    h.world.StepSeconds(1.1);
    ASSERT_TRUE(Shown("HUD/Battle/Victory"));
    // Read once the victory screen is up, so the differences below hold just what the claim pays.
    const int64_t gold = stats->Gold();
    const int64_t gems = stats->Gems();

    // Two fingers on the claim button in the same frame.
    Engine::UITestDriver ui(h.world);
    const Engine::Vector2 claim = ui.ScreenCenter(*h.world.Find("HUD/Battle/Victory/ClaimButton"));
    auto& input = Engine::InputSystem::Get();
    // Different finger numbers make these two separate touches, both queued before the next frame
    // runs.
    input.Tap(claim, 0);
    input.Tap(claim, 1);
    h.world.StepFrames(3);
    // A click that reaches the handler all the same (a press queued before the first landed).
    Component<GameplayLevelCompletePanel>("HUD/Battle/Victory")->OnClaimButtonClick();

    // Paid twice, the gain would be 12000 gold and 300 gems.
    EXPECT_EQ(stats->Gold(), gold + 6000);
    EXPECT_EQ(stats->Gems(), gems + 150);
    EXPECT_EQ(loads, std::vector<std::string>{}) << "the wallet counts the reward up first";
    // The load follows about a second after the claim. Three claims have been made by now, yet the
    // list must hold a single scene.
    h.world.StepSeconds(1.05);
    EXPECT_EQ(loads, std::vector<std::string>{"G_Ice_Castle"}) << "claiming the tutorial's victory passes it";
    EXPECT_TRUE(Match().IsTutorialPassed());
    EXPECT_FALSE(h.world.Find("HUD/Battle/Victory/ClaimButton")->Get<Engine::Button>()->interactable);
    ExpectNoErrors();
}

TEST_F(BattleScreens, StartOverOpensTheTutorialUntilItIsPassedAndTheSameBattleAfter) {
    for (const bool passed : {false, true}) {
        SCOPED_TRACE(passed ? "tutorial passed" : "in the tutorial");
        // The list belongs to the fixture, so the second pass would otherwise still hold the first
        // one's "Tutorial".
        loads.clear();
        Utils::PrefsCenter::SetTutorialPassed(passed);
        LoadBattle();
        FellCastle("Castles/Player");
        h.world.StepSeconds(1.1);
        // Shown again and again, the panel still answers a click once.
        auto* canvas = Component<UI::GameplayCanvasController>("HUD/Battle");
        // With the showing that the castle's fall brought, the panel has now been shown three
        // times. If each showing added another click listener, one click would ask for the scene
        // three times.
        canvas->ShowPanel(GameplayPanelType::Defeat, 0);
        canvas->ShowPanel(GameplayPanelType::Defeat, 0);
        Engine::UITestDriver ui(h.world);
        ASSERT_TRUE(ui.Click("HUD/Battle/Defeat/StartOverButton"));
        EXPECT_EQ(loads, std::vector<std::string>{passed ? "TapBattle" : "Tutorial"});
    }
    ExpectNoErrors();
}

TEST_F(BattleScreens, TheBattlefieldTakesTapsOnlyWhileTheBattleCanvasIsShown) {
    LoadBattle();
    auto* canvases = UI::GlobalCanvasController::Instance();
    auto* input = Managers::InputManager::Instance();
    ASSERT_TRUE(canvases && input);
    EXPECT_EQ(canvases->GetCurrentCanvas(), CanvasType::Gameplay);
    EXPECT_TRUE(input->CanTap());

    // The upgrade canvas is built by hand under the HUD and handed to the controller, so the test
    // needs nothing from the content's own upgrade screen.
    Engine::SceneObject* upgrade = h.world.CreateObject("Upgrade", &h.world.Find("HUD")->transform());
    upgrade->AddComponent<Engine::UIRect>();
    UI::GlobalCanvasControllerAuthoring::SetUpgradeCanvas(*canvases, upgrade->AddComponent<PlainCanvas>());

    EXPECT_TRUE(canvases->ShowCanvas(CanvasType::Upgrade));
    EXPECT_FALSE(input->CanTap());
    EXPECT_FALSE(Shown("HUD/Battle"));
    EXPECT_TRUE(upgrade->activeFlag());

    // A type without a canvas changes nothing.
    EXPECT_FALSE(canvases->ShowCanvas(CanvasType::Shop));
    EXPECT_TRUE(h.log.Contains("Current type: Shop not found!"));
    EXPECT_EQ(canvases->GetCurrentCanvas(), CanvasType::Upgrade);
    EXPECT_FALSE(input->CanTap());

    EXPECT_TRUE(canvases->ShowCanvas(CanvasType::Gameplay));
    EXPECT_TRUE(input->CanTap());
    EXPECT_TRUE(Shown("HUD/Battle"));
    EXPECT_FALSE(upgrade->activeFlag());
}

// Each pass stands a unit under a control, presses there for one frame and checks both the unit
// and the battle's tap counts. The empty name is the control case: the same press with nothing
// over the field must reach them.
TEST_F(BattleScreens, APressThatAControlTakesNeverReachesTheFieldOrAUnit) {
    // Each control over the field, and (none) the field itself to show the press would reach a unit there.
    for (const char* control : {"HUD/Tabs/BattleTab", "HUD/Battle/Pause/PauseButton", "HUD/Battle/Hand/Cards", ""}) {
        SCOPED_TRACE(*control ? control : "(none)");
        LoadBattle();
        Engine::InputSystem& input = Engine::InputSystem::Get();
        const auto* spawn = Managers::SpawnManager::Instance();
        const Engine::Vector3 c = Engine::Camera::main()->ScreenPointOf(spawn->PlacementAreaCenter());
        // Spends the starting mana on one warrior in the placement area, to have a unit to move
        // around.
        input.Tap({c.x, c.y});
        h.world.StepFrames(10);
        const std::vector<Placeables::Unit*> units = Match().GetCastedUnits(Faction::Player);
        ASSERT_EQ(units.size(), 1u);
        Placeables::Unit& unit = *units[0];

        // The control's centre, with the unit standing on the ground right under it.
        Engine::Vector2 at{c.x, c.y};
        if (*control) {
            Engine::SceneObject* o = h.world.Find(control);
            ASSERT_TRUE(o);
            // The hand's card holder carries no button, so its first card is pressed instead.
            if (o->Get<Engine::Button>() == nullptr) o = Managers::CardManager::Instance()->Cards()[0]->gameObject();  // the hand's first card
            at = ui.ScreenCenter(*o);
        }
        // On the ground plane under that point, on the field or past its edge.
        const Engine::Ray ray = Engine::Camera::main()->RayThroughScreenPoint(at);
        // The ray must point downward, or the division below could hit zero or put the point
        // behind the camera.
        ASSERT_LT(ray.direction.y, 0.0f);
        // Follows the ray to height 0. From a height of 10 with a downward direction of -0.5 the
        // factor is 10 / 0.5 = 20, and 10 - 20 * 0.5 = 0.
        const Engine::Vector3 ground = ray.origin + ray.direction * (-ray.origin.y / ray.direction.y);
        unit.Agent()->SetEnabled(false);  // it stays where it is put
        unit.transform().SetPosition(ground);
        // The unit was moved through its transform between frames, so physics is brought up to
        // date before the press looks for what lies under it.
        Engine::Physics::SyncTransforms();
        // Accepted and refused taps are added together, since even a refused tap means the battle
        // heard the press. The totals keep running, so the difference is what counts.
        const int presses = ApplicationCore::RunStats::Get().tapsAccepted + ApplicationCore::RunStats::Get().tapsRefused;

        input.PressAt(at);
        h.world.StepFrames(1);
        // True for the empty name alone, whose first character is the terminating zero.
        EXPECT_EQ(unit.IsPressed(), !*control);
        input.Release();
        h.world.StepFrames(2);
        const int taken = ApplicationCore::RunStats::Get().tapsAccepted + ApplicationCore::RunStats::Get().tapsRefused - presses;
        EXPECT_EQ(taken, *control ? 0 : 1) << "the battle heard the press";
    }
}

}  // namespace
