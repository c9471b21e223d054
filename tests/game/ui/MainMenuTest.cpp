// The main menu, loaded from content on top of the run's managers: gold and
// gems follow every change, the fort's decor units stand on their spots, the
// buttons switch panels, the upgrade screen sells idle levels and unlocks
// that the next battle sees, the store's tabs act as radio buttons and play
// loads the main castle battle while writing its percentage into the loading
// screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "ContentRoot.h"
#include "Files.h"
#include "Harness.h"
#include "engine/assets/AssetLoaderSystem.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Log.h"
#include "engine/physics/Camera.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITestDriver.h"
#include "game/ui/mainmenu/StoreOffer.h"
#include "game/ui/feedback/RefusedFeedback.h"
#include "game/effects/SoundCues.h"
#include "game/cards/ActiveCard.h"
#include "game/cards/IdleCard.h"
#include "game/data/CardDataSO.h"
#include "game/foundations/PrefsCenter.h"
#include "game/managers/cards/CardManager.h"
#include "game/managers/cards/DeckManager.h"
#include "game/managers/mainmenu/MainMenuManager.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "game/managers/progression/UnitStatsManager.h"
#include "game/ui/mainmenu/MainMenuCanvasController.h"
#include "game/ui/upgrade/UpgradePanel.h"

namespace {

using Corvalis::Scripts::Managers::MainMenuManager;
using Corvalis::Scripts::Managers::PlayerStatsManager;
using Corvalis::Scripts::UI::Upgrade::UpgradePanel;

// The driver is built from the harness's world, so the harness must be declared before it. Members
// are destroyed in reverse order, which also ends the driver before the world it refers to.
class MainMenu : public ::testing::Test {
protected:
    Testing::TempDir cache;
    Testing::Harness h;
    Engine::UITestDriver ui{h.world};

    // Settings, the error count and the asset cache are reached through static calls, so each test
    // points them at its own temporary folders and starts counting errors from zero. Without this,
    // an unlock bought in one test could show up in another.
    void SetUp() override {
        Engine::StoredSettings::Open(h.dataDir.path());
        Engine::Log::ResetErrorCount();
        Engine::AssetLoaderSystem::Get().SetCacheDir(cache.path());
    }
    // TearDown runs before the members are destroyed, so the settings are closed while the
    // harness's data folder still exists.
    void TearDown() override { Engine::StoredSettings::Close(); }

    // The run's managers as the boot brings them up, then the menu in their place.
    void OpenMenu(const std::filesystem::path& content = Engine::ContentDatabase::DefaultRoot()) {
        Engine::ContentDatabase::Install(h.world, content);  // the asset loader reads the same root
        std::string error;
        ASSERT_TRUE(h.world.LoadSceneNow("GlobalManagers", Engine::LoadSceneMode::Single, &error)) << error;
        ASSERT_TRUE(h.world.LoadSceneNow("MainMenu", Engine::LoadSceneMode::Single, &error)) << error;
        h.world.StepFrames(2);
    }
    // Asks for the state in the tree, so a panel under a hidden parent counts as hidden too. An
    // object that is not found also counts as not shown.
    bool Shown(const char* path) {
        Engine::SceneObject* o = h.world.Find(path);
        return o && o->activeInTree();
    }
    std::string Label(const char* path) { return h.world.Find(path)->Get<Engine::Text>()->text; }
    void ExpectNoErrors() {
        // The count covers everything logged as an error since SetUp. The loop then reports each
        // such line as a failure of its own, so the output shows the messages and not just their
        // number.
        EXPECT_EQ(Engine::Log::ErrorCount(), 0);
        for (const auto& line : h.log.Lines())
            if (line.level == Engine::LogLevel::Error) ADD_FAILURE() << line.text;
    }
};

TEST_F(MainMenu, OpensOnTheMenuWithTheCurrenciesAndTheFortsDecorUnits) {
    OpenMenu();
    EXPECT_TRUE(Shown("Menu/Main"));
    for (const char* hidden : {"Menu/Store", "Menu/Upgrade", "Menu/Settings"}) EXPECT_FALSE(Shown(hidden)) << hidden;
    EXPECT_TRUE(Shown("Menu/Currency"));

    // Each spot carries its unit and is named after the clone.
    for (const char* spot : {"Fort/Spots/Warrior(Clone)_SpawnPoint", "Fort/Spots/Archer(Clone)_SpawnPoint", "Fort/Spots/Mage(Clone)_SpawnPoint",
                             "Fort/Spots/Cavalry(Clone)_SpawnPoint"}) {
        Engine::SceneObject* o = h.world.Find(spot);
        ASSERT_NE(o, nullptr) << spot;
        // Exactly one child: the unit must be placed once, and at the spot's own world position.
        ASSERT_EQ(o->children().size(), 1u) << spot;
        EXPECT_EQ(o->children()[0]->transform().position(), o->transform().position()) << spot;
    }
    const MainMenuManager* manager = MainMenuManager::Instance();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->PlayerStatsManager() && manager->DeckManager() && manager->UnitStatsManager());
    h.world.StepSeconds(2);  // the decor stands idle: no battle to join
    ExpectNoErrors();
}

TEST_F(MainMenu, CurrencyLabelsShowShortNumbersCountGainsUpAndLandSpendsAtOnce) {
    OpenMenu();
    PlayerStatsManager* stats = PlayerStatsManager::Instance();
    ASSERT_TRUE(stats);
    // Adding the difference brings the balance to an exact number whatever the run started with,
    // so the labels can be compared as text.
    stats->AddGold(1500 - stats->Gold());
    stats->AddGems(999 - stats->Gems());
    // Slightly longer than the count of about a second, so the label has reached the balance.
    h.world.StepSeconds(1.05);
    EXPECT_EQ(Label("Menu/Currency/Gold"), "1.50K");
    EXPECT_EQ(Label("Menu/Currency/Gems"), "999");

    // A gain counts up from what is shown, over about a second, and ends on the balance.
    stats->AddGold(500);
    stats->AddGems(1);
    EXPECT_EQ(Label("Menu/Currency/Gold"), "1.50K") << "not at once";
    // Part of the way from 1500 to 2000 the label must show neither end. The exact number is left
    // open, since it depends on the frame times.
    h.world.StepSeconds(0.3);
    const std::string midway = Label("Menu/Currency/Gold");
    EXPECT_NE(midway, "1.50K");
    EXPECT_NE(midway, "2.00K");
    // 0.3 and 0.75 seconds together make 1.05, just past the end of the count. Gold is shortened
    // with two decimals and gems with one, hence 2.00K beside 1.0K.
    h.world.StepSeconds(0.75);
    EXPECT_EQ(Label("Menu/Currency/Gold"), "2.00K");
    EXPECT_EQ(Label("Menu/Currency/Gems"), "1.0K");

    // A spend lands at once, also in the middle of a count.
    stats->AddGold(1000);
    h.world.StepSeconds(0.2);
    ASSERT_TRUE(stats->SpendGold(2500));
    EXPECT_EQ(Label("Menu/Currency/Gold"), "500") << "at once, without a frame";
    // Long enough for the interrupted count to have finished; if it were still running, it would
    // have overwritten the 500 by now.
    h.world.StepSeconds(1.1);
    EXPECT_EQ(Label("Menu/Currency/Gold"), "500") << "and the count it cut short does not come back";

    // Each number has its icon just left of it, however wide the number.
    const auto* icon = h.world.Find("Menu/Currency/Gold/Icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Get<Engine::Image>()->sprite, "Coin");
    EXPECT_EQ(h.world.Find("Menu/Currency/Gems/Icon")->Get<Engine::Image>()->sprite, "Gem");
    // Measured while the label reads 500, the narrow case that the seven-digit balance is compared
    // with below.
    const float narrow = icon->Get<Engine::UIRect>()->anchorOffset.x;
    stats->AddGold(1234567 - stats->Gold());
    h.world.StepSeconds(1.05);
    EXPECT_LT(icon->Get<Engine::UIRect>()->anchorOffset.x, narrow) << "moved left of the wider number";
    EXPECT_EQ(Label("Menu/Currency/Leadership"), "Commander") << "authored, never written";
}

TEST_F(MainMenu, ButtonsSwitchPanelsOneAtATime) {
    OpenMenu();
    struct Step {
        const char* button;
        const char* shown;
    };
    // The steps form one walk: each button lies on the panel that the step before it opened, so
    // they cannot be reordered freely. After each click all four panels are checked, which catches
    // an old panel left open as well as a new one that fails to appear.
    for (const Step& s : {Step{"Menu/Main/UpgradeButton", "Menu/Upgrade"}, {"Menu/Upgrade/BackButton", "Menu/Main"},
                          {"Menu/Main/SettingsButton", "Menu/Settings"}, {"Menu/Settings/BackButton", "Menu/Main"},
                          {"Menu/Main/StoreButton", "Menu/Store"}, {"Menu/Store/BackButton", "Menu/Main"}}) {
        std::string why;
        ASSERT_TRUE(ui.Click(s.button, &why)) << s.button << ": " << why;
        h.world.Step();
        for (const char* panel : {"Menu/Main", "Menu/Store", "Menu/Upgrade", "Menu/Settings"})
            EXPECT_EQ(Shown(panel), std::string(panel) == s.shown) << s.button << " → " << panel;
        EXPECT_TRUE(Shown("Menu/Currency")) << s.button;
    }
    ExpectNoErrors();
}

// The upgrade screen of the battles, opened from the menu: no match, no card hand.
class MainMenuUpgrade : public MainMenu {
protected:
    void OpenUpgrade(int64_t gems) {
        OpenMenu();
        PlayerStatsManager& wallet = *PlayerStatsManager::Instance();
        // Emptying the wallet before filling it makes the balance exactly the amount asked for.
        wallet.SpendGems(wallet.Gems());
        wallet.AddGems(gems);
        ASSERT_TRUE(ui.Click("Menu/Main/UpgradeButton"));
        h.world.Step();  // set up and laid out
        ASSERT_TRUE(Panel());
    }
    // Gives null while the screen is closed, even though the panel object exists, so a test of the
    // result checks that the screen is open as well.
    UpgradePanel* Panel() {
        Engine::SceneObject* o = h.world.Find("Menu/Upgrade/Panel");
        return o && o->activeInTree() ? o->Get<UpgradePanel>() : nullptr;
    }
    // Hides the Label of the base fixture and puts Menu/Upgrade/ in front. For a text outside the
    // upgrade screen, such as the currency, MainMenu::Label has to be called by its full name.
    std::string Label(const std::string& path) { return MainMenu::Label(("Menu/Upgrade/" + path).c_str()); }
    void SelectCard(const std::string& name) {
        Engine::SceneObject* card = h.world.Find("Menu/Upgrade/Panel/Cards/" + name);
        ASSERT_TRUE(card) << name;
        // The card is tapped at its place on the screen and not clicked by path, so it must be
        // laid out and visible when this is called.
        ui.Tap(ui.ScreenCenter(*card));
    }
};

TEST_F(MainMenuUpgrade, TheUpgradeButtonOpensTheUpgradeScreenWithItsModelAndBackReturnsToTheMenu) {
    // With no gems at all the screen must still open and show its price.
    OpenUpgrade(0);
    auto* menu = h.world.Find("Menu")->Get<Corvalis::Scripts::UI::MainMenuCanvasController>();
    // The controller must hand out the very panel object found in the tree, not another one of the
    // same kind.
    EXPECT_EQ(menu->GetPanel(Corvalis::Scripts::UI::MainMenuPanels::MainMenuPanelType::Upgrade), Panel());
    for (const char* part : {"Menu/Upgrade/Stage", "Menu/Upgrade/Info", "Menu/Upgrade/Panel", "Menu/Currency"})
        EXPECT_TRUE(Shown(part)) << part;
    EXPECT_FALSE(Shown("Menu/Main"));

    std::vector<std::string> names;
    // The order counts too: the cards are compared as a sequence, not as a set.
    for (const auto& ref : Panel()->IdleCards()) names.push_back(ref->gameObject()->name);
    EXPECT_EQ(names, (std::vector<std::string>{"SwordCard", "BowCard", "StaffCard", "HorseCard"}));
    EXPECT_EQ(Label("Info/Name"), "Warrior");
    EXPECT_EQ(Label("Info/Level"), "1");
    EXPECT_EQ(Label("Panel/UpgradeButton/Price"), "165");

    // The warrior stands in the clear window, in front of the menu's camera, at world size.
    Engine::SceneObject* model = Panel()->SpawnedUnit(1);
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->activeInTree());
    // The model lives in the world and the window in the canvas, so both are compared in screen
    // pixels. The feet must stand at the middle of the window's width and on its lower edge,
    // within a pixel.
    const Engine::Vector3 feet = Engine::Camera::main()->ScreenPointOf(model->transform().position());
    const Engine::Rect window = h.world.Find("Menu/Upgrade/Stage")->Get<Engine::UIRect>()->frameState().bounds;
    EXPECT_NEAR(feet.x, window.center().x, 1);
    EXPECT_NEAR(feet.y, window.y, 1);
    EXPECT_NEAR(feet.z, 9, 0.01);
    // The scale is taken through all parents, so a scaled parent would be noticed here.
    EXPECT_NEAR(model->transform().lossyScale().x, 1, 1e-4);

    ASSERT_TRUE(ui.Click("Menu/Upgrade/BackButton"));
    h.world.Step();
    EXPECT_TRUE(Shown("Menu/Main"));
    EXPECT_FALSE(Shown("Menu/Upgrade"));
    // The model is switched off and not destroyed: the same pointer is used again after the screen
    // is reopened.
    EXPECT_FALSE(model->activeInTree()) << "the model leaves with the screen";
    ASSERT_TRUE(ui.Click("Menu/Main/UpgradeButton"));
    h.world.Step();
    // One model for each of the four cards. A second opening that created them anew would give
    // eight.
    EXPECT_EQ(Panel()->SpawnedUnitCount(), 4u) << "made once";
    EXPECT_TRUE(model->activeInTree());
    h.world.StepSeconds(2);
    ExpectNoErrors();
}

TEST_F(MainMenuUpgrade, AnUnlockAndAnIdleLevelBoughtInTheMenuAreStoredAndSeenByTheNextBattle) {
    using Corvalis::Scripts::Utils::PrefsCenter;
    // 165 pays for the warrior's level and 300 for the archer's unlock. The balance goes from 465
    // to 300 and then to 0, so each purchase is checked against its exact price.
    OpenUpgrade(165 + 300);
    ASSERT_TRUE(ui.Click("Menu/Upgrade/Panel/UpgradeButton"));
    EXPECT_EQ(PlayerStatsManager::Instance()->Gems(), 300);
    EXPECT_EQ(MainMenu::Label("Menu/Currency/Gems"), "300");
    EXPECT_EQ(Label("Info/Level"), "2");
    // The new level has to arrive in three places: the label, the stored settings and the stats
    // manager. The battle below depends on the stored one.
    EXPECT_EQ(PrefsCenter::InfantryIdleLevel(), 2) << "stored";
    EXPECT_EQ(Corvalis::Scripts::Managers::UnitStatsManager::Instance()->GetIdleLevel(1), 2);

    SelectCard("BowCard");
    ASSERT_TRUE(ui.Click("Menu/Upgrade/Panel/UnlockButton")) << "without a card hand in the scene";
    EXPECT_EQ(PlayerStatsManager::Instance()->Gems(), 0);
    EXPECT_TRUE(PrefsCenter::ArcherUnlocked()) << "stored";
    EXPECT_EQ(Label("Info/Name"), "Archer");
    EXPECT_TRUE(Panel()->SpawnedUnit(2)->activeInTree());
    ExpectNoErrors();

    // As after a restart, only what was stored remains: the battle must read it back.
    for (Corvalis::Scripts::Data::CardDataSO* card : Corvalis::Scripts::Managers::DeckManager::Instance()->GetAllCards())
        card->CardIdleLevel = 1;
    ASSERT_TRUE(ui.Click("Menu/Upgrade/BackButton"));
    ASSERT_TRUE(ui.Click("Menu/Main/PlayButton"));
    using Corvalis::Scripts::Managers::CardManager;
    // Waiting for the scene's name alone would not do, as the checks below need the card manager
    // and its hand of four cards.
    ASSERT_TRUE(h.StepUntil([&] {
        return h.world.GetActiveScene()->name() == "G_Main_Castle" && CardManager::Instance() &&
               CardManager::Instance()->Cards().size() == 4;
    }));
    // Starts at 0, which is no expected level, so a hand without the warrior's card fails the
    // check instead of passing by chance.
    int warriorLevel = 0;
    for (const Corvalis::Scripts::Data::CardDataSO* card : CardManager::Instance()->GetIdleCards())
        if (card->CardID == 1) warriorLevel = card->CardIdleLevel;
    EXPECT_EQ(warriorLevel, 2);
    bool archerInHand = false;
    // A reference in the hand can be empty and is then passed over. The flag stays false if no
    // archer card turns up at all.
    for (const auto& ref : CardManager::Instance()->Cards())
        if (ref.Get() && ref->GetCardDataSO()->CardID == 2) archerInHand = ref->IsUnlocked();
    EXPECT_TRUE(archerInHand) << "the unlock bought in the menu";
    ExpectNoErrors();
}

TEST_F(MainMenu, TheStoresTabsActAsRadioButtons) {
    OpenMenu();
    ASSERT_TRUE(ui.Click("Menu/Main/StoreButton"));
    h.world.Step();
    // Checks both tabs together, since one must be the opposite of the other. The selected tab
    // shows its page and its highlight but is not interactable; the other one is the reverse.
    auto expectSelected = [&](bool gems) {
        EXPECT_EQ(Shown("Menu/Store/Gems"), gems);
        EXPECT_EQ(Shown("Menu/Store/Gold"), !gems);
        EXPECT_EQ(h.world.Find("Menu/Store/Tabs/GemsTab/Highlight")->Get<Engine::Image>()->enabled(), gems);
        EXPECT_EQ(h.world.Find("Menu/Store/Tabs/GoldTab/Highlight")->Get<Engine::Image>()->enabled(), !gems);
        EXPECT_EQ(ui.FindButton("Menu/Store/Tabs/GemsTab")->interactable, !gems);
        EXPECT_EQ(ui.FindButton("Menu/Store/Tabs/GoldTab")->interactable, gems);
    };
    expectSelected(true);
    EXPECT_TRUE(ui.Click("Menu/Store/Tabs/GoldTab"));
    expectSelected(false);
    // The click is refused because the button is not interactable, and the state is checked again
    // to show that the attempt changed nothing.
    EXPECT_FALSE(ui.Click("Menu/Store/Tabs/GoldTab")) << "a selected tab cannot be pressed again";
    expectSelected(false);
    EXPECT_TRUE(ui.Click("Menu/Store/Tabs/GemsTab"));
    expectSelected(true);
}

TEST_F(MainMenu, PlayLoadsTheMainCastleAndWritesTheLoadedPercentage) {
    // A copy of the game's content in which the main castle needs a download
    // first, so its load takes frames and has a percentage to show.
    Testing::TempDir copy;
    // The catalogue is edited in a copy, so the content that the other tests load stays as it is.
    // The edit must come before OpenMenu, which installs the content.
    const std::filesystem::path content = copy.path() / "content";
    std::filesystem::copy(Engine::ContentDatabase::DefaultRoot(), content, std::filesystem::copy_options::recursive);
    nlohmann::json catalogue = nlohmann::json::parse(Testing::ReadFile(content / "catalogue.json"));
    catalogue["scenes"]["G_Main_Castle"]["bundles"] = {"castles_common"};
    Testing::WriteFile(content / "catalogue.json", catalogue.dump());
    OpenMenu(content);

    Engine::Text& status = *h.world.Find("LoadingScreen/Status")->Get<Engine::Text>();
    // The text is set before the click, so that whatever else is seen afterwards was written by
    // the load.
    status.text = "";
    ASSERT_TRUE(ui.Click("Menu/Main/PlayButton"));
    std::set<std::string> shown;
    // The condition also collects: it runs again and again while the load goes on, and the set
    // keeps each different text once. It reads the label before it looks at the scene, so the
    // loading screen must still exist when the castle has taken the menu's place.
    ASSERT_TRUE(h.StepUntilInRealTime([&] {
        shown.insert(status.text);
        return h.world.GetActiveScene()->name() == "G_Main_Castle";
    }));
    // Takes out the text that the test itself put there. What remains must hold at least one
    // percentage, and nothing in any other form.
    shown.erase("");
    ASSERT_FALSE(shown.empty()) << "the loading screen's text was written";
    for (const std::string& text : shown) EXPECT_TRUE(text.starts_with("Loaded: ") && text.ends_with("%")) << text;
    EXPECT_EQ(h.world.Find("Menu"), nullptr) << "the battle replaced the menu";
    ExpectNoErrors();
}

// Decor templates and spawn points pair up one to one, or nothing is placed.
TEST(MainMenuDecor, CountsThatDifferPlaceNothingAndSayWhy) {
    struct Case {
        int templates, spots;
    };
    // A harness and a content root are made for each case, so the log counts of the first do not
    // carry over into the second.
    for (const Case c : {Case{3, 2}, {2, 2}}) {
        Testing::Harness h;
        Testing::ContentRoot root;
        std::string prefabs, spots, refs;
        for (int i = 0; i < c.templates; ++i) {
            // Template i is named Ui and spot i is named Si. The names tell afterwards which spot
            // received which unit.
            root.Write("templates/u" + std::to_string(i) + ".json", R"({"name": "U)" + std::to_string(i) + R"("})");
            prefabs += std::string(i ? ", " : "") + "\"templates/u" + std::to_string(i) + ".json\"";
        }
        for (int i = 0; i < c.spots; ++i) {
            spots += std::string(i ? ", " : "") + R"({"name": "S)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i * 2) +
                     R"(, 0, 0], "components": [{"type": "SpawnPointController"}]})";
            refs += std::string(i ? ", " : "") + R"({"object": "Spots/S)" + std::to_string(i) + "\"}";
        }
        root.Write("data/menu.json", R"({"type": "MainMenuSO", "fields": {"_decorUnitPrefabs": [)" + prefabs + "]}}");
        // The manager gets its templates from the data asset and its spots as references into the
        // scene, which is how the two lists can come to differ in length.
        root.Write("scenes/Menu.json", R"({"objects": [{"name": "Spots", "children": [)" + spots +
                                           R"(]}, {"name": "Manager", "components": [{"type": "MainMenuManager", "fields": {"_mainMenuSO": "data/menu.json", "_spawnPoint": [)" +
                                           refs + "]}}]}]}");
        Engine::ContentDatabase::Install(h.world, root.root);
        std::string error;
        ASSERT_TRUE(h.world.LoadSceneNow("Menu", Engine::LoadSceneMode::Single, &error)) << error;
        h.world.Step();
        const bool pairs = c.templates == c.spots;
        EXPECT_EQ(h.log.Count("UnitOnFortPrefabs and SpawnPoint count are not equal"), pairs ? 0 : 1) << c.templates;
        // Together with the line above, this shows that the explanation is the one error logged
        // and that it is not followed by others.
        EXPECT_EQ(h.log.Errors(), pairs ? 0 : 1) << c.templates;
        for (int i = 0; i < c.spots; ++i) {
            // A spot that received a unit is renamed after it, so S0 becomes U0(Clone)_SpawnPoint.
            // With 3 templates for 2 spots the old names must remain and the spots stay empty,
            // even though two pairs could have been made.
            const std::string placed = "Spots/U" + std::to_string(i) + "(Clone)_SpawnPoint";
            Engine::SceneObject* spot = h.world.Find(pairs ? placed : "Spots/S" + std::to_string(i));
            ASSERT_NE(spot, nullptr) << placed;
            EXPECT_EQ(spot->children().size(), pairs ? 1u : 0u) << placed;
        }
    }
}

}  // namespace

namespace {

// Adds both counters of the cue, so a refused press counts whether its sound was started or turned
// down. The caller compares the sum before and after, as the counters are not reset here.
uint64_t RefusedSounds() {
    using Corvalis::Scripts::Managers::SoundCue;
    using Corvalis::Scripts::Managers::SoundCues;
    return SoundCues::Started(SoundCue::Refused) + SoundCues::Refusals(SoundCue::Refused);
}

TEST_F(MainMenu, TheStoreTradesGoldForGemsAndGemsForGoldAtThePricesItShows) {
    OpenMenu();
    auto* stats = PlayerStatsManager::Instance();
    ASSERT_TRUE(stats);
    ASSERT_TRUE(ui.Click("Menu/Main/StoreButton"));
    EXPECT_EQ(Label("Menu/Store/Gems/Item0/Amount"), "50 gems");
    EXPECT_EQ(Label("Menu/Store/Gems/Item0/Buy/Price"), "5.00K gold");
    auto* buyGems = ui.FindButton("Menu/Store/Gems/Item0/Buy");
    ASSERT_TRUE(buyGems);
    // The price is 5000 gold and the run starts with none, so the button is not interactable from
    // the start.
    EXPECT_FALSE(buyGems->interactable) << "no gold yet";
    // Pressed without the price, it wiggles and sounds refused, and nothing is bought.
    const int refusals = Corvalis::Scripts::UI::RefusedFeedback::Count();
    const uint64_t sounds = RefusedSounds();
    const int64_t held = stats->Gems();
    // A tap on the button's place is used because Click fails on a button that is not
    // interactable, and it is the refused press itself that is being tested.
    ui.Tap(ui.ScreenCenter(*buyGems->gameObject()));
    EXPECT_EQ(Corvalis::Scripts::UI::RefusedFeedback::Count(), refusals + 1);
    EXPECT_EQ(RefusedSounds(), sounds + 1);
    // Read straight after the tap, while the movement is under way. The second stepped further
    // down lets it pass before the purchase.
    EXPECT_NE(buyGems->transform().localEulerAngles().z, 0.0f) << "wiggling";
    EXPECT_EQ(stats->Gems(), held);
    h.world.StepSeconds(1);

    // Exactly the price, so having just enough must be enough. The button follows on the next
    // frame.
    stats->AddGold(5000);
    h.world.Step();
    ASSERT_TRUE(buyGems->interactable) << "follows the balance";
    const int64_t gems = stats->Gems();
    ASSERT_TRUE(ui.Click("Menu/Store/Gems/Item0/Buy"));
    // Both sides of the trade are checked: 5000 gold gone and 50 gems gained, with nothing left
    // over.
    EXPECT_EQ(stats->Gold(), 0);
    EXPECT_EQ(stats->Gems(), gems + 50);
    EXPECT_FALSE(buyGems->interactable) << "the gold is spent";
    EXPECT_EQ(Corvalis::Scripts::UI::RefusedFeedback::Count(), refusals + 1) << "a covered press refuses nothing";

    ASSERT_TRUE(ui.Click("Menu/Store/Tabs/GoldTab"));
    EXPECT_EQ(Label("Menu/Store/Gold/Content/Item0/Amount"), "5.00K gold");
    EXPECT_EQ(Label("Menu/Store/Gold/Content/Item0/Buy/Price"), "100 gems");
    auto* offer = h.world.Find("Menu/Store/Gold/Content/Item0")->Get<Corvalis::Scripts::UI::MainMenuPanels::StoreOffer>();
    ASSERT_TRUE(offer);
    // Buy is called directly on the offer, past the button, so the offer has to check the balance
    // itself and leave both currencies alone when it refuses.
    EXPECT_FALSE(offer->Buy()) << "50 gems are not 100: nothing changes";
    EXPECT_EQ(stats->Gems(), gems + 50);
    EXPECT_EQ(stats->Gold(), 0);
    // Brings the gems to 100 above the starting amount. Paying 100 returns them to that amount and
    // gives back the 5000 gold.
    stats->AddGems(50);
    EXPECT_TRUE(offer->Buy());
    EXPECT_EQ(stats->Gold(), 5000);
    EXPECT_EQ(stats->Gems(), gems) << "a round trip costs: gems sell for half what they are bought for";
}

}  // namespace
