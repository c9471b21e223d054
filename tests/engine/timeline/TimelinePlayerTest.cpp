// Timeline playback: markers fire once and in order, the ends, pause and stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/timeline/TimelinePlayer.h"
#include "engine/timeline/TimelineSystem.h"

using namespace Engine;

namespace {

// Shared setup: one object with a TimelinePlayer on a two-second asset, plus listeners that record
// each marker, the time seen inside the listener and the number of stops. A test calls Play, steps
// the world and compares those records. The lambdas capture this, so they write straight into the
// fixture's fields.
struct DirectorTest : ::testing::Test {
    Testing::Harness h;
    TimelineAsset asset;
    TimelinePlayer* director = nullptr;
    std::vector<std::string> fired;
    std::vector<double> firedAt;  // director.time() inside the listener
    int stops = 0;

    void SetUp() override {
        Time::maximumDeltaTime = 100;  // let single frames jump far
        asset.duration = 2.0;
        // Listed out of order on purpose.
        asset.markers = {{1.0, "B", nullptr}, {0.0, "Start", nullptr}, {0.5, "A", nullptr}, {1.0, "B2", nullptr},
                         {2.0, "End", nullptr}, {3.0, "AfterTheEnd", nullptr}};
        h.world.CreateScene("Test");
        SceneObject* o = h.world.CreateObject("Cinematic");
        // The object stays inactive while its component is filled in, so the asset, autoPlay and
        // both listeners are in place before activation. With autoPlay left on, activation starts
        // playback, as the lifecycle test below relies on.
        o->SetActiveFlag(false);
        director = o->AddComponent<TimelinePlayer>();
        director->playableAsset = &asset;
        director->autoPlay = false;
        director->markerReached.AddListener(TimelinePlayer::MarkerListener::Lambda(
            nullptr, [this](TimelinePlayer& d, const TimelineMarker& m) {
                fired.push_back(m.name);
                firedAt.push_back(d.time());
            }));
        director->stopped.AddListener(TimelinePlayer::StoppedListener::Lambda(nullptr, [this](TimelinePlayer&) { ++stops; }));
        o->SetActiveFlag(true);
    }
    // The cap is global and outlives the fixture, so it has to be put back or long frames in later
    // tests would jump too.
    void TearDown() override { Time::maximumDeltaTime = 1.0f / 3.0f; }
    using Names = std::vector<std::string>;
};

TEST_F(DirectorTest, MarkersFireOnceInTimeOrderAsTheFramesPass) {
    director->Play();
    EXPECT_EQ(director->state(), PlayState::Playing);
    h.world.Step();
    EXPECT_EQ(fired, Names{"Start"});
    // Together with the first frame this makes about 0.62 s: past A at 0.5, short of B at 1.0.
    h.world.StepSeconds(0.6);
    EXPECT_EQ(fired, (Names{"Start", "A"}));
    h.world.StepSeconds(1.0);
    // B and B2 share the time 1.0, so the tie is settled by their order in the asset.
    EXPECT_EQ(fired, (Names{"Start", "A", "B", "B2"}));
    h.world.StepSeconds(5);
    EXPECT_EQ(fired, (Names{"Start", "A", "B", "B2", "End"})) << "a marker after the duration never fires";
    // No wrapMode was set, so these checks also pin the default: time is clamped to the duration,
    // the state stays Playing and no stop is raised.
    EXPECT_EQ(director->state(), PlayState::Playing) << "Hold stays on the last moment";
    EXPECT_DOUBLE_EQ(director->time(), 2.0);
    EXPECT_EQ(stops, 0);
}

TEST_F(DirectorTest, OneLongFrameFiresEveryMarkerItPassesInOrder) {
    director->Play();
    h.world.Step(1.2f);
    EXPECT_EQ(fired, (Names{"Start", "A", "B", "B2"}));
    // The frame ends at 1.2, yet each listener has to read its own marker's time, so the
    // director's clock must move marker by marker within the frame.
    EXPECT_EQ(firedAt, (std::vector<double>{0.0, 0.5, 1.0, 1.0})) << "listeners see the marker's time";
    EXPECT_NEAR(director->time(), 1.2, 1e-6);
}

TEST_F(DirectorTest, WrapNoneStopsAtTheEndAndRaisesStopped) {
    director->wrapMode = DirectorWrapMode::None;
    director->Play();
    h.world.Step(10.0f);
    EXPECT_EQ(fired, (Names{"Start", "A", "B", "B2", "End"}));
    EXPECT_EQ(director->state(), PlayState::Stopped);
    EXPECT_EQ(director->time(), 0.0);
    EXPECT_EQ(stops, 1);
    // Further frames after the end must neither raise stopped again nor add to the five markers.
    h.world.StepFrames(5);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(fired.size(), 5u);
}

TEST_F(DirectorTest, WrapLoopFiresEachMarkerOncePerPass) {
    director->wrapMode = DirectorWrapMode::Loop;
    director->Play();
    h.world.Step(4.4f);  // two full passes and a fifth
    const Names pass = {"Start", "A", "B", "B2", "End"};
    Names expected = pass;
    expected.insert(expected.end(), pass.begin(), pass.end());
    // 4.4 s is 2.0 + 2.0 + 0.4, and the third pass has not reached A at 0.5. AfterTheEnd at 3.0
    // stays out too, because markers are compared with the time inside a pass, not with the total
    // played.
    expected.insert(expected.end(), {"Start"});
    EXPECT_EQ(fired, expected);
    EXPECT_NEAR(director->time(), 0.4, 1e-6);
    EXPECT_EQ(director->state(), PlayState::Playing);
    EXPECT_EQ(stops, 0);
}

TEST_F(DirectorTest, PauseKeepsTheTimeAndPlayResumesWithoutRefiring) {
    director->Play();
    h.world.Step(0.7f);
    director->Pause();
    EXPECT_EQ(director->state(), PlayState::Paused);
    // Five seconds go by while paused; neither the time nor the marker list may change.
    h.world.Step(5.0f);
    EXPECT_NEAR(director->time(), 0.7, 1e-6);
    EXPECT_EQ(fired, (Names{"Start", "A"}));
    director->Play();
    // Playback goes on from 0.7 to 1.1 and crosses only B and B2. A restart from zero would have
    // fired Start again.
    h.world.Step(0.4f);
    EXPECT_EQ(fired, (Names{"Start", "A", "B", "B2"}));
    EXPECT_EQ(stops, 0);
}

TEST_F(DirectorTest, StopResetsAndTheNextPlayFiresEverythingAgain) {
    director->Play();
    h.world.Step(0.7f);
    director->Stop();
    EXPECT_EQ(director->state(), PlayState::Stopped);
    EXPECT_EQ(director->time(), 0.0);
    EXPECT_EQ(stops, 1);
    director->Stop();
    EXPECT_EQ(stops, 1) << "stopping a stopped director raises nothing";
    // Stepping a stopped director must fire nothing, so the list still holds only the first run's
    // markers.
    h.world.Step(1.0f);
    EXPECT_EQ(fired, (Names{"Start", "A"}));
    director->Play();
    h.world.Step(0.7f);
    EXPECT_EQ(fired, (Names{"Start", "A", "Start", "A"}));
}

TEST_F(DirectorTest, AListenerThatPausesHoldsTheRestOfTheFrame) {
    director->markerReached.AddListener(TimelinePlayer::MarkerListener::Lambda(nullptr, [](TimelinePlayer& d, const TimelineMarker& m) {
        if (m.name == "A") d.Pause();
    }));
    director->Play();
    // The pause comes at 0.5 of a 1.5 s frame, and the remaining second is dropped rather than
    // saved up for later.
    h.world.Step(1.5f);
    EXPECT_EQ(fired, (Names{"Start", "A"}));
    EXPECT_DOUBLE_EQ(director->time(), 0.5);
    director->Resume();
    // From 0.5 to 1.1: A lies exactly on the resume time but has already fired, so only B and B2
    // are added.
    h.world.Step(0.6f);
    EXPECT_EQ(fired, (Names{"Start", "A", "B", "B2"}));
}

TEST_F(DirectorTest, AListenerThatStopsEndsPlayback) {
    director->markerReached.AddListener(TimelinePlayer::MarkerListener::Lambda(nullptr, [](TimelinePlayer& d, const TimelineMarker& m) {
        if (m.name == "B") d.Stop();
    }));
    director->Play();
    h.world.Step(3.0f);
    // B2 has the same time as B but comes after it, so a stop raised from B must keep it from
    // firing.
    EXPECT_EQ(fired, (Names{"Start", "A", "B"}));
    EXPECT_EQ(director->state(), PlayState::Stopped);
    EXPECT_EQ(stops, 1);
}

TEST_F(DirectorTest, SetTimeSkipsTheMarkersJumpedOver) {
    director->Play();
    // The jump happens before the first frame, so even Start is skipped. The step then covers 0.75
    // to 1.25, which holds only B and B2.
    director->SetTime(0.75);
    h.world.Step(0.5f);
    EXPECT_EQ(fired, (Names{"B", "B2"}));
}

TEST_F(DirectorTest, GameTimeScaleAppliesUnlessTheDirectorRunsUnscaled) {
    director->Play();
    Time::timeScale = 0;
    h.world.StepFrames(120);
    EXPECT_EQ(director->time(), 0.0);
    director->timeUpdateMode = DirectorUpdateMode::UnscaledGameTime;
    // Sixty frames are about one second of real time, just enough to reach the markers at 1.0
    // while the game clock still stands.
    h.world.StepFrames(60);
    // The time scale is global and TearDown does not reset it, so the test puts it back itself.
    Time::timeScale = 1;
    EXPECT_NEAR(director->time(), 1.0, 1e-4);
    EXPECT_EQ(fired, (Names{"Start", "A", "B", "B2"}));
}

TEST_F(DirectorTest, ADisabledDirectorDoesNotAdvance) {
    director->Play();
    // Disabling holds playback without ending it: not even Start fires, and after enabling no
    // second Play is needed. The one-second step then ends exactly on 1.0, which counts as
    // reached.
    director->SetEnabled(false);
    h.world.Step(1.0f);
    EXPECT_TRUE(fired.empty());
    director->SetEnabled(true);
    h.world.Step(1.0f);
    EXPECT_EQ(fired, (Names{"Start", "A", "B", "B2"}));
}

TEST_F(DirectorTest, AZeroLengthTimelineFiresItsStartAndEnds) {
    // No duration is set here, so this case leans on the default being zero. In Loop mode a pass
    // of no length must neither fire Flash every frame nor repeat endlessly within one frame.
    TimelineAsset flash;
    flash.markers = {{0.0, "Flash", nullptr}};
    director->wrapMode = DirectorWrapMode::Loop;
    director->Play(&flash);
    h.world.StepFrames(3);
    EXPECT_EQ(fired, Names{"Flash"});
    director->wrapMode = DirectorWrapMode::None;
    h.world.Step();
    EXPECT_EQ(director->state(), PlayState::Stopped);
    EXPECT_EQ(stops, 1);
}

TEST_F(DirectorTest, PlayWithoutATimelineFailsWithAMessage) {
    director->playableAsset = nullptr;
    director->Play();
    EXPECT_EQ(director->state(), PlayState::Stopped);
    EXPECT_TRUE(h.log.Contains("TimelinePlayer on \"Cinematic\": Play without a timeline"));
}

TEST(TimelinePlayerLifecycle, AutoPlayPlaysAtCreationAndDestructionEndsIt) {
    Testing::Harness h;
    TimelineAsset asset;
    asset.duration = 1;
    asset.markers = {{0.25, "Hit", nullptr}};
    h.world.CreateScene("Test");
    SceneObject* o = h.world.CreateObject("Cinematic");
    o->SetActiveFlag(false);
    auto* d = o->AddComponent<TimelinePlayer>();
    d->playableAsset = &asset;
    int hits = 0;
    d->markerReached.AddListener(TimelinePlayer::MarkerListener::Lambda(nullptr, [&](TimelinePlayer&, const TimelineMarker&) { ++hits; }));
    o->SetActiveFlag(true);
    EXPECT_EQ(d->state(), PlayState::Playing);
    h.world.StepSeconds(0.5);
    EXPECT_EQ(hits, 1);
    // The object is destroyed halfway through its one-second timeline. The frames that follow have
    // no expectation of their own; they only have to run without touching the dead component.
    h.world.Destroy(o);
    h.world.StepFrames(3);
}

// Every lookup fails: the comma expression first writes the error text, then returns null. That is
// enough here because the fields read below refer to no object, asset or template.
struct NoContext : FieldContext {
    SceneObject* ResolveObject(const std::string&, std::string& e) override { return e = "none", nullptr; }
    DataAsset* ResolveAsset(const std::string&, std::string& e) override { return e = "none", nullptr; }
    Template* ResolveTemplate(const std::string&, std::string& e) override { return e = "none", nullptr; }
};

TEST(TimelineContent, ATimelineAssetIsAuthoredInJson) {
    const TypeInfo* info = TypeRegistry::Find("TimelineAsset");
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->isComponent);
    std::unique_ptr<Object> made = info->create();
    auto* asset = dynamic_cast<TimelineAsset*>(made.get());
    ASSERT_NE(asset, nullptr);
    NoContext ctx;
    const auto j = nlohmann::json::parse(R"({
        "duration": 3.0,
        "markers": [ { "time": 2.0, "name": "Collapse", "payload": { "faction": "Player" } },
                     { "time": 0.5, "name": "Crack" } ] })");
    // A field's read returns an empty string on success and the error text otherwise, so comparing
    // with "" also prints the reason when it fails.
    EXPECT_EQ(info->FindField("duration")->read(*asset, j["duration"], ctx), "");
    EXPECT_EQ(info->FindField("markers")->read(*asset, j["markers"], ctx), "");
    EXPECT_DOUBLE_EQ(asset->duration, 3.0);
    ASSERT_EQ(asset->markers.size(), 2u);
    EXPECT_EQ(asset->markers[0].payload["faction"], "Player");
    EXPECT_TRUE(asset->markers[1].payload.is_null());
    // The order is a list of indices sorted by time: index 1 (0.5 s) comes before index 0 (2.0 s).
    // The markers themselves stay as authored, as the payload checks above show.
    EXPECT_EQ(asset->MarkerOrder(), (std::vector<size_t>{1, 0}));

    // The misspelt key is deliberate: an unknown key has to be reported by name instead of being
    // ignored.
    const std::string bad = info->FindField("markers")->read(*asset, nlohmann::json::parse(R"([{"time": 1, "nmae": "x"}])"), ctx);
    EXPECT_NE(bad.find("unknown key \"nmae\""), std::string::npos) << bad;
    const std::string noTime = info->FindField("markers")->read(*asset, nlohmann::json::parse(R"([{"name": "x"}])"), ctx);
    EXPECT_NE(noTime.find("\"time\" is missing"), std::string::npos) << noTime;
    EXPECT_EQ(asset->markers.size(), 2u) << "a failed read leaves the field as it was";
}

TEST(TimelineContent, TheTimelinePlayerIsAComponentWithItsModes) {
    const TypeInfo* info = TypeRegistry::Find("TimelinePlayer");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isComponent);
    TimelinePlayer d;
    NoContext ctx;
    // Enum fields are read from the enumerator's name given as a string.
    EXPECT_EQ(info->FindField("wrapMode")->read(d, "None", ctx), "");
    EXPECT_EQ(d.wrapMode, DirectorWrapMode::None);
    EXPECT_EQ(info->FindField("timeUpdateMode")->read(d, "UnscaledGameTime", ctx), "");
    EXPECT_EQ(d.timeUpdateMode, DirectorUpdateMode::UnscaledGameTime);
    EXPECT_EQ(info->FindField("autoPlay")->read(d, false, ctx), "");
    EXPECT_FALSE(d.autoPlay);
    // Only the field's presence is checked, since NoContext could not resolve an asset for it.
    EXPECT_NE(info->FindField("playableAsset"), nullptr);
}

}  // namespace
