// The main menu, loaded from content on top of the run's managers: gold and
// gems follow every change, the fort's decor units stand on their spots, the
// buttons switch panels, the store's tabs act as radio buttons and play loads
// the main castle battle while writing its percentage into the loading screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "ContentRoot.h"
#include "Files.h"
#include "Harness.h"
#include "engine/assets/AssetLoaderSystem.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Log.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITestDriver.h"
#include "game/managers/mainmenu/MainMenuManager.h"
#include "game/managers/progression/PlayerStatsManager.h"

namespace {

using Corvalis::Scripts::Managers::MainMenuManager;
using Corvalis::Scripts::Managers::PlayerStatsManager;

class MainMenu : public ::testing::Test {
protected:
    Testing::TempDir cache;
    Testing::Harness h;
    Engine::UITestDriver ui{h.world};

    void SetUp() override {
        Engine::StoredSettings::Open(h.dataDir.path());
        Engine::Log::ResetErrorCount();
        Engine::AssetLoaderSystem::Get().SetCacheDir(cache.path());
    }
    void TearDown() override { Engine::StoredSettings::Close(); }

    // The run's managers as the boot brings them up, then the menu in their place.
    void OpenMenu(const std::filesystem::path& content = Engine::ContentDatabase::DefaultRoot()) {
        Engine::ContentDatabase::Install(h.world, content);  // the asset loader reads the same root
        std::string error;
        ASSERT_TRUE(h.world.LoadSceneNow("GlobalManagers", Engine::LoadSceneMode::Single, &error)) << error;
        ASSERT_TRUE(h.world.LoadSceneNow("MainMenu", Engine::LoadSceneMode::Single, &error)) << error;
        h.world.StepFrames(2);
    }
    bool Shown(const char* path) {
        Engine::GameObject* o = h.world.Find(path);
        return o && o->activeInHierarchy();
    }
    std::string Label(const char* path) { return h.world.Find(path)->GetComponent<Engine::Text>()->text; }
    void ExpectNoErrors() {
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
        Engine::GameObject* o = h.world.Find(spot);
        ASSERT_NE(o, nullptr) << spot;
        ASSERT_EQ(o->children().size(), 1u) << spot;
        EXPECT_EQ(o->children()[0]->transform().position(), o->transform().position()) << spot;
    }
    const MainMenuManager* manager = MainMenuManager::Instance();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->PlayerStatsManager() && manager->DeckManager() && manager->UnitStatsManager());
    h.world.StepSeconds(2);  // the decor stands idle: no battle to join
    ExpectNoErrors();
}

TEST_F(MainMenu, CurrencyLabelsShowShortNumbersAndFollowEveryChange) {
    OpenMenu();
    PlayerStatsManager* stats = PlayerStatsManager::Instance();
    ASSERT_TRUE(stats);
    stats->AddGold(1500 - stats->Gold());
    stats->AddGems(999 - stats->Gems());
    EXPECT_EQ(Label("Menu/Currency/Gold"), "1.50K");
    EXPECT_EQ(Label("Menu/Currency/Gems"), "999");
    stats->AddGold(500);
    stats->AddGems(1);
    EXPECT_EQ(Label("Menu/Currency/Gold"), "2.00K") << "at once, without a frame";
    EXPECT_EQ(Label("Menu/Currency/Gems"), "1.0K");
    EXPECT_EQ(Label("Menu/Currency/Leadership"), "Commander") << "authored, never written";
}

TEST_F(MainMenu, ButtonsSwitchPanelsOneAtATime) {
    OpenMenu();
    struct Step {
        const char* button;
        const char* shown;
    };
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

TEST_F(MainMenu, TheStoresTabsActAsRadioButtons) {
    OpenMenu();
    ASSERT_TRUE(ui.Click("Menu/Main/StoreButton"));
    h.world.Step();
    auto expectSelected = [&](bool gems) {
        EXPECT_EQ(Shown("Menu/Store/Gems"), gems);
        EXPECT_EQ(Shown("Menu/Store/Gold"), !gems);
        EXPECT_EQ(h.world.Find("Menu/Store/Tabs/GemsTab/Highlight")->GetComponent<Engine::Image>()->enabled(), gems);
        EXPECT_EQ(h.world.Find("Menu/Store/Tabs/GoldTab/Highlight")->GetComponent<Engine::Image>()->enabled(), !gems);
        EXPECT_EQ(ui.FindButton("Menu/Store/Tabs/GemsTab")->interactable, !gems);
        EXPECT_EQ(ui.FindButton("Menu/Store/Tabs/GoldTab")->interactable, gems);
    };
    expectSelected(true);
    EXPECT_TRUE(ui.Click("Menu/Store/Tabs/GoldTab"));
    expectSelected(false);
    EXPECT_FALSE(ui.Click("Menu/Store/Tabs/GoldTab")) << "a selected tab cannot be pressed again";
    expectSelected(false);
    EXPECT_TRUE(ui.Click("Menu/Store/Tabs/GemsTab"));
    expectSelected(true);
}

TEST_F(MainMenu, PlayLoadsTheMainCastleAndWritesTheLoadedPercentage) {
    // A copy of the game's content in which the main castle needs a download
    // first, so its load takes frames and has a percentage to show.
    Testing::TempDir copy;
    const std::filesystem::path content = copy.path() / "content";
    std::filesystem::copy(Engine::ContentDatabase::DefaultRoot(), content, std::filesystem::copy_options::recursive);
    nlohmann::json catalogue = nlohmann::json::parse(Testing::ReadFile(content / "catalogue.json"));
    catalogue["scenes"]["G_Main_Castle"]["bundles"] = {"castles_common"};
    Testing::WriteFile(content / "catalogue.json", catalogue.dump());
    OpenMenu(content);

    Engine::Text& status = *h.world.Find("LoadingScreen/Status")->GetComponent<Engine::Text>();
    status.text = "";
    ASSERT_TRUE(ui.Click("Menu/Main/PlayButton"));
    std::set<std::string> shown;
    ASSERT_TRUE(h.StepUntilInRealTime([&] {
        shown.insert(status.text);
        return h.world.GetActiveScene()->name() == "G_Main_Castle";
    }));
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
    for (const Case c : {Case{3, 2}, {2, 2}}) {
        Testing::Harness h;
        Testing::ContentRoot root;
        std::string prefabs, spots, refs;
        for (int i = 0; i < c.templates; ++i) {
            root.Write("templates/u" + std::to_string(i) + ".json", R"({"name": "U)" + std::to_string(i) + R"("})");
            prefabs += std::string(i ? ", " : "") + "\"templates/u" + std::to_string(i) + ".json\"";
        }
        for (int i = 0; i < c.spots; ++i) {
            spots += std::string(i ? ", " : "") + R"({"name": "S)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i * 2) +
                     R"(, 0, 0], "components": [{"type": "SpawnPointController"}]})";
            refs += std::string(i ? ", " : "") + R"({"object": "Spots/S)" + std::to_string(i) + "\"}";
        }
        root.Write("data/menu.json", R"({"type": "MainMenuSO", "fields": {"_decorUnitPrefabs": [)" + prefabs + "]}}");
        root.Write("scenes/Menu.json", R"({"objects": [{"name": "Spots", "children": [)" + spots +
                                           R"(]}, {"name": "Manager", "components": [{"type": "MainMenuManager", "fields": {"_mainMenuSO": "data/menu.json", "_spawnPoint": [)" +
                                           refs + "]}}]}]}");
        Engine::ContentDatabase::Install(h.world, root.root);
        std::string error;
        ASSERT_TRUE(h.world.LoadSceneNow("Menu", Engine::LoadSceneMode::Single, &error)) << error;
        h.world.Step();
        const bool pairs = c.templates == c.spots;
        EXPECT_EQ(h.log.Count("UnitOnFortPrefabs and SpawnPoint count are not equal"), pairs ? 0 : 1) << c.templates;
        EXPECT_EQ(h.log.Errors(), pairs ? 0 : 1) << c.templates;
        for (int i = 0; i < c.spots; ++i) {
            const std::string placed = "Spots/U" + std::to_string(i) + "(Clone)_SpawnPoint";
            Engine::GameObject* spot = h.world.Find(pairs ? placed : "Spots/S" + std::to_string(i));
            ASSERT_NE(spot, nullptr) << placed;
            EXPECT_EQ(spot->children().size(), pairs ? 1u : 0u) << placed;
        }
    }
}

}  // namespace
