// From launch into the first battle, on the shipped content: the boot scene,
// the global managers, the wait for the deck, the first gameplay scene, and
// the global manager's loads afterwards (failures, reloads, a load left
// behind, a damaged cache).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "Harness.h"
#include "engine/assets/AssetLoaderSystem.h"
#include "engine/assets/Sha256.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Platform.h"
#include "engine/platform/PerformanceMonitor.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITestDriver.h"
#include "game/analytics/SdkStartup.h"
#include "game/app/Boot.h"
#include "game/app/GlobalManager.h"
#include "game/app/LoadFailedNotice.h"
#include "game/app/LoadingScreenController.h"
#include "game/foundations/PrefsCenter.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/cards/DeckManager.h"
#include "game/managers/progression/PlayerStatsManager.h"

namespace {

namespace fs = std::filesystem;
using Corvalis::Scripts::ApplicationCore::GlobalManagersLoader;
using Corvalis::Scripts::Managers::GlobalManager;

// A world on the shipped content with its own cache, booted as the executable boots it.
class Boot : public ::testing::Test {
protected:
    Testing::TempDir cache;  // outlives the world, whose loader may still be copying
    Testing::Harness h;
    // Read when the fixture is built, before SetUp changes the setting, so TearDown can restore
    // what the test found.
    bool wasDev = Engine::Platform::IsDevelopmentBuild();

    void SetUp() override {
        Engine::Platform::SetDevelopmentBuild(true);  // the channels speak, so their texts can be read
        // Opened before any test writes a preference or launches, since the choice of the first
        // scene depends on what is stored.
        Engine::StoredSettings::Open(h.dataDir.path());
        Engine::ContentDatabase::Install(h.world);
        // The directory is new for each test, so a launch begins with no bundle in the cache.
        Engine::AssetLoaderSystem::Get().SetCacheDir(cache.path());
    }
    void TearDown() override { Engine::Platform::SetDevelopmentBuild(wasDev); }

    // Returns as soon as the launch is under way; the way to the battle still takes many frames,
    // so the tests wait with InBattle. A failed ASSERT in here leaves Launch but not the calling
    // test, which then fails at that wait.
    void Launch() {
        ASSERT_TRUE(h.world.LoadSceneNow("Boot", Engine::LoadSceneMode::Single));
        GlobalManagersLoader::OnApplicationLoad();
    }
    [[nodiscard]] std::string Active() const {
        const Engine::Scene* s = h.world.GetActiveScene();
        // With no active scene the name is empty, so comparisons in the wait conditions are false
        // and need no null check.
        return s ? s->name() : "";
    }
    template <class P>
    bool Until(P pred) {
        // Bundles are copied in real time and not in frames, so a fixed number of frames could run
        // out before a copy is done.
        return h.StepUntilInRealTime(pred);
    }
    bool InBattle(const char* scene) {
        // The manager comes with a later scene, so it is tested for null before it is asked. The
        // scene's name alone is not enough, as the load may still be finishing when the scene is
        // already active.
        return Until(
            [&] { return Active() == scene && GlobalManager::Instance() && !GlobalManager::Instance()->IsLoading(); });
    }
    // Counts loads over the whole run and not scenes open now. Reloads are awaited with it,
    // because the active scene's name is the same before and after one.
    [[nodiscard]] int Loaded(const std::string& scene) const {
        int n = 0;
        for (const auto& s : h.world.sceneHistory()) n += s == scene;
        return n;
    }
    fs::path CacheFile(const char* bundle) {
        auto& loader = Engine::AssetLoaderSystem::Get();
        // Needs installed content and a bundle name from its catalogue, since both lookups are
        // dereferenced.
        return loader.CachePathOf(*loader.GetCatalogue()->FindBundle(bundle));
    }
};

TEST_F(Boot, WithTheTutorialPassedTheRunGoesThroughTheGlobalManagersIntoTheIceCastle) {
    Corvalis::Scripts::Utils::PrefsCenter::SetTutorialPassed(true);
    Launch();
    ASSERT_TRUE(InBattle("G_Ice_Castle"));
    EXPECT_EQ(h.world.sceneHistory(), (std::vector<std::string>{"Boot", "GlobalManagers", "G_Ice_Castle"}));
    EXPECT_EQ(h.world.GetSceneByName("GlobalManagers"), nullptr);
    EXPECT_EQ(h.world.GetSceneByName("Boot"), nullptr);
    EXPECT_EQ(h.log.Count("MANAGERS Scene is unloaded"), 1);
    EXPECT_FALSE(GlobalManagersLoader::IsWaiting()) << "the loader detached itself";
    EXPECT_TRUE(h.log.Contains("Downloaded dependencies"));
    EXPECT_TRUE(h.log.Contains("G_Ice_Castle has loaded"));

    // Only the run's singletons stayed, with the start-up services on a kept object.
    Engine::Scene& kept = h.world.persistentScene();
    for (const char* name :
         {"GlobalManager", "DeckManager", "PlayerStatsManager", "UnitStatsManager", "Services", "LoadingScreen"})
        EXPECT_NE(kept.FindRoot(name), nullptr) << name;
    const Engine::SceneObject* services = kept.FindRoot("Services");
    ASSERT_NE(services, nullptr);
    EXPECT_NE(services->Get<Corvalis::Scripts::Managers::AnalyticsInit>(), nullptr);
    EXPECT_NE(services->Get<Corvalis::Scripts::Managers::SocialSdkInit>(), nullptr);
    EXPECT_TRUE(fs::exists(CacheFile("ice_castle")));
    EXPECT_TRUE(fs::exists(CacheFile("castles_common")));

    // The battle is on: both castles registered, the shipped economy without its top-up.
    h.world.StepFrames(5);
    auto* match = Corvalis::Scripts::Managers::GameplayManager::Instance();
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->playerBuildings.size(), 1u);
    EXPECT_EQ(match->opponentBuildings.size(), 1u);
    EXPECT_EQ(Corvalis::Scripts::Utils::PrefsCenter::Gold(), 0) << "the shipped _cheatOn is off";
    EXPECT_EQ(h.log.Errors(), 0);
}

TEST_F(Boot, AFirstRunOpensTheTutorial) {
    EXPECT_STREQ(Corvalis::Scripts::ApplicationCore::BootstrapSceneLoader::FirstScene(false), "Tutorial");
    Launch();
    ASSERT_TRUE(InBattle("Tutorial"));
    EXPECT_EQ(h.world.sceneHistory(), (std::vector<std::string>{"Boot", "GlobalManagers", "Tutorial"}));
    EXPECT_EQ(GlobalManager::Instance()->CurrentGameplayScene().SceneName, "Tutorial");
    EXPECT_EQ(h.log.Errors(), 0);
}

// Two ways for a load to fail: a name that the catalogue does not know, and a catalogued scene
// whose file is gone. In both, the load must end, say why, and leave the running battle in place.
TEST_F(Boot, AMissingOrUnknownSceneIsLoggedAndTheBattleStays) {
    // The shipped content with one catalogued scene's file taken out.
    Testing::TempDir dir;
    const fs::path root = dir.path() / "content";
    fs::copy(BRIGHTKEEP_CONTENT_DIR, root, fs::copy_options::recursive);
    fs::remove(root / "scenes/MainMenu.json");
    // Replaces the content installed in SetUp, and has to come before the launch so that the whole
    // run uses the copy.
    Engine::ContentDatabase::Install(h.world, root);
    Corvalis::Scripts::Utils::PrefsCenter::SetTutorialPassed(true);
    Launch();
    ASSERT_TRUE(InBattle("G_Ice_Castle"));
    // The scene asked for and a piece of the log text that tells this cause from the other.
    struct Case {
        const char* key;
        const char* why;
    };
    for (const Case& c : {Case{"NoSuchScene", "unknown key \"NoSuchScene\""},   // not in the catalogue
                          Case{"MainMenu", "content/scenes/MainMenu.json"}}) {  // catalogued, its file missing
        // Emptied for each case, so that a message from the first cannot satisfy the checks of the
        // second.
        h.log.Clear();
        GlobalManager::Instance()->LoadSceneByName(c.key);
        ASSERT_TRUE(Until([] { return !GlobalManager::Instance()->IsLoading(); })) << c.key;
        // Gives a scene switch that came late a few frames to show itself.
        h.world.StepFrames(3);
        EXPECT_EQ(Active(), "G_Ice_Castle") << c.key;
        EXPECT_TRUE(h.log.Contains(std::string("Could not load: ") + c.key + ", ")) << c.key;
        EXPECT_TRUE(h.log.Contains(c.why)) << c.key;
    }
    // The battle's manager is still there too, so the scene did not just keep its name.
    EXPECT_NE(Corvalis::Scripts::Managers::GameplayManager::Instance(), nullptr);
}

TEST_F(Boot, ReloadingTheCurrentSceneLoadsTheLastOneAskedForOrTheActiveOne) {
    Corvalis::Scripts::Utils::PrefsCenter::SetTutorialPassed(true);
    Launch();
    ASSERT_TRUE(InBattle("G_Ice_Castle"));
    // Asks for a scene other than the first, so the reload below shows which of the two is
    // remembered.
    GlobalManager::Instance()->LoadSceneByName("TapBattle");
    ASSERT_TRUE(InBattle("TapBattle"));
    GlobalManager::Instance()->LoadCurrentScene();
    // TapBattle is active already, so the wait is for its second load, from 1 to 2.
    ASSERT_TRUE(Until([&] { return Loaded("TapBattle") == 2; }));
    EXPECT_EQ(GlobalManager::Instance()->CurrentGameplayScene().SceneName, "TapBattle");
}

// Slows copying down so far that a second request reliably arrives in the middle of it. The first
// load must then be dropped and stay dropped, even after its copies have had time to finish.
TEST_F(Boot, ALoadLeftBehindWhileItsBundlesCopyNeverLands) {
    Corvalis::Scripts::Utils::PrefsCenter::SetTutorialPassed(true);
    auto& loader = Engine::AssetLoaderSystem::Get();
    // With 2 ms between chunks at most 500 of them pass in a second. This is set before the launch
    // because that is what starts the copying.
    loader.SetChunkSize(256);
    loader.SetChunkDelay(std::chrono::milliseconds(2));  // about a second for the ice castle's bundles
    Launch();
    ASSERT_TRUE(Until([] { return GlobalManager::Instance() && GlobalManager::Instance()->IsLoading(); }));
    // A load that has begun may not have reached its bundles yet; waiting for a pending copy makes
    // sure that there is one to leave behind.
    ASSERT_TRUE(Until([&] { return loader.PendingCount() > 0; }));
    // The player goes elsewhere while the ice castle still copies.
    GlobalManager::Instance()->LoadSceneByName("TapBattle");
    ASSERT_TRUE(InBattle("TapBattle"));
    EXPECT_TRUE(h.log.Contains("Scene load cancelled: G_Ice_Castle"));
    // Real time for a copy still under way to end, then frames in which its result could wrongly
    // open the scene.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    h.world.StepFrames(30);
    EXPECT_EQ(Active(), "TapBattle");
    // The history would show the ice castle even if it had been opened and replaced again between
    // two checks.
    EXPECT_EQ(Loaded("G_Ice_Castle"), 0);
    EXPECT_EQ(loader.PendingCount(), 0u);
    EXPECT_EQ(h.log.Errors(), 0) << "a cancelled load is no failure";
}

TEST_F(Boot, ADamagedBundleInTheCacheIsFoundAndDownloadedAgain) {
    Corvalis::Scripts::Utils::PrefsCenter::SetTutorialPassed(true);
    Launch();
    ASSERT_TRUE(InBattle("G_Ice_Castle"));
    const fs::path file = CacheFile("ice_castle");
    // Taken from the intact file, to compare with the one downloaded again.
    const std::string good = Engine::Sha256::OfFile(file);
    {
        // Opened for reading and writing so that the file is not cut to nothing. One byte at
        // offset 40 changes and the length stays the same, so a comparison of sizes would not
        // notice the damage. The block closes the file before the loader reads it.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(40);
        f.put('#');
    }
    Engine::AssetLoaderSystem::Get().SetCacheDir(cache.path());  // as at the next start: nothing verified yet
    // A size above zero says that the damaged file no longer counts as downloaded.
    EXPECT_GT(Engine::AssetLoaderSystem::Get().DownloadSize("G_Ice_Castle"), 0);
    GlobalManager::Instance()->LoadCurrentScene();
    // The scene is active already, so its second load is what shows that the reload is through.
    ASSERT_TRUE(Until([&] { return Loaded("G_Ice_Castle") == 2; }));
    EXPECT_EQ(Engine::Sha256::OfFile(file), good);
    EXPECT_EQ(h.log.Errors(), 0);
}

TEST_F(Boot, AFailedLoadTellsThePlayerAndOffersRetryAndTheMenu) {
    // The shipped content, its remote ice and stone castle bundles damaged at the source.
    Testing::TempDir dir;
    const fs::path root = dir.path() / "content";
    fs::copy(BRIGHTKEEP_CONTENT_DIR, root, fs::copy_options::recursive);
    auto damage = [&](const char* bundle) {
        std::fstream f(root / "remote" / bundle, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(40);
        f.put('#');
    };
    damage("ice_castle.bundle");
    damage("stone_castle.bundle");
    Engine::ContentDatabase::Install(h.world, root);
    Corvalis::Scripts::Utils::PrefsCenter::SetTutorialPassed(true);
    using Corvalis::Scripts::Utils::LoadFailedNotice;
    Engine::UITestDriver ui(h.world);
    auto noticeUp = [] { return LoadFailedNotice::IsShown() && !GlobalManager::Instance()->IsLoading(); };

    // At launch: the first battle fails, and the boot scene says so instead of sitting there.
    Launch();
    ASSERT_TRUE(Until([&] { return GlobalManager::Instance() && noticeUp(); }));
    EXPECT_EQ(Active(), "Boot");
    EXPECT_TRUE(h.log.Contains("Could not load: G_Ice_Castle, "));
    h.world.StepFrames(2);
    const auto* message = h.world.Find("LoadFailed/Notice/Box/Message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->Get<Engine::Text>()->text, LoadFailedNotice::MessageFor("G_Ice_Castle"));
    EXPECT_NE(ui.Find("LoadFailed/Notice/Box/MenuButton"), nullptr);

    // Retry while the bundle is still damaged: told again, never stranded.
    ASSERT_TRUE(ui.Click("LoadFailed/Notice/Box/RetryButton"));
    ASSERT_TRUE(Until([&] { return Loaded("G_Ice_Castle") == 0 && h.log.Count("Could not load: G_Ice_Castle, ") == 2 && noticeUp(); }));

    // The source mended (a download that failed on the way would be the same): Retry lands the battle.
    fs::copy_file(fs::path(BRIGHTKEEP_CONTENT_DIR) / "remote/ice_castle.bundle", root / "remote/ice_castle.bundle",
                  fs::copy_options::overwrite_existing);
    h.world.StepFrames(2);
    ASSERT_TRUE(ui.Click("LoadFailed/Notice/Box/RetryButton"));
    ASSERT_TRUE(InBattle("G_Ice_Castle"));
    EXPECT_FALSE(LoadFailedNotice::IsShown());
    EXPECT_EQ(ui.Find("LoadFailed/Notice"), nullptr) << "hidden, its buttons are gone";

    // From a battle: the stone castle fails; Menu opens the main menu, which needs no download.
    GlobalManager::Instance()->LoadSceneByName("G_Stone_Castle");
    ASSERT_TRUE(Until(noticeUp));
    EXPECT_EQ(Active(), "G_Ice_Castle") << "the battle stays under the notice";
    h.world.StepFrames(2);
    ASSERT_TRUE(ui.Click("LoadFailed/Notice/Box/MenuButton"));
    ASSERT_TRUE(InBattle("MainMenu"));
    EXPECT_FALSE(LoadFailedNotice::IsShown());
}

TEST_F(Boot, TheDevelopmentBuildShowsThePerformanceMonitorAndAReleaseBuildDoesNot) {
    for (const bool dev : {true, false}) {
        Testing::Harness run;
        Engine::Platform::SetDevelopmentBuild(dev);
        Engine::ContentDatabase::Install(run.world);
        Engine::AssetLoaderSystem::Get().SetCacheDir(cache.path());
        ASSERT_TRUE(run.world.LoadSceneNow("Boot", Engine::LoadSceneMode::Single));
        GlobalManagersLoader::OnApplicationLoad();
        run.world.StepFrames(4);
        EXPECT_EQ(run.world.FindFirst<Engine::PerformanceMonitor>() != nullptr, dev) << "dev " << dev;
    }
}

}  // namespace
