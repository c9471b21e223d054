// What a load shows while it runs: the fill bar and the text reporter, the
// loading screen and its stepped bar, and the runner their routines live on.
#include <gtest/gtest.h>

#include <memory>

#include "Harness.h"
#include "engine/assets/AssetLoaderSystem.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Platform.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/app/LoadingProgress.h"
#include "game/app/LoadingScreenController.h"
#include "game/app/MainThreadRunner.h"
#include "game/app/SceneLoader.h"

namespace {

using namespace Corvalis::Scripts::Utils;

// Runs the real progress and loading-screen code in a world on the shipped content. Where a test
// needs control over a load, it makes a SceneOperation itself, starts the reporter's routine on
// MainThreadRunner, then changes the operation and steps the world in turn, reading what the
// routine wrote to the scene's objects. The other tests load scenes by name and look at the
// screen, the runner or the loader directly. Settings and content are set up before each test, as
// loading a scene by name relies on them.
class Loading : public ::testing::Test {
protected:
    // Declared before the harness, so it is destroyed after it: members go in reverse order, and
    // the folder must outlast a loader that still writes to it.
    Testing::TempDir cache;
    Testing::Harness h;

    void SetUp() override {
        Engine::StoredSettings::Open(h.dataDir.path());
        Engine::ContentDatabase::Install(h.world);
    }
    Engine::SceneObject& Find(const char* path) {
        Engine::SceneObject* o = h.world.Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    // A scene-manager operation the test moves along by hand.
    static std::shared_ptr<Engine::SceneOperation> Operation(float progress) {
        // Shared, because the running routine and the test hold the same operation: what the test
        // writes is what the routine reads at its next step.
        auto op = std::make_shared<Engine::SceneOperation>();
        op->progress = progress;
        return op;
    }
};

TEST_F(Loading, TheFillBarFollowsProgressUpToNineTenthsAndStopsWhenDone) {
    ASSERT_TRUE(h.world.LoadSceneNow("Boot", Engine::LoadSceneMode::Single));
    ASSERT_TRUE(LoadingProgressController::IsThere());
    auto& fill = *Find("LoadingCanvas/Track/Fill").Get<Engine::Image>();
    auto op = Operation(0.3f);
    LoadingProgressBar bar;
    // The routine runs up to its first wait inside this call, which is why the bar can be read
    // before any frame is stepped.
    MainThreadRunner::Instance().StartRoutine(bar.ShowProgress(op));
    EXPECT_FLOAT_EQ(fill.fillAmount, 0.3f) << "the first value shows at once";
    op->progress = 1.0f;  // all there, not yet done
    h.world.Step();
    // A cap and not a scale: 0.3 showed as 0.3 above, where scaling by 0.9 would have given 0.27.
    EXPECT_FLOAT_EQ(fill.fillAmount, 0.9f);
    op->isDone = true;
    h.world.Step();
    EXPECT_EQ(h.log.Count("Download completed"), 1);
    h.world.StepFrames(3);
    EXPECT_EQ(h.log.Count("Download completed"), 1) << "the routine ended";

    // A failed operation keeps its routine (and the bar) where it was.
    auto failed = Operation(0.5f);
    // Done and failed together: the first value is still written, so the bar goes from 0.9 to 0.5,
    // but the completion text is not logged a second time.
    failed->isDone = failed->failed = true;
    MainThreadRunner::Instance().StartRoutine(bar.ShowProgress(failed));
    h.world.StepFrames(3);
    EXPECT_FLOAT_EQ(fill.fillAmount, 0.5f);
    EXPECT_EQ(h.log.Count("Download completed"), 1);
}

TEST_F(Loading, TheTextReporterWritesWholePercentsIntoTheLoadingScreen) {
    ASSERT_TRUE(h.world.LoadSceneNow("GlobalManagers", Engine::LoadSceneMode::Single));
    auto& status = *Find("LoadingScreen/Status").Get<Engine::Text>();
    auto op = Operation(0.0f);
    LoadingScreenProgress reporter;
    MainThreadRunner::Instance().StartRoutine(reporter.ShowProgress(op));
    EXPECT_EQ(status.text, "Loaded: 0%");
    // Rounded to the nearest whole percent, not cut off: 45.6 gives 46 and 99.4 gives 99. The
    // exact half 12.5 goes up to 13.
    for (const auto& [progress, shown] :
         {std::pair{0.456f, "Loaded: 46%"}, {0.125f, "Loaded: 13%"}, {0.994f, "Loaded: 99%"}}) {
        op->progress = progress;
        h.world.Step();
        EXPECT_EQ(status.text, shown) << progress;
    }
}

TEST_F(Loading, TheLoadingScreenStartsHiddenAndItsStaticCallsNeedIt) {
    LoadingScreenController::SetText("nobody listens");
    LoadingScreenController::Show();
    // No scene is loaded yet, so both calls find no screen, and each logs one error instead of
    // crashing.
    EXPECT_EQ(h.log.Count("Loading screen is not initialized"), 2);
    EXPECT_EQ(h.log.Errors(), 2);

    ASSERT_TRUE(h.world.LoadSceneNow("GlobalManagers", Engine::LoadSceneMode::Single));
    auto& group = *Find("LoadingScreen").Get<Engine::CanvasGroup>();
    EXPECT_FLOAT_EQ(group.alpha, 0.0f);
    LoadingScreenController::Show();
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
    LoadingScreenController::SetText("Loaded: 12%");
    EXPECT_EQ(Find("LoadingScreen/Status").Get<Engine::Text>()->text, "Loaded: 12%");
    LoadingScreenController::Hide();
    EXPECT_FLOAT_EQ(group.alpha, 0.0f);
    // Still the two errors from the start: with the screen loaded, the same calls log nothing.
    EXPECT_EQ(h.log.Errors(), 2);
}

TEST(SteppedBar, ShowsTwentyFourStepsOverTwoSecondsThenHoldsFull) {
    struct Case {
        float t, shown;
    };
    // The cases fit half the time rounded to the nearest 1/24, so a step changes midway between
    // twelfths of a second: 0.041 s is 0.49 steps and shows 0, 0.042 s is 0.504 and shows 1/24.
    // The value itself is not capped at 1, as 3.9 s gives 47/24.
    for (const Case& c :
         {Case{0.0f, 0.0f}, {0.041f, 0.0f}, {0.042f, 1.0f / 24}, {1.0f, 0.5f}, {1.96f, 1.0f}, {3.9f, 47.0f / 24}})
        EXPECT_FLOAT_EQ(LoadingScreenController::SteppedValue(c.t), c.shown) << c.t;
}

TEST_F(Loading, TheLoadingScreensBarFillsHoldsAndEmptiesAgainAfterFourSeconds) {
    ASSERT_TRUE(h.world.LoadSceneNow("GlobalManagers", Engine::LoadSceneMode::Single));
    const Engine::Transform& bar = Find("LoadingScreen/Bar/Fill").transform();
    h.world.StepFrames(4);  // the screen's first frame starts the animation: 4/60 s in
    // 4/60 s at twelve steps a second is 0.8, which rounds to the first step.
    EXPECT_FLOAT_EQ(bar.localScale.x, 1.0f / 24);
    EXPECT_FLOAT_EQ(bar.localScale.y, 1.0f);
    h.world.StepFrames(120);
    // 124 frames are about 2.07 s, where the stepped value is already 25/24, so the bar has to cap
    // it at full.
    EXPECT_FLOAT_EQ(bar.localScale.x, 1.0f);
    h.world.StepFrames(115);  // 239 frames: just short of 4 s
    EXPECT_FLOAT_EQ(bar.localScale.x, 1.0f);
    // The summed frame times reach 4 s at the 240th frame or, by rounding, the next; empty in the frame after.
    bool emptied = false;
    for (int i = 0; i < 3 && !emptied; ++i) {
        h.world.Step();
        emptied = bar.localScale.x == 0.0f;
    }
    EXPECT_TRUE(emptied) << "empty again right after 4 seconds";
}

TEST_F(Loading, ARunnerIsMadeOnDemandAndGoesWithTheScenesItLivesIn) {
    ASSERT_TRUE(h.world.LoadSceneNow("Boot", Engine::LoadSceneMode::Single));
    MainThreadRunner* first = &MainThreadRunner::Instance();
    EXPECT_EQ(first, &MainThreadRunner::Instance());
    EXPECT_EQ(first->gameObject()->name, "MainThreadRunner");
    // A Ref turns false once its object is destroyed, so it can be asked after the switch, when
    // the raw pointer may no longer be used.
    const Engine::Ref<MainThreadRunner> firstRef(first);
    ASSERT_TRUE(h.world.LoadSceneNow("TapBattle", Engine::LoadSceneMode::Single));
    EXPECT_FALSE(firstRef) << "a scene switch that replaces all ends it";
    EXPECT_NE(MainThreadRunner::Instance().gameObject(), nullptr);
}

TEST_F(Loading, ALoadShowsProgressOnlyWhereThereIsABarToFill) {
    Engine::AssetLoaderSystem::Get().SetCacheDir(cache.path());
    for (const char* from : {"TapBattle", "Boot"}) {
        ASSERT_TRUE(h.world.LoadSceneNow(from, Engine::LoadSceneMode::Single));
        SceneLoader loader(std::make_shared<LoadingProgressBar>());
        bool done = false;
        loader.Load(SceneLoadingParams{"TestBattle", Engine::LoadSceneMode::Single}, [&] { done = true; }, {});
        // Asked before any frame runs. The runner is made on demand, so its presence shows that a
        // progress routine was started, and its absence that the load went on without one.
        EXPECT_EQ(h.world.Find("MainThreadRunner") != nullptr, std::string(from) == "Boot") << from;
        ASSERT_TRUE(h.StepUntil([&] { return done; }, 30)) << from;
        EXPECT_EQ(h.world.GetActiveScene()->name(), "TestBattle");
        EXPECT_FALSE(loader.IsLoading());
    }
}

}  // namespace
