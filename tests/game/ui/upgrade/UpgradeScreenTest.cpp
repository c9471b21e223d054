// The upgrade screen in the tap battle, driven through the tab bar and taps
// on its cards and buttons: what a locked and an unlocked card show, unlocks
// and idle levels bought with gems and stored, refused without them, the
// battle hand following an unlock, and the unit models made once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ManagerAuthoring.h"
#include "TapBattleScreens.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Camera.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITestDriver.h"
#include "game/analytics/AnalyticsService.h"
#include "game/foundations/RunStats.h"
#include "game/cards/ActiveCard.h"
#include "game/cards/IdleCard.h"
#include "game/data/CardDataSO.h"
#include "game/effects/ParticleController.h"
#include "game/foundations/PrefsCenter.h"
#include "game/managers/cards/CardManager.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "game/managers/spawning/InputManager.h"
#include "game/ui/GlobalCanvasController.h"
#include "game/ui/upgrade/UpgradePanel.h"
#include "game/ui/feedback/RefusedFeedback.h"
#include "game/effects/SoundCues.h"

namespace {

using namespace Corvalis::Scripts;
using CanvasType = UI::GameplayPanels::CanvasType;
using UI::Upgrade::UpgradePanel;
using Utils::PrefsCenter;

// World path of the panel object. Label and SliderValue start one level higher, at "HUD/Upgrade/",
// because the Info labels lie beside the panel and not under it.
constexpr const char* kPanel = "HUD/Upgrade/Panel";

// Adds to the tap battle fixture short ways to the panel, its cards, the wallet and the battle
// hand. The getters look things up anew on each call, since loading a battle or hiding a canvas
// changes what can be found.
class UpgradeScreen : public Testing::TapBattleScreens {
protected:
    // The analytics service is static and outlives a test, and Sent searches its events, so it is
    // shut down on both sides of each test. The base class is set up first and torn down last.
    void SetUp() override {
        TapBattleScreens::SetUp();
        Analytics::AnalyticsService::Shutdown();
    }
    void TearDown() override {
        Analytics::AnalyticsService::Shutdown();
        TapBattleScreens::TearDown();
    }

    // The tap battle after its set-up, `gems` in the wallet.
    void LoadBattle(int64_t gems = 0) {
        LoadTapBattle();
        h.world.StepFrames(2);
        // The wallet is reached through the manager's instance, so the gems can be set only once
        // the battle is loaded.
        SetGems(gems);
    }
    // Goes through the tab bar like a player. The step after the click matters to SelectCard,
    // which taps at screen positions that are right only after layout.
    void OpenUpgradeTab() {
        ASSERT_TRUE(ui.Click("HUD/Tabs/UpgradeTab"));
        h.world.Step();  // laid out
        ASSERT_TRUE(Panel());
    }
    // Null while the upgrade canvas is hidden, because Find passes over hidden objects. The other
    // helpers that go through Panel() therefore need the tab open.
    UpgradePanel* Panel() {
        Engine::SceneObject* o = h.world.Find(kPanel);
        return o ? o->Get<UpgradePanel>() : nullptr;
    }
    Managers::PlayerStatsManager& Wallet() { return *Managers::PlayerStatsManager::Instance(); }
    // Empties the wallet before filling it, so the balance is exact whatever it was: going from
    // 300 to 299 spends 300 and adds 299. Both steps use the wallet's own methods, so anything
    // that follows the balance sees the change.
    void SetGems(int64_t gems) {
        Wallet().SpendGems(Wallet().Gems());
        Wallet().AddGems(gems);
    }
    // Returns a marked text with the path when the label is missing, so a comparison fails
    // readably and does not access null.
    std::string Label(const std::string& path) {
        Engine::SceneObject* o = h.world.Find("HUD/Upgrade/" + path);
        return o && o->Get<Engine::Text>() ? o->Get<Engine::Text>()->text : "<no label " + path + ">";
    }
    float SliderValue(const std::string& path) {
        return h.world.Find("HUD/Upgrade/" + path)->Get<Engine::Slider>()->value();
    }
    // Searches from the panel's transform and not from the world, because the button that is not
    // on offer is switched off and must still be found for Shown to answer false.
    Engine::Button& Button(const char* name) {
        return *Panel()->gameObject()->transform().Find(name)->gameObject()->Get<Engine::Button>();
    }
    bool Shown(const char* name) { return Button(name).gameObject()->activeInTree(); }
    // Taps the middle of the card on the screen, so the press takes the same way as a player's and
    // does not call the card directly.
    void SelectCard(const std::string& cardName) {
        Engine::SceneObject* card = h.world.Find(std::string(kPanel) + "/Cards/" + cardName);
        ASSERT_TRUE(card) << cardName;
        ui.Tap(ui.ScreenCenter(*card));
    }
    // The card in the upgrade screen's list; HandCard gives its counterpart in the battle. Null if
    // no card has the id.
    Card::IdleCard* IdleCard(int cardID) {
        for (const auto& ref : Panel()->IdleCards())
            if (ref.Get() && ref->GetCardDataSO()->CardID == cardID) return ref.Get();
        return nullptr;
    }
    // Models switched on under the spawner.
    std::vector<int> ShownModels() {
        std::vector<int> ids;
        // Ids are tried in rising order, so the result can be compared with a literal list. The
        // model's own flag is read, not whether its parents are active: the question is which
        // model the panel switched on.
        for (int id = 1; id <= 4; ++id)
            if (Engine::SceneObject* m = Panel()->SpawnedUnit(id); m && m->activeFlag()) ids.push_back(id);
        return ids;
    }
    // Needs a live CardManager, so it is of no use in the test that destroys it.
    const UI::ActiveCard* HandCard(int cardID) {
        for (const auto& ref : Managers::CardManager::Instance()->Cards())
            if (ref.Get() && ref->GetCardDataSO()->CardID == cardID) return ref.Get();
        return nullptr;
    }
    // Both fields must match in the same event; the order and number of events do not matter.
    bool Sent(const std::string& first, const std::string& second) {
        for (const auto& e : Analytics::AnalyticsService::Events())
            if (e.progression01 == first && e.progression02 == second) return true;
        return false;
    }
};

TEST_F(UpgradeScreen, TheUpgradeTabShowsTheScreenOnTheDecksFirstCardAndTheBattleTabBringsTheBattleBack) {
    LoadBattle();
    OpenUpgradeTab();
    auto* canvases = UI::GlobalCanvasController::Instance();
    EXPECT_EQ(canvases->GetCurrentCanvas(), CanvasType::Upgrade);
    EXPECT_FALSE(h.world.Find("HUD/Battle")) << "the battle canvas is hidden";
    // With the battle covered, taps must not reach the field; the same check is turned round after
    // the battle tab is clicked.
    EXPECT_FALSE(Managers::InputManager::Instance()->CanTap());

    // One card per deck card, in deck order, named after its picture.
    std::vector<std::string> names;
    for (const auto& ref : Panel()->IdleCards()) names.push_back(ref->gameObject()->name);
    EXPECT_EQ(names, (std::vector<std::string>{"SwordCard", "BowCard", "StaffCard", "HorseCard"}));
    // No card has been tapped yet, so opening the screen must itself choose the first one.
    EXPECT_TRUE(IdleCard(1)->IsFocused());
    EXPECT_FALSE(IdleCard(2)->IsFocused());

    // The warrior: its model, name, level, stats now and next, and the upgrade offer.
    EXPECT_EQ(ShownModels(), std::vector<int>{1});
    EXPECT_EQ(Panel()->SpawnedUnit(1)->layer, Engine::Layers::NameToLayer("Canvas3DObject"));
    // It stands in the clear window above the panel, nine units in front of the camera, at world size.
    const Engine::Transform& model = Panel()->SpawnedUnit(1)->transform();
    const Engine::Vector3 feet = Engine::Camera::main()->ScreenPointOf(model.position());
    const Engine::Rect window =
        h.world.Find("HUD/Upgrade/Stage")->Get<Engine::UIRect>()->frameState().bounds;
    // x and y are compared with the window to within one unit on screen, while z is the distance
    // from the camera.
    EXPECT_NEAR(feet.x, window.center().x, 1);
    EXPECT_NEAR(feet.y, window.y, 1);
    EXPECT_NEAR(feet.z, 9, 0.01);
    // lossyScale includes the scale of the parents, so this holds only if the canvas's scaling
    // above the model is made up for.
    EXPECT_NEAR(model.lossyScale().x, 1, 1e-4);
    EXPECT_EQ(Label("Info/Name"), "Warrior");
    EXPECT_EQ(Label("Info/Level"), "1");
    // 7 × 0.99 is 6.93, shown with one decimal.
    EXPECT_EQ(Label("Info/Cooldown"), "6.9s") << "7 s × 0.99";
    EXPECT_EQ(Label("Panel/Health/Current"), "107.0");
    // The figures fit a growth of 7% for health and 10% for damage: 107 × 1.07 = 114.49, shown as
    // 114.5, and 11 × 1.1 = 12.1.
    EXPECT_EQ(Label("Panel/Health/Next"), "114.5");
    EXPECT_EQ(Label("Panel/Damage/Current"), "11.0");
    EXPECT_EQ(Label("Panel/Damage/Next"), "12.1");
    // The bars carry the stat itself, not a share between 0 and 1.
    EXPECT_FLOAT_EQ(SliderValue("Panel/Health/Bar"), 107);
    EXPECT_FLOAT_EQ(SliderValue("Panel/Damage/Bar"), 11.0f);
    EXPECT_EQ(Label("Panel/UpgradeButton/Price"), "165") << "150 × 1.1";
    EXPECT_TRUE(Shown("UpgradeButton"));
    EXPECT_FALSE(Shown("UnlockButton"));
    // Shown and interactable are separate: without gems the offer and its price stay visible, and
    // only the button is disabled.
    EXPECT_FALSE(Button("UpgradeButton").IsInteractable()) << "no gems";

    ASSERT_TRUE(ui.Click("HUD/Tabs/BattleTab"));
    EXPECT_EQ(canvases->GetCurrentCanvas(), CanvasType::Gameplay);
    EXPECT_TRUE(h.world.Find("HUD/Battle"));
    EXPECT_TRUE(Managers::InputManager::Instance()->CanTap());
    EXPECT_FALSE(Panel()) << "the upgrade canvas is hidden";
    ExpectNoErrors();
}

TEST_F(UpgradeScreen, ALockedCardShowsUnknownStatsNoModelAndAnUnlockThatFollowsTheGemBalance) {
    LoadBattle();
    OpenUpgradeTab();
    SelectCard("BowCard");
    EXPECT_TRUE(IdleCard(2)->IsFocused());
    EXPECT_FALSE(IdleCard(1)->IsFocused());
    // The archer's model exists already, but a locked card must leave it and the warrior's
    // switched off.
    EXPECT_TRUE(ShownModels().empty());
    for (const char* label : {"Info/Name", "Info/Level", "Info/Cooldown", "Panel/Health/Current", "Panel/Health/Next",
                              "Panel/Damage/Current", "Panel/Damage/Next"})
        EXPECT_EQ(Label(label), "???") << label;
    EXPECT_FLOAT_EQ(SliderValue("Panel/Health/Bar"), 0);
    EXPECT_FLOAT_EQ(SliderValue("Panel/Damage/Bar"), 0);
    EXPECT_EQ(Label("Panel/UnlockButton/Price"), "300") << "the archer's unlock price at level 1";
    EXPECT_FALSE(Shown("UpgradeButton"));
    EXPECT_TRUE(Shown("UnlockButton"));

    EXPECT_FALSE(Button("UnlockButton").IsInteractable());
    // The card is not selected again between the changes, so the button has to react to the
    // balance alone. 300 is exactly the price and enough; 299 is one short.
    SetGems(300);
    EXPECT_TRUE(Button("UnlockButton").IsInteractable()) << "follows the balance";
    SetGems(299);
    EXPECT_FALSE(Button("UnlockButton").IsInteractable());

    SelectCard("HorseCard");
    EXPECT_EQ(Label("Panel/UnlockButton/Price"), "900");
    // Going back to an unlocked card must undo what the locked ones changed: model, texts and the
    // choice of button.
    SelectCard("SwordCard");
    EXPECT_EQ(ShownModels(), std::vector<int>{1});
    EXPECT_EQ(Label("Info/Name"), "Warrior");
    EXPECT_TRUE(Shown("UpgradeButton"));
    EXPECT_FALSE(Shown("UnlockButton"));
    ExpectNoErrors();
}

TEST_F(UpgradeScreen, AnUnlockAndAnIdleLevelBoughtWithExactlyTheirPriceAreStoredAndReachTheBattleHand) {
    // The archer's unlock and first idle level: 520 - 300 leaves 220, and 220 - 220 leaves 0. Both
    // purchases meet a balance equal to their price.
    LoadBattle(300 + 220);
    OpenUpgradeTab();
    // Collects every call of the unlock event, so the size check below also catches an event sent
    // twice.
    std::vector<Data::CardDataSO*> unlocked;
    Panel()->OnUnlockCard.AddListener(nullptr, [&](Data::CardDataSO* card) { unlocked.push_back(card); });
    // Checked beforehand, so that the same call after the purchase proves a change.
    EXPECT_FALSE(HandCard(2)->IsUnlocked());

    SelectCard("BowCard");
    ASSERT_TRUE(ui.Click(Button("UnlockButton")));
    EXPECT_EQ(Wallet().Gems(), 220);
    EXPECT_TRUE(PrefsCenter::ArcherUnlocked()) << "stored";
    EXPECT_TRUE(IdleCard(2)->IsUnlocked());
    EXPECT_TRUE(HandCard(2)->IsUnlocked()) << "the battle hand's archer is unlocked";
    ASSERT_EQ(unlocked.size(), 1u);
    EXPECT_EQ(unlocked[0]->CardID, 2);
    // Now shown as an unlocked card at level 1, with its model and the upgrade offer.
    EXPECT_EQ(ShownModels(), std::vector<int>{2});
    EXPECT_EQ(Label("Info/Name"), "Archer");
    EXPECT_EQ(Label("Info/Level"), "1");
    EXPECT_TRUE(Shown("UpgradeButton"));
    EXPECT_FALSE(Shown("UnlockButton"));
    EXPECT_EQ(Label("Panel/UpgradeButton/Price"), "220") << "200 × 1.1";

    // 220 gems against a price of 220: the button must come alive although the balance fell a
    // moment ago.
    ASSERT_TRUE(Button("UpgradeButton").IsInteractable());
    ASSERT_TRUE(ui.Click(Button("UpgradeButton")));
    EXPECT_EQ(Wallet().Gems(), 0);
    EXPECT_EQ(PrefsCenter::ArcherIdleLevel(), 2) << "stored";
    EXPECT_EQ(IdleCard(2)->GetCardDataSO()->CardIdleLevel, 2) << "the shared record the battle's idle timer reads";
    EXPECT_EQ(Label("Info/Level"), "2");
    // 200 × 1.1 × 1.1 = 242. The wallet is empty by now, so the button goes dead again.
    EXPECT_EQ(Label("Panel/UpgradeButton/Price"), "242") << "the next, dearer level";
    EXPECT_FALSE(Button("UpgradeButton").IsInteractable());
    // The event names the level reached, 2, not the one that was left.
    EXPECT_TRUE(Sent("UpgradeIdleCard", "CurrentIdleCardLevel2"));

    const auto& stats = ApplicationCore::RunStats::Get();
    EXPECT_EQ(stats.unlocksBought, 1);
    EXPECT_EQ(stats.idleLevelsBought, 1);
    // 300 for the unlock and 220 for the level.
    EXPECT_EQ(stats.gemsSpent, 520);
    ExpectNoErrors();
}

TEST_F(UpgradeScreen, APurchaseWithoutEnoughGemsIsRefusedWithAWarningAndTheScreenStaysAsItWas) {
    struct Case {
        const char* card;
        // A pointer to the handler, so the loop can call either one directly. The disabled button
        // would keep a normal click from getting that far, and the handler's own check of the
        // balance is what is tested.
        void (UpgradePanel::*click)();
        const char* level;  // the level label, before and after
    };
    // With 100 gems both are out of reach: the warrior's level costs 165 and the archer's unlock
    // 300.
    for (const Case& c : {Case{"SwordCard", &UpgradePanel::OnUpgradeClick, "1"},
                          Case{"BowCard", &UpgradePanel::OnUnlockClick, "???"}}) {
        SCOPED_TRACE(c.card);
        LoadBattle(100);
        OpenUpgradeTab();
        SelectCard(c.card);
        // Cleared after loading and selecting, so the warning found below can come only from the
        // handler, and not from the round before.
        h.log.Clear();
        (Panel()->*c.click)();  // as a click that reaches the handler all the same
        EXPECT_TRUE(h.log.Contains("Not Enough Gems"));
        EXPECT_EQ(Wallet().Gems(), 100);
        EXPECT_EQ(Label("Info/Level"), c.level);
        // These checks run for both cases: whichever purchase was tried, neither the archer nor
        // the warrior's level may have changed.
        EXPECT_FALSE(PrefsCenter::ArcherUnlocked());
        EXPECT_FALSE(IdleCard(2)->IsUnlocked());
        EXPECT_EQ(PrefsCenter::InfantryIdleLevel(), 1);
        EXPECT_EQ(ApplicationCore::RunStats::Get().unlocksBought + ApplicationCore::RunStats::Get().idleLevelsBought,
                  0);
    }
    ExpectNoErrors();
}

// A press on a button the gems do not cover (so not interactable) wiggles it
// and plays the refused sound once, as a refused tap on a hand card does; the
// gems and the screen stay as they were, and a covered press buys with no refusal.
TEST_F(UpgradeScreen, APressOnAButtonTheGemsDoNotCoverWigglesItAndSoundsRefused) {
    using Managers::SoundCue;
    using Managers::SoundCues;
    struct Case {
        const char* card;
        const char* button;
    };
    for (const Case& c : {Case{"SwordCard", "UpgradeButton"}, Case{"BowCard", "UnlockButton"}}) {
        SCOPED_TRACE(c.button);
        LoadBattle(0);
        OpenUpgradeTab();
        SelectCard(c.card);
        // Valid for this round only: the next one loads the battle anew, so the button is fetched
        // again.
        Engine::Button& button = Button(c.button);
        ASSERT_TRUE(button.gameObject()->activeInTree());
        ASSERT_FALSE(button.IsInteractable());
        // The counters run on over both rounds, so the values before the press are kept and only
        // the difference is checked.
        const int refusals = UI::RefusedFeedback::Count();
        // The two counters are added up, so one request counts as one whether the cue raises the
        // first or the second.
        const uint64_t sounds = SoundCues::Started(SoundCue::Refused) + SoundCues::Refusals(SoundCue::Refused);
        const std::string level = Label("Info/Level");

        ui.Tap(ui.ScreenCenter(*button.gameObject()));
        EXPECT_EQ(UI::RefusedFeedback::Count(), refusals + 1);
        EXPECT_EQ(SoundCues::Started(SoundCue::Refused) + SoundCues::Refusals(SoundCue::Refused), sounds + 1);
        // Must be read right after the tap, while the movement runs; a second later the button has
        // settled.
        EXPECT_NE(button.transform().localEulerAngles().z, 0.0f) << "wiggling";
        EXPECT_EQ(Wallet().Gems(), 0);
        EXPECT_EQ(Label("Info/Level"), level);
        h.world.StepSeconds(1);
        // The length takes in all three angles, so no leftover turn about another axis passes.
        EXPECT_NEAR(glm::length(button.transform().localEulerAngles()), 0.0f, 1e-3f) << "at rest again";

        // Far above both prices, so the same button, untouched otherwise, becomes usable. The two
        // cases cost different amounts, hence only a check that the balance fell.
        SetGems(1000000);
        ASSERT_TRUE(button.IsInteractable());
        ui.Tap(ui.ScreenCenter(*button.gameObject()));
        EXPECT_LT(Wallet().Gems(), 1000000) << "bought";
        EXPECT_EQ(UI::RefusedFeedback::Count(), refusals + 1) << "and nothing refused";
    }
    ExpectNoErrors();
}

TEST_F(UpgradeScreen, APurchasePlaysACopyOfTheMatchsWaveEffectWhereTheModelStands) {
    // Exactly the price of the warrior's first idle level, the card selected on opening.
    LoadBattle(165);
    Engine::Template* wave = content->LoadTemplate("templates/effects/wave.json");
    ASSERT_TRUE(wave);
    auto* effect = h.world.CloneObject(*wave)->Get<Controllers::ParticleController>();
    // The effect is given to the match before the tab is opened, so it is already in place when
    // the panel is first shown.
    Managers::GameplayManagerAuthoring::AuthorEffects(*Managers::GameplayManager::Instance(), nullptr, effect);
    OpenUpgradeTab();
    Engine::Transform& spawner = h.world.Find("HUD/Upgrade/Canvas3DObjectContainer")->transform();
    ASSERT_EQ(spawner.childCount(), 5) << "four models and the effect";
    std::vector<Controllers::ParticleController*> copies;
    spawner.gameObject()->GetAllInChildren<Controllers::ParticleController>(copies);
    // The search goes through all depths and also finds effects inside the models. Keeping only
    // direct children of the spawner leaves the panel's copy.
    copies.erase(std::remove_if(copies.begin(), copies.end(),
                                [&](auto* c) { return c->gameObject()->transform().parent() != &spawner; }),
                 copies.end());  // the models' own effects stay out
    ASSERT_EQ(copies.size(), 1u);
    // Making the copy must not start it; only then does the check after the purchase prove that
    // buying did.
    EXPECT_FALSE(copies[0]->IsPlayed());

    ASSERT_TRUE(ui.Click(Button("UpgradeButton")));
    EXPECT_EQ(Label("Info/Level"), "2");
    EXPECT_TRUE(copies[0]->IsPlayed());
    EXPECT_FALSE(effect->IsPlayed()) << "the match's own effect is left alone";
    ExpectNoErrors();
}

TEST_F(UpgradeScreen, ModelsAreMadeOncePerPanelAndSelectingOnlySwitchesThemOnAndOff) {
    LoadBattle(5000);
    OpenUpgradeTab();
    Engine::Transform& spawner = h.world.Find("HUD/Upgrade/Canvas3DObjectContainer")->transform();
    ASSERT_EQ(Panel()->SpawnedUnitCount(), 4u);
    const int made = 4 + 1;  // the four models and the copy of the match's wave effect
    EXPECT_EQ(spawner.childCount(), made);
    // Kept to compare the address at the end: an equal number of children alone would not notice a
    // model destroyed and made again.
    const Engine::SceneObject* warrior = Panel()->SpawnedUnit(1);

    // The mage is unlocked first, so the rounds below pass over two unlocked and two locked cards.
    SelectCard("StaffCard");
    ASSERT_TRUE(ui.Click(Button("UnlockButton")));
    EXPECT_EQ(ShownModels(), std::vector<int>{3});
    // Leaving and reopening hides and shows the canvas, the moment at which a panel could build
    // its models a second time; twice shows that the number does not creep up.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(ui.Click("HUD/Tabs/BattleTab"));
        OpenUpgradeTab();
        for (const char* card : {"SwordCard", "BowCard", "StaffCard", "HorseCard"}) SelectCard(card);
    }
    EXPECT_EQ(ShownModels(), std::vector<int>{}) << "the locked cavalry was selected last";
    // Brings the mage's model back first, so that the unknown id has something to hide.
    SelectCard("StaffCard");
    Panel()->ShowSpecificObject(99);  // an id no card has
    EXPECT_EQ(ShownModels(), std::vector<int>{}) << "only hides the models";
    // Showing a model and choosing a card are separate: the focus stays on the mage though its
    // model is off.
    EXPECT_TRUE(IdleCard(3)->IsFocused());
    EXPECT_EQ(spawner.childCount(), made);
    EXPECT_EQ(Panel()->SpawnedUnit(1), warrior);
    ExpectNoErrors();
}

TEST_F(UpgradeScreen, WithoutACardManagerAnUnlockIsStillBoughtAndStored) {
    LoadBattle(300);
    // Destroyed before the tab is opened, so the panel meets the missing manager both when it is
    // shown and when it buys. The step lets the destruction take effect before the instance is
    // checked.
    h.world.Destroy(Managers::CardManager::Instance());
    h.world.Step();
    ASSERT_FALSE(Managers::CardManager::Instance());
    OpenUpgradeTab();
    SelectCard("BowCard");
    // The 300 gems are exactly the archer's price. The purchase may not depend on there being a
    // battle hand to pass the unlock on to.
    ASSERT_TRUE(ui.Click(Button("UnlockButton")));
    EXPECT_TRUE(PrefsCenter::ArcherUnlocked());
    EXPECT_EQ(ShownModels(), std::vector<int>{2});
    ExpectNoErrors();
}

}  // namespace
