/*
 * Exercises the loading of bundles, scenes and data assets by key, with a small content folder and
 * an empty cache made afresh for the loader's tests. A worker thread copies bundles from the
 * content root into the cache, and a copy counts when its size and SHA-256 agree with the
 * catalogue. Requests return handles whose progress and listeners move on as the world steps, so
 * the tests step frames until a handle is done and then look at the cache and the live scenes. The
 * remaining tests cover the hash, catalogue parsing and the game's own catalogue.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Catalogue.h"
#include "engine/assets/Sha256.h"
#include "engine/content/ContentDatabase.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// The smallest data asset that can tell one card from another: the id is enough to check which
// cards came back and in what order.
struct LoaderCard : DataAsset {
    int id = 0;
};

}  // namespace

// Ties the "type" text and the "id" field in the card files to this struct; without it the
// database could not build the cards from JSON.
BK_REGISTER_TYPE(LoaderCard, "LoaderCard") { t.Field("id", &LoaderCard::id); }

namespace {

// Makes n bytes in a fixed pattern that repeats every 31 bytes, so content and hash are the same
// in each run. With seed 'a' the bytes start 'a', 'h', 'o', and index 5 gives 35 % 31 = 4, which
// is 'e'.
std::string Bytes(size_t n, char seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char(seed + char(i * 7 % 31));
    return s;
}

// Creates missing folders and replaces any earlier content. The stream is a temporary, closed when
// the statement ends, so the file is complete when the function returns.
void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A content root with two remote bundles, scenes built in code and a few cards.
class AssetLoader : public ::testing::Test {
protected:
    // The folders outlive the world, whose loader may still be copying when a test ends.
    Testing::TempDir content;
    Testing::TempDir cache;
    // Members are destroyed in reverse order of declaration, so this one must stay below the two
    // folders.
    Testing::Harness h;
    // The two lengths have to agree with the "size" values in WriteCatalogue. Together they make
    // the 29000 bytes that the tests expect for "Far".
    std::string farBytes = Bytes(20000, 'a');
    std::string commonBytes = Bytes(9000, 'k');
    std::thread::id mainThread = std::this_thread::get_id();

    // Puts files, catalogue and cards in place, registers scenes that are built by code, points
    // the loader at the temporary folders and goes live with "Start". The tests of failing loads
    // then check that "Start" is still the active scene.
    void SetUp() override {
        Write(content.path() / "remote/far.bundle", farBytes);
        Write(content.path() / "remote/common.bundle", commonBytes);
        WriteCatalogue(Sha256::OfBytes(farBytes.data(), farBytes.size()));
        // The cards are written out of order on purpose of the order check: b comes before a here,
        // yet loading by label must return a_warrior first.
        Write(content.path() / "data/cards/b_archer.json",
              R"({"type": "LoaderCard", "labels": ["Deck"], "fields": {"id": 2}})");
        Write(content.path() / "data/cards/a_warrior.json",
              R"({"type": "LoaderCard", "labels": ["Deck", "Starter"], "fields": {"id": 1}})");
        // Not in "Deck", so a label filter that let everything through would be seen as a third
        // id.
        Write(content.path() / "data/cards/c_mage.json", R"({"type": "LoaderCard", "labels": ["Other"], "fields": {"id": 3}})");
        ContentDatabase::Install(h.world, content.path());
        // The builder captures the name by value because it runs later, when a scene is loaded and
        // the loop is over. "Ghost" is left out, so the catalogue knows it but nothing can build
        // it.
        for (const char* name : {"Start", "Local", "Far", "Side"})
            h.world.RegisterScene(name, [name](Scene& s) { s.AddRoot(std::make_unique<SceneObject>(std::string(name) + "Root")); });
        auto& loader = AssetLoaderSystem::Get();
        loader.SetContentRoot(content.path());
        loader.SetCacheDir(cache.path());
        ASSERT_TRUE(h.world.LoadSceneNow("Start", LoadSceneMode::Single));
    }

    // The hash of "far" is a parameter so that a test can publish a wrong one; the hash of
    // "common" is the true one. "far" depends on "common", so the scene "Far" needs both bundles
    // although it names one.
    void WriteCatalogue(const std::string& farHash) {
        Write(content.path() / "catalogue.json", R"({
          "labels": ["Deck", "Starter", "Empty"],
          "bundles": {
            "common": { "file": "remote/common.bundle", "size": 9000, "sha256": ")" +
                                                         Sha256::OfBytes(commonBytes.data(), commonBytes.size()) + R"(" },
            "far":    { "file": "remote/far.bundle", "size": 20000, "sha256": ")" + farHash + R"(", "dependencies": ["common"] }
          },
          "scenes": {
            "Start": {}, "Local": {}, "Side": {},
            "Far":   { "bundles": ["far"] },
            "Ghost": { "path": "scenes/Ghost.json" }
          }
        })");
        // The loader works from the catalogue it has already read, so a rewritten file has no
        // effect until it is read again.
        AssetLoaderSystem::Get().ReloadCatalogue();
    }

    // Steps frames until the predicate holds or the time is up. The worker copies in real time, so
    // a fixed number of frames would not do; the limit turns a stuck copy into a failed ASSERT
    // instead of a hang.
    template <class P>
    bool Until(P pred, int maxMs = 10000) {
        return h.StepUntilInRealTime(pred, maxMs);
    }

    // Asks the loader for the path, so the tests do not depend on how cache files are named. The
    // current catalogue must have loaded and must list the bundle.
    fs::path CacheFile(const char* bundle) {
        const auto* cat = AssetLoaderSystem::Get().GetCatalogue();
        return AssetLoaderSystem::Get().CachePathOf(*cat->FindBundle(bundle));
    }
};

}  // namespace

// Follows one download from request to delivery: the worker copies, but progress is published and
// listeners are called on the main thread.
TEST_F(AssetLoader, DownloadCopiesBundlesInChunksWithProgressReadOnTheMainThread) {
    auto& loader = AssetLoaderSystem::Get();
    loader.SetChunkSize(1000);
    // 29000 bytes in chunks of 1000 are 29 chunks, and 1.5 ms for each stretches the copy over
    // about 40 ms, long enough to see it in progress over several frames.
    loader.SetChunkDelay(std::chrono::microseconds(1500));
    EXPECT_EQ(Assets::GetDownloadSize("Far"), 29000);

    int calls = 0;
    bool onMain = false;
    // Starts at a value other than the one expected below, so a listener that never ran cannot
    // pass the check.
    FrameStep step = FrameStep::Count;
    AsyncHandle h1 = Assets::DownloadDependenciesAsync("Far");
    h1.OnCompleted([&](const AsyncHandle& h) {
        ++calls;
        onMain = std::this_thread::get_id() == mainThread;
        step = World::Current().CurrentStep();
        EXPECT_EQ(h.Status(), AsyncOperationStatus::Succeeded);
    });
    EXPECT_FALSE(h1.IsDone());
    EXPECT_EQ(h1.Status(), AsyncOperationStatus::None);
    EXPECT_EQ(h1.GetDownloadStatus().totalBytes, 29000);

    std::vector<int64_t> seen;
    ASSERT_TRUE(Until([&] {
        const int64_t now = h1.GetDownloadStatus().downloadedBytes;
        // Reads within one frame agree, however far the worker has got meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The 2 ms pause is longer than the delay between chunks, so the worker has had time to
        // copy more. The same number must still come back, because progress moves on between
        // frames and not within one.
        EXPECT_EQ(h1.GetDownloadStatus().downloadedBytes, now);
        // Keeps changes only, so the length of the list is the number of different values seen.
        if (seen.empty() || seen.back() != now) seen.push_back(now);
        return h1.IsDone();
    }));
    EXPECT_EQ(h1.Status(), AsyncOperationStatus::Succeeded) << h1.Error();
    EXPECT_GE(seen.size(), 4u);  // progress arrived in steps
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(h1.GetDownloadStatus().downloadedBytes, 29000);
    EXPECT_FLOAT_EQ(h1.PercentComplete(), 1);
    // One more frame gives a listener called late its chance to run, and would also show a second
    // call.
    h.world.Step();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(step, FrameStep::DeliverAssets);
    EXPECT_EQ(Sha256::OfFile(CacheFile("far")), Sha256::OfBytes(farBytes.data(), farBytes.size()));
    EXPECT_TRUE(fs::exists(CacheFile("common")));
    EXPECT_FALSE(fs::exists(CacheFile("far").string() + ".part"));
    // The size counts what still has to be fetched, so it falls from 29000 to 0 once both bundles
    // are cached.
    EXPECT_EQ(Assets::GetDownloadSize("Far"), 0);
}

TEST_F(AssetLoader, AlreadyCachedCompletesAtOnceAndListenersRunAtTheNextDrain) {
    AsyncHandle first = Assets::DownloadDependenciesAsync("Far");
    ASSERT_TRUE(Until([&] { return first.IsDone(); }));
    AsyncHandle again = Assets::DownloadDependenciesAsync("Far");
    EXPECT_TRUE(again.IsDone());
    EXPECT_EQ(again.Status(), AsyncOperationStatus::Succeeded);
    // Nothing is left to copy, so the total is 0 bytes. The percentage must then read 1 and not
    // come from dividing zero by zero.
    EXPECT_EQ(again.GetDownloadStatus().totalBytes, 0);
    EXPECT_TRUE(again.GetDownloadStatus().isDone);
    EXPECT_FLOAT_EQ(again.PercentComplete(), 1);
    bool called = false;
    again.OnCompleted([&](const AsyncHandle&) { called = true; });
    EXPECT_FALSE(called);  // never from inside the call that adds it
    h.world.Step();
    EXPECT_TRUE(called);

    // A local scene and a label need nothing.
    EXPECT_TRUE(Assets::DownloadDependenciesAsync("Local").IsDone());
    EXPECT_TRUE(Assets::DownloadDependenciesAsync("Deck").IsDone());
}

// Two kinds of damage need two checks: a short file shows by its size, changed bytes show by the
// hash alone.
TEST_F(AssetLoader, AHalfCopiedOrDamagedBundleIsDownloadedAgain) {
    AsyncHandle first = Assets::DownloadDependenciesAsync("Far");
    ASSERT_TRUE(Until([&] { return first.IsDone(); }));
    // A crash left half a file in place of "far", and "common" has the right
    // size but damaged bytes; a stale .part lies around too.
    fs::resize_file(CacheFile("far"), 7000);
    {
        // Opening for both reading and writing keeps the existing content, so one byte changes and
        // the size stays 9000. Byte 100 was 'k' + 700 % 31, that is 107 + 18 = 125 or '}', so '#'
        // is sure to differ.
        std::fstream f(CacheFile("common"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(100);
        f.put('#');
    }
    Write(CacheFile("far").string() + ".part", "junk");
    AssetLoaderSystem::Get().SetCacheDir(cache.path());  // a new run: nothing verified yet
    // Both bundles count in full: the 7000 bytes that are left of "far" are not credited as
    // progress.
    EXPECT_EQ(Assets::GetDownloadSize("Far"), 29000);
    AsyncHandle again = Assets::DownloadDependenciesAsync("Far");
    EXPECT_FALSE(again.IsDone());
    ASSERT_TRUE(Until([&] { return again.IsDone(); }));
    EXPECT_EQ(again.Status(), AsyncOperationStatus::Succeeded) << again.Error();
    EXPECT_EQ(fs::file_size(CacheFile("far")), 20000u);
    EXPECT_EQ(Sha256::OfFile(CacheFile("common")), Sha256::OfBytes(commonBytes.data(), commonBytes.size()));
}

TEST_F(AssetLoader, ARemoteBundleThatDoesNotMatchTheCatalogueFailsAndStaysOutOfTheCache) {
    // 64 hex digits are a well-formed SHA-256, so the catalogue still loads and the mismatch comes
    // to light when the copy is checked.
    WriteCatalogue(std::string(64, 'a'));
    AsyncHandle dl = Assets::DownloadDependenciesAsync("Far");
    ASSERT_TRUE(Until([&] { return dl.IsDone(); }));
    EXPECT_EQ(dl.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(dl.Error().find("bundle \"far\""), std::string::npos) << dl.Error();
    EXPECT_NE(dl.Error().find("SHA-256"), std::string::npos) << dl.Error();
    EXPECT_FALSE(fs::exists(CacheFile("far")));
    // A rejected copy must leave nothing under either name, or a later run could find it.
    EXPECT_FALSE(fs::exists(CacheFile("far").string() + ".part"));

    // Loading the scene needs the same bundle, so it fails too, and the world keeps the scene it
    // had.
    SceneHandle scene = Assets::LoadSceneAsync("Far");
    ASSERT_TRUE(Until([&] { return scene.IsDone(); }));
    EXPECT_EQ(scene.Status(), AsyncOperationStatus::Failed);
    EXPECT_EQ(h.world.GetActiveScene()->name(), "Start");
}

TEST_F(AssetLoader, UnknownKeysLabelsAndEscapingPathsFailClearlyAndLoadNothing) {
    // Taken before any request and compared at the end, to show that no failing load reached the
    // world.
    const size_t scenesBefore = h.world.sceneHistory().size();
    AsyncHandle dl = Assets::DownloadDependenciesAsync("G_Lava_Castle");
    // A key that is not in the catalogue fails inside the call itself, with no frame stepped.
    // Listeners still wait for a later frame, as the end of the test shows.
    EXPECT_TRUE(dl.IsDone());
    EXPECT_EQ(dl.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(dl.Error().find("unknown key \"G_Lava_Castle\""), std::string::npos) << dl.Error();

    SceneHandle scene = Assets::LoadSceneAsync("G_Lava_Castle");
    EXPECT_EQ(scene.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(scene.Error().find("unknown key"), std::string::npos);

    SceneHandle escape = Assets::LoadSceneAsync("../../etc/passwd");
    EXPECT_NE(escape.Error().find("leaves the content root"), std::string::npos) << escape.Error();

    // "Deck" is a valid key for a download, but it is a label, so asking for it as a scene gets a
    // message of its own.
    SceneHandle notScene = Assets::LoadSceneAsync("Deck");
    EXPECT_NE(notScene.Error().find("is not a scene key"), std::string::npos) << notScene.Error();

    auto cards = Assets::LoadAssetsAsync<LoaderCard>("Monsters");
    EXPECT_EQ(cards.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(cards.Error().find("unknown label \"Monsters\""), std::string::npos) << cards.Error();
    // The message lists the catalogue's labels in alphabetical order, not in file order. "Other"
    // is on a card but not in the catalogue, so it is not among them.
    EXPECT_NE(cards.Error().find("Deck, Empty, Starter"), std::string::npos) << cards.Error();

    // In the catalogue but nothing can build it: the world's error, the current scene stays.
    SceneHandle ghost = Assets::LoadSceneAsync("Ghost");
    // This one passes the catalogue check, so its handle stays open until the world has tried to
    // build the scene.
    ASSERT_TRUE(Until([&] { return ghost.IsDone(); }));
    EXPECT_EQ(ghost.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(ghost.Error().find("Ghost"), std::string::npos);

    int listened = 0;
    // Wrapping the three handle types in AsyncHandle puts them in one list, and the wrappers still
    // refer to the same operations. Each listener adds 1 for a failure, so 3 means that all were
    // called.
    for (const AsyncHandle& hd : {AsyncHandle(dl), AsyncHandle(scene), AsyncHandle(cards)})
        hd.OnCompleted([&](const AsyncHandle& x) { listened += x.Status() == AsyncOperationStatus::Failed; });
    h.world.StepFrames(2);
    EXPECT_EQ(listened, 3);
    EXPECT_EQ(h.world.GetActiveScene()->name(), "Start");
    EXPECT_EQ(h.world.sceneHistory().size(), scenesBefore);
}

TEST_F(AssetLoader, ABadCatalogueFailsEveryRequestWithItsMessage) {
    // The path climbing out of the root is the one mistake here; size and hash are well formed.
    Write(content.path() / "catalogue.json",
          R"({"bundles": {"x": {"file": "../../outside.bin", "size": 1, "sha256": ")" + std::string(64, '0') + R"("}}})");
    AssetLoaderSystem::Get().ReloadCatalogue();
    AsyncHandle dl = Assets::DownloadDependenciesAsync("x");
    // The request fails with the catalogue's own message and not with "unknown key", so the caller
    // learns the real cause. The log names the file as well.
    EXPECT_EQ(dl.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(dl.Error().find("leaves the content root"), std::string::npos) << dl.Error();
    EXPECT_NE(dl.Error().find("bundle \"x\""), std::string::npos) << dl.Error();
    EXPECT_TRUE(h.log.Contains("catalogue.json"));
}

// One handle covers the whole way, from download through building to activation, and its
// percentage may not fall when one stage hands over to the next.
TEST_F(AssetLoader, LoadSceneByKeyDownloadsThenReplacesAllScenes) {
    SceneHandle scene = Assets::LoadSceneAsync("Far", LoadSceneMode::Single, true, 100);
    EXPECT_FALSE(scene.IsDone());
    std::vector<float> percents;
    ASSERT_TRUE(Until([&] {
        // Stored before the test for completion, so the final value is part of the order check
        // too.
        percents.push_back(scene.PercentComplete());
        return scene.IsDone();
    }));
    EXPECT_EQ(scene.Status(), AsyncOperationStatus::Succeeded) << scene.Error();
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_FLOAT_EQ(scene.PercentComplete(), 1);
    ASSERT_NE(h.world.GetActiveScene(), nullptr);
    EXPECT_EQ(h.world.GetActiveScene()->name(), "Far");
    // Single mode removes the earlier scenes, unlike the additive loads in the next test.
    EXPECT_EQ(h.world.GetSceneByName("Start"), nullptr);
    EXPECT_NE(h.world.Find("FarRoot"), nullptr);
    EXPECT_TRUE(scene.Result().activated());

    // Activating an active scene completes at the next drain.
    bool activated = false;
    scene.Result().ActivateAsync().OnCompleted([&](const AsyncHandle& a) {
        activated = a.Status() == AsyncOperationStatus::Succeeded;
    });
    h.world.Step();
    EXPECT_TRUE(activated);
}

TEST_F(AssetLoader, AdditiveLoadsHeldForActivationAndPriority) {
    // The third argument is false, so the load stops short of activation: the handle is done, but
    // the scene is not in the world until ActivateAsync is called.
    SceneHandle held = Assets::LoadSceneAsync("Local", LoadSceneMode::Additive, false, 0);
    ASSERT_TRUE(Until([&] { return held.IsDone(); }));
    EXPECT_EQ(held.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(h.world.GetSceneByName("Local"), nullptr);  // loaded, not live
    EXPECT_FALSE(held.Result().activated());
    AsyncHandle activation = held.Result().ActivateAsync();
    ASSERT_TRUE(Until([&] { return activation.IsDone(); }));
    EXPECT_NE(h.world.GetSceneByName("Local"), nullptr);
    EXPECT_NE(h.world.GetSceneByName("Start"), nullptr);
    EXPECT_TRUE(held.Result().activated());

    // Ready in the same frame: the higher priority goes to the world first.
    SceneHandle low = Assets::LoadSceneAsync("Start", LoadSceneMode::Additive, true, 1);
    SceneHandle high = Assets::LoadSceneAsync("Side", LoadSceneMode::Additive, true, 100);
    ASSERT_TRUE(Until([&] { return low.IsDone() && high.IsDone(); }));
    const auto& history = h.world.sceneHistory();
    // Guards the index size() - 2 below, which would wrap round on a shorter list.
    ASSERT_GE(history.size(), 2u);
    EXPECT_EQ(history[history.size() - 2], "Side");
    EXPECT_EQ(history.back(), "Start");
}

TEST_F(AssetLoader, LoadsEveryDataAssetOfATypeWithALabel) {
    std::vector<int> each;
    // The function passed in is called for each card, while OnCompleted is called once with the
    // full list; both must see the same order.
    AssetsHandle<LoaderCard> deck =
        Assets::LoadAssetsAsync<LoaderCard>("Deck", [&](LoaderCard* c) { each.push_back(c->id); });
    // Nothing has to be downloaded for cards, yet the handle completes in the next frame, so
    // callers cannot count on a result inside the call.
    EXPECT_FALSE(deck.IsDone());
    EXPECT_TRUE(deck.Result().empty());
    std::vector<int> ids;
    deck.OnCompleted([&](const AssetsHandle<LoaderCard>& hd) {
        for (LoaderCard* c : hd.Result()) ids.push_back(c->id);
    });
    h.world.Step();
    EXPECT_EQ(deck.Status(), AsyncOperationStatus::Succeeded) << deck.Error();
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));  // path order
    EXPECT_EQ(each, (std::vector<int>{1, 2}));

    // The form that takes the type by name. Its result is compared with the typed one to show that
    // both hand out the same objects, not copies.
    auto starter = Assets::LoadAssetsAsync("LoaderCard", "Starter");
    // A label the catalogue lists but no card carries: that is a success with an empty result,
    // whereas an unlisted label fails.
    auto none = Assets::LoadAssetsAsync<LoaderCard>("Empty");
    h.world.Step();
    ASSERT_EQ(starter.Result().size(), 1u);
    EXPECT_EQ(starter.Result()[0], deck.Result()[0]);  // shared data assets
    EXPECT_EQ(none.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_TRUE(none.Result().empty());
}

TEST_F(AssetLoader, AutoReleasedHandlesBecomeInvalidAfterTheirListeners) {
    AsyncHandle kept = Assets::DownloadDependenciesAsync("Local");
    // With true as the second argument the handle gives itself up after completion. "Local" needs
    // no bundle and is complete at once, but the release still waits until the listener has run.
    AsyncHandle dropped = Assets::DownloadDependenciesAsync("Local", true);
    bool validInListener = false;
    dropped.OnCompleted([&](const AsyncHandle& x) { validInListener = x.IsValid(); });
    h.world.Step();
    EXPECT_TRUE(validInListener);
    EXPECT_FALSE(dropped.IsValid());
    EXPECT_TRUE(kept.IsValid());
    // A handle without automatic release stays valid after its frame until it is released by hand.
    kept.Release();
    EXPECT_FALSE(kept.IsValid());
    EXPECT_FALSE(AsyncHandle().IsValid());
}

TEST_F(AssetLoader, AWorldEndingMidDownloadStopsTheWorkerCleanly) {
    auto& loader = AssetLoaderSystem::Get();
    // 100 bytes at a time makes 290 chunks, and with 2 ms each the copy takes over half a second,
    // so three frames cannot finish it. The tearing down of the fixture is then part of the test:
    // it has to return while a copy is running.
    loader.SetChunkSize(100);
    loader.SetChunkDelay(std::chrono::milliseconds(2));
    AsyncHandle dl = Assets::DownloadDependenciesAsync("Far");
    h.world.StepFrames(3);
    EXPECT_FALSE(dl.IsDone());
    // The harness's world ends with the test; the worker must stop and join, leaving no .part behind.
}

// Releasing a handle before it is done cancels the work. Three moments are tried: during a copy,
// while queued behind one, and after the scene went to the world.
TEST_F(AssetLoader, AReleasedLoadIsCancelledItsCopyStoppedAndItsSceneNeverSubmitted) {
    auto& loader = AssetLoaderSystem::Get();
    loader.SetChunkSize(100);
    loader.SetChunkDelay(std::chrono::milliseconds(1));
    SceneHandle far = Assets::LoadSceneAsync("Far");
    AsyncHandle queued = Assets::DownloadDependenciesAsync("Far");  // waits behind the first copy
    std::vector<std::string> heard;
    far.OnCompleted([&](const SceneHandle& x) { heard.push_back(x.Error()); });
    queued.OnCompleted([&](const AsyncHandle& x) { heard.push_back(x.Error()); });
    // Waits for the first bytes, so that the release below hits a running copy and not one that
    // has yet to start.
    ASSERT_TRUE(Until([&] { return far.GetDownloadStatus().downloadedBytes > 0; }));
    ASSERT_FALSE(far.IsDone());

    far.Release();
    queued.Release();
    EXPECT_TRUE(far.IsDone());
    // The cancelled operation can still be asked for its outcome: it reads as done and failed
    // straight after the release, before any frame.
    EXPECT_EQ(far.Status(), AsyncOperationStatus::Failed);
    EXPECT_EQ(loader.PendingCount(), 0u);
    h.world.Step();
    // Listeners of cancelled operations are still told, in the next frame, and the text lets them
    // tell a cancellation from a real failure.
    ASSERT_EQ(heard.size(), 2u);
    for (const std::string& e : heard) EXPECT_NE(e.find(AssetLoaderSystem::kCancelledText), std::string::npos) << e;

    // Give the worker time to notice; the copy stops, leaves nothing behind, and no scene lands.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    h.world.StepFrames(3);
    EXPECT_EQ(h.world.GetActiveScene()->name(), "Start");
    EXPECT_FALSE(fs::exists(CacheFile("far")));
    EXPECT_FALSE(fs::exists(CacheFile("far").string() + ".part"));
    EXPECT_EQ(heard.size(), 2u) << "a cancelled operation is reported once";

    // Released after it went to the world but before the world built it: it never lands either.
    SceneHandle local = Assets::LoadSceneAsync("Local");
    // Draining by hand stops between delivery and the world's scene step, a moment that whole
    // frames would skip over.
    loader.Drain();  // as the frame's delivery: handed to the world's scene step
    local.Release();
    h.world.StepFrames(2);
    EXPECT_EQ(h.world.GetActiveScene()->name(), "Start");

    // The worker goes on with later work.
    loader.SetChunkDelay(std::chrono::microseconds(0));
    // Asks for the same bundles again, which shows that the cancelled copy has not left them
    // marked as failed or still under way.
    SceneHandle again = Assets::LoadSceneAsync("Far");
    ASSERT_TRUE(Until([&] { return again.IsDone(); }));
    EXPECT_EQ(again.Status(), AsyncOperationStatus::Succeeded) << again.Error();
    EXPECT_EQ(h.world.GetActiveScene()->name(), "Far");
}

TEST_F(AssetLoader, WaitingForDownloadsLandsACopyInTheNextFrameHoweverSlowItIs) {
    auto& loader = AssetLoaderSystem::Get();
    loader.SetChunkSize(1000);
    loader.SetChunkDelay(std::chrono::milliseconds(1));  // ~30 ms of copying
    // With this set, a frame waits for the copy to finish, so a single Step is enough and the
    // result does not depend on the machine's speed.
    loader.SetWaitForDownloads(true);
    SceneHandle far = Assets::LoadSceneAsync("Far");
    h.world.Step();
    EXPECT_EQ(far.GetDownloadStatus().downloadedBytes, 29000);
    EXPECT_EQ(h.world.GetActiveScene()->name(), "Far") << "downloaded, built and live in one frame";
    EXPECT_TRUE(far.IsDone());
}

// Published test vectors. The million bytes fill exactly 15625 blocks of 64, so the padding needs
// a block of its own, while "abc" shares one block with its padding.
TEST(Sha256, KnownVectors) {
    EXPECT_EQ(Sha256::OfBytes("", 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256::OfBytes("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string million(1000000, 'a');
    EXPECT_EQ(Sha256::OfBytes(million.data(), million.size()),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Checks the real content, so it fails when a bundle is changed without updating its catalogue
// entry; a player's copy would then be refused by the same comparison.
TEST(Catalogue, TheGamesCatalogueMatchesItsBundles) {
    const fs::path root = BRIGHTKEEP_CONTENT_DIR;
    Catalogue cat;
    std::string error;
    ASSERT_TRUE(cat.Load(root / "catalogue.json", error)) << error;
    for (const char* scene : {"GlobalManagers", "Boot", "Tutorial", "MainMenu", "G_Main_Castle", "G_Stone_Castle",
                              "G_Ice_Castle"})
        EXPECT_NE(cat.FindScene(scene), nullptr) << scene;
    int remote = 0;
    // Adds 1 for each scene that needs a bundle; at least two such scenes must remain, so the
    // download path stays in use.
    for (const auto& [key, scene] : cat.scenes()) remote += !scene.bundles.empty();
    EXPECT_GE(remote, 2);
    for (const auto& [name, b] : cat.bundles()) {
        int64_t size = 0;
        // Hashing also reports the size through the pointer, so both numbers come from one reading
        // of the file.
        const std::string hash = Sha256::OfFile(root / b.file, &size);
        EXPECT_EQ(size, b.size) << "bundle " << name << ": update \"size\" in content/catalogue.json";
        EXPECT_EQ(hash, b.sha256) << "bundle " << name << ": update \"sha256\" in content/catalogue.json";
    }
    std::vector<const BundleEntry*> needs;
    ASSERT_TRUE(cat.BundlesFor("G_Ice_Castle", needs, error));
    ASSERT_EQ(needs.size(), 2u);
    EXPECT_EQ(needs[0]->name, "castles_common");  // dependencies first
    // The scene asks for its own bundle, and the one it depends on is put in front of it in the
    // list.
    EXPECT_EQ(needs[1]->name, "ice_castle");
}

// These mistakes are caught while parsing, before a path is opened or a copy begins.
TEST(Catalogue, RejectsCyclesUnknownBundlesAndEscapingPaths) {
    const std::string h(64, 'b');
    // Expects the parse to fail and hands back the message, so each check below looks for the
    // words that name its mistake.
    auto parse = [&](const std::string& text) {
        Catalogue c;
        std::string error;
        EXPECT_FALSE(c.Parse(text, "content/catalogue.json", error));
        return error;
    };
    // a needs b and b needs a. Everything else in the two entries is valid, so the cycle is what
    // must be reported.
    EXPECT_NE(parse(R"({"bundles": {"a": {"file": "remote/a", "size": 1, "sha256": ")" + h +
                    R"(", "dependencies": ["b"]}, "b": {"file": "remote/b", "size": 1, "sha256": ")" + h +
                    R"(", "dependencies": ["a"]}}})")
                  .find("cycle"),
              std::string::npos);
    EXPECT_NE(parse(R"({"scenes": {"X": {"bundles": ["nope"]}}})").find("scene \"X\": needs unknown bundle \"nope\""),
              std::string::npos);
    EXPECT_NE(parse(R"({"scenes": {"X": {"path": "/etc/passwd"}}})").find("is absolute"), std::string::npos);
    // Starts inside the root but climbs twice: it comes down to ../x.json, one level above.
    // Looking at the first folder alone would miss it.
    EXPECT_NE(parse(R"({"scenes": {"X": {"path": "scenes/../../x.json"}}})").find("leaves the content root"),
              std::string::npos);
    // Inside the root and still refused: the path has to be the very file the world builds the
    // scene from, or the entry would describe something that is not loaded.
    EXPECT_NE(parse(R"({"scenes": {"X": {"path": "scenes/other/X.json"}}})")
                  .find("is not the file scene \"X\" is built from (\"scenes/X.json\")"),
              std::string::npos);
    // "scene" gives the name to build from when it differs from the key, so for key X the expected
    // file is scenes/Y.json.
    EXPECT_NE(parse(R"({"scenes": {"X": {"scene": "Y", "path": "scenes/X.json"}}})").find("\"scenes/Y.json\""),
              std::string::npos);
    // The file path is fine here; the bundle's name is what contains the climb, and names are
    // checked as well.
    EXPECT_NE(parse(R"({"bundles": {"../up": {"file": "a", "size": 1, "sha256": ")" + h + R"("}}})").find("bundle name"),
              std::string::npos);
    EXPECT_NE(parse(R"({"scenez": {}})").find("unknown key \"scenez\""), std::string::npos);
}

// ---- a cache and content that others may have tampered with ----------------------------

TEST_F(AssetLoader, LinksPlantedInTheCacheAreNeverFollowedAndAnotherGamesCopyIsLeftAlone) {
    Testing::TempDir elsewhere;
    // Two files outside the cache that the links below point to. If a copy were written through a
    // link, their text would change.
    const fs::path victim = elsewhere.path() / "victim.txt", victim2 = elsewhere.path() / "victim2.txt";
    Write(victim, "keep me");
    Write(victim2, "keep me too");
    // Nothing has been downloaded yet, so the cache's folder has to be made before links can be
    // put in it.
    fs::create_directories(CacheFile("far").parent_path());
    fs::create_symlink(victim, CacheFile("far").string() + ".part");  // what an older build wrote through
    // Sits where the finished bundle belongs, so installing must replace the link itself and leave
    // its target alone.
    fs::create_symlink(victim2, CacheFile("common"));
    const fs::path othersCopy = CacheFile("common").string() + ".part-1-0";  // pid 1 lives as long as the machine
    Write(othersCopy, "another game's half copy");
    // The number after ".part-" is a process id. Linux gives out ids far below 2147483646, so this
    // copy's owner is surely gone and the file may be cleared away.
    const fs::path deadCopy = CacheFile("common").string() + ".part-2147483646-0";  // no such process
    Write(deadCopy, "a crashed game's half copy");

    AssetLoaderSystem::Get().SetChunkSize(size_t(-1));  // a chunk larger than memory is held to the limit
    AsyncHandle dl = Assets::DownloadDependenciesAsync("Far");
    ASSERT_TRUE(Until([&] { return dl.IsDone(); }));
    ASSERT_EQ(dl.Status(), AsyncOperationStatus::Succeeded) << dl.Error();
    std::ifstream v(victim), v2(victim2);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(v), {}), "keep me");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(v2), {}), "keep me too");
    // symlink_status looks at the entry itself. A plain status call would follow a link and report
    // its target as a regular file, and the check would pass wrongly.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(CacheFile("common"))));
    EXPECT_EQ(Sha256::OfFile(CacheFile("far")), Sha256::OfBytes(farBytes.data(), farBytes.size()));
    EXPECT_TRUE(fs::exists(othersCopy));
    EXPECT_FALSE(fs::exists(deadCopy));
    // Apart from the copy of the living process, no temporary file may remain, neither the dead
    // one nor the loader's own.
    for (const auto& e : fs::directory_iterator(CacheFile("far").parent_path())) {
        if (e.path() == othersCopy) continue;
        EXPECT_EQ(e.path().string().find(".part-"), std::string::npos) << e.path();
    }
}

TEST_F(AssetLoader, ACacheFolderSomeoneElseOwnsIsRefused) {
    // Only root may give a folder to another user, so other accounts skip the test instead of
    // failing it.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
    const fs::path shared = cache.path() / "shared";
    fs::create_directories(shared);
    // The test runs as user 0 at this point, so any other id makes the folder someone else's.
    ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
    AssetLoaderSystem::Get().SetCacheDir(shared);
    AsyncHandle dl = Assets::DownloadDependenciesAsync("Far");
    ASSERT_TRUE(Until([&] { return dl.IsDone(); }));
    EXPECT_EQ(dl.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(dl.Error().find("belongs to another user"), std::string::npos) << dl.Error();
    // The refusal comes before anything is created inside the folder.
    EXPECT_FALSE(fs::exists(shared / "bundles"));
}

TEST_F(AssetLoader, AFailedInstallSaysWhyAndBadSourcesFailWithoutBlocking) {
    // The bundle's name is taken by a folder: the move into place fails and says so.
    fs::create_directories(CacheFile("common") / "in-the-way");
    // The folder in the way is not empty, so a file cannot be renamed over it; the copy itself
    // succeeds and the last step is what fails.
    AsyncHandle dl = Assets::DownloadDependenciesAsync("Far");
    ASSERT_TRUE(Until([&] { return dl.IsDone(); }));
    EXPECT_EQ(dl.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(dl.Error().find("cannot move the copy into place"), std::string::npos) << dl.Error();
    // "Success" is the system's text for error code 0, so finding it would mean that the real code
    // was lost before the message was made.
    EXPECT_EQ(dl.Error().find("Success"), std::string::npos) << dl.Error();
    // Clears the way, so that the next two downloads can fail for no reason but their source.
    fs::remove_all(CacheFile("common"));

    Testing::TempDir elsewhere;
    // Holds the right bytes for "common", so size and hash would both match; where the link leads
    // is the sole ground for refusing it.
    Write(elsewhere.path() / "outside.bundle", commonBytes);
    fs::remove(content.path() / "remote/common.bundle");
    fs::create_symlink(elsewhere.path() / "outside.bundle", content.path() / "remote/common.bundle");
    dl = Assets::DownloadDependenciesAsync("Far");
    ASSERT_TRUE(Until([&] { return dl.IsDone(); }));
    EXPECT_NE(dl.Error().find("leads outside"), std::string::npos) << dl.Error();

    fs::remove(content.path() / "remote/common.bundle");
    // Opening a FIFO for reading normally blocks until someone opens it for writing, which here
    // never happens.
    ASSERT_EQ(::mkfifo((content.path() / "remote/common.bundle").c_str(), 0600), 0);
    dl = Assets::DownloadDependenciesAsync("Far");
    ASSERT_TRUE(Until([&] { return dl.IsDone(); }));  // a FIFO with no writer must not stall the copy
    EXPECT_NE(dl.Error().find("not a regular file"), std::string::npos) << dl.Error();
}

TEST_F(AssetLoader, ACatalogueLinkedFromOutsideTheRootIsRefused) {
    Testing::TempDir elsewhere;
    // An exact copy, so the content is valid and the refusal can come from nothing but its place
    // outside the root.
    fs::copy_file(content.path() / "catalogue.json", elsewhere.path() / "catalogue.json");
    fs::remove(content.path() / "catalogue.json");
    fs::create_symlink(elsewhere.path() / "catalogue.json", content.path() / "catalogue.json");
    // The fixture has already read the good catalogue, so the linked one is not looked at until
    // this call.
    AssetLoaderSystem::Get().ReloadCatalogue();
    AsyncHandle dl = Assets::DownloadDependenciesAsync("Far");
    ASSERT_TRUE(Until([&] { return dl.IsDone(); }));
    EXPECT_EQ(dl.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(dl.Error().find("catalogue.json: leads outside the folder through a symbolic link"), std::string::npos)
        << dl.Error();
}
