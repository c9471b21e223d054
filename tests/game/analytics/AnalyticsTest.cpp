// Game events and service start-up: what each progression event sends, the
// order the services start in, and the attribution key kept out of sight.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/ApplicationEvents.h"
#include "engine/settings/StoredSettings.h"
#include "game/analytics/AttributionSdk.h"
#include "game/analytics/BrightkeepEvents.h"
#include "game/analytics/AnalyticsService.h"
#include "game/analytics/SdkStartup.h"
#include "game/analytics/SocialSdk.h"
#include "game/foundations/PrefsCenter.h"
#include "support/Files.h"
#include "support/Harness.h"

using namespace Corvalis::Scripts::Analytics;
using Corvalis::Scripts::Managers::AnalyticsInit;
using Corvalis::Scripts::Managers::AttributionManager;
using Corvalis::Scripts::Managers::BrightkeepEvents;
using Corvalis::Scripts::Managers::SocialSdkInit;
namespace fs = std::filesystem;
using Testing::FilesStartingWith;
using Testing::ReadFile;
using Testing::WriteFile;

namespace {

// Runs the analytics, social and attribution services inside a harness that provides a world, a
// captured log and a data directory. An event goes from BrightkeepEvents to AnalyticsService,
// which keeps it in memory and appends it as a JSON line to its log file. The services hold
// process-wide state, so the fixture shuts them down and clears the key's environment variable
// around each test. The later tests put obstacles in the way of the log file and check that events
// stay in memory, that an error is reported once, and that the file keeps whole lines.
constexpr const char* kKey = "Q7ZK2M9XW4T1R8BN5YC3VH6JD0LPFG2S";

// A closing newline adds no empty entry, while text after the last newline still counts as a line,
// so a torn ending would show up in the count.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class Services : public ::testing::Test {
protected:
    Testing::Harness h;
    void SetUp() override {
        // Clears what an earlier test in the same process may have left in the static services.
        ShutdownAll();
        ::unsetenv(AttributionKey::kEnvironmentVariable);
        h.world.CreateScene("Boot");
    }
    void TearDown() override {
        ShutdownAll();
        ::unsetenv(AttributionKey::kEnvironmentVariable);
        // The paused state outlives the harness unless it is put back here.
        Engine::ApplicationEvents::SetPaused(false);
    }
    static void ShutdownAll() {
        AnalyticsService::Shutdown();
        SocialSdk::Shutdown();
        AttributionSdk::Shutdown();
    }
    // The boot scene's service objects.
    void StartServices() {
        Engine::SceneObject* services = h.world.CreateObject("Services");
        // Held inactive while it is assembled, so activation reaches the components once they are
        // all in place, including the one on the child object.
        services->SetActiveFlag(false);
        services->AddComponent<SocialSdkInit>();
        services->AddComponent<AnalyticsInit>();
        h.world.CreateObject("AttributionManager", &services->transform())->AddComponent<AttributionManager>();
        services->SetActiveFlag(true);
    }
};

// The sender is a plain function pointer, which takes both the capture-free lambdas and the event
// functions named directly.
struct EventCase {
    void (*send)();
    ProgressionStatus status;
    const char* first;
    // Empty when the event has a single identifier. It must not be null, because the test reads
    // its first character and builds a string from it.
    const char* second;
};

TEST_F(Services, EachProgressionEventIsSentWithItsIdentifiersAndWrittenAsOneJsonLine) {
    const EventCase cases[] = {
        {[] { BrightkeepEvents::OnNextWave(2); }, ProgressionStatus::Start, "Wave2", ""},
        {[] { BrightkeepEvents::OnWaveComplete(2); }, ProgressionStatus::Complete, "Wave2", ""},
        {[] { BrightkeepEvents::OnPlayerDeath(3); }, ProgressionStatus::Fail, "PlayerDeath", "Wave3"},
        {[] { BrightkeepEvents::OnUpgradeIdleCard(5); }, ProgressionStatus::Start, "UpgradeIdleCard",
         "CurrentIdleCardLevel5"},
        {[] { BrightkeepEvents::OnUpgradeActiveCard(12); }, ProgressionStatus::Start, "UpgradeActiveCard",
         "CurrentActiveCardLevel12"},
        {BrightkeepEvents::OnTapTutorial, ProgressionStatus::Complete, "Tutorial", "Tutorial_1_Tap"},
        {BrightkeepEvents::OnMergeTutorial, ProgressionStatus::Complete, "Tutorial", "Tutorial_2_Merge"},
        {BrightkeepEvents::OnActiveCardTutorial, ProgressionStatus::Complete, "Tutorial", "Tutorial_3_ActiveCard"},
        {BrightkeepEvents::OnUpgradePanelTutorial, ProgressionStatus::Complete, "Tutorial", "Tutorial_4_UpgradePanel"},
        {BrightkeepEvents::OnTutorialPassed, ProgressionStatus::Complete, "Tutorial", "Tutorial_5_Passed"},
    };
    // The first one goes before the layer starts: it is queued, not lost.
    cases[0].send();
    AnalyticsService::Initialize();
    // Starts at 1 because the first case was sent before Initialize. That queued event must still
    // come out as number one.
    for (size_t i = 1; i < std::size(cases); ++i) cases[i].send();

    const auto& events = AnalyticsService::Events();
    ASSERT_EQ(events.size(), std::size(cases));
    const auto lines = Lines(ReadFile(h.dataDir.path() / "analytics.jsonl"));
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first + std::string(" ") + cases[i].second);
        EXPECT_EQ(events[i], (ProgressionEvent{cases[i].status, cases[i].first, cases[i].second}));
        // With exceptions turned off, a malformed line parses to a discarded value. That is not an
        // object, so the next check fails and prints the line.
        const auto json = nlohmann::json::parse(lines[i], nullptr, false);
        ASSERT_TRUE(json.is_object()) << lines[i];
        // Numbering starts at 1 and includes the queued event, so the ten cases carry 1 to 10.
        EXPECT_EQ(json["seq"], i + 1);
        EXPECT_EQ(json["status"], ToString(cases[i].status));
        EXPECT_EQ(json["progression01"], cases[i].first);
        if (*cases[i].second) {
            EXPECT_EQ(json["progression02"], cases[i].second);
        } else {
            EXPECT_FALSE(json.contains("progression02"));
        }
    }
    EXPECT_EQ(h.log.Errors(), 0);
}

TEST_F(Services, StartUpActivatesSocialStartsAnalyticsAndConnectsAttributionOnEveryResume) {
    ::setenv(AttributionKey::kEnvironmentVariable, kKey, 1);
    StartServices();
    EXPECT_EQ(SocialSdk::Activations(), 1) << "at creation";
    EXPECT_FALSE(AnalyticsService::IsInitialized()) << "analytics starts when first activated";
    h.world.Step();
    EXPECT_TRUE(AnalyticsService::IsInitialized());
    const auto key = AttributionKey::FromConfiguration();
    ASSERT_TRUE(key);
    AttributionSdk& attribution = AttributionSdk::GetInstance(*key);
    EXPECT_EQ(attribution.Connections(), 1);
    // Start-up made one connection and each resume adds one. While paused in round i the count is
    // still 1 + i, and after three rounds it is 4.
    for (int i = 0; i < 3; ++i) {
        Engine::ApplicationEvents::SetPaused(true);
        EXPECT_EQ(attribution.Connections(), 1 + i) << "pausing sends nothing";
        h.world.Step();
        Engine::ApplicationEvents::SetPaused(false);
        h.world.Step();
    }
    EXPECT_EQ(attribution.Connections(), 4);
    EXPECT_TRUE(AnalyticsService::Events().empty()) << "start-up sends no progression event";
}

TEST_F(Services, EveryTrackingAnswerStartsAnalytics) {
    for (auto answer : {TrackingConsent::NotDetermined, TrackingConsent::Restricted,
                        TrackingConsent::Denied, TrackingConsent::Authorized}) {
        // Without this, the start caused by the previous answer would make the check pass for the
        // next one.
        AnalyticsService::Shutdown();
        auto* init = h.world.CreateObject("Analytics")->AddComponent<AnalyticsInit>();
        // Called directly with no Step in between, so the answer itself has to start analytics.
        init->OnTrackingConsent(answer);
        EXPECT_TRUE(AnalyticsService::IsInitialized()) << static_cast<int>(answer);
    }
}

TEST_F(Services, WithoutAKeyAttributionStaysOffAndAMalformedKeyIsDescribedNeverQuoted) {
    StartServices();
    h.world.Step();
    EXPECT_EQ(h.log.Errors(), 0) << "no key configured is not an error";
    EXPECT_TRUE(h.log.Contains("BRIGHTKEEP_ATTRIBUTION_KEY is not set"));

    // One character short of the full key, so the length in the message is 31.
    const std::string almost = std::string(kKey).substr(0, 31);
    ::setenv(AttributionKey::kEnvironmentVariable, almost.c_str(), 1);
    EXPECT_FALSE(AttributionKey::FromConfiguration());
    EXPECT_EQ(h.log.Errors(), 1);
    EXPECT_TRUE(h.log.Contains("it holds 31 characters"));
    // Searches for the first eight characters, so quoting even the start of the malformed key
    // would be caught.
    for (const auto& line : h.log.Lines())
        EXPECT_EQ(line.text.find(almost.substr(0, 8)), std::string::npos) << line.text;
    ::setenv(AttributionKey::kEnvironmentVariable, "q7zk2m9xw4t1r8bn5yc3vh6jd0lpfg2s", 1);
    EXPECT_FALSE(AttributionKey::FromConfiguration()) << "lower case is not the key's form";
}

// A whole start-up with the key configured, events, currency writes and the
// store folded at exit: the key appears in no log line and no file.
TEST_F(Services, TheAttributionKeyIsInNoLogLineAndNoFile) {
    ::setenv(AttributionKey::kEnvironmentVariable, kKey, 1);
    StartServices();
    h.world.StepFrames(3);
    Engine::ApplicationEvents::SetPaused(true);
    // The resume makes the second connection, which the count of at least 2 below relies on.
    Engine::ApplicationEvents::SetPaused(false);
    BrightkeepEvents::OnNextWave(1);
    BrightkeepEvents::OnPlayerDeath(1);
    Corvalis::Scripts::Utils::PrefsCenter::SetGold(6000);
    // The store and the analytics log are both closed before the directory is walked, so whatever
    // closing writes is searched as well.
    Engine::StoredSettings::Close();
    AnalyticsService::Shutdown();

    // Guards against an empty success: had the key not been picked up, its absence from logs and
    // files would prove nothing.
    ASSERT_GE(AttributionSdk::GetInstance(*AttributionKey::FromConfiguration()).Connections(), 2) << "the key was used";
    for (const auto& line : h.log.Lines()) EXPECT_EQ(line.text.find(kKey), std::string::npos) << line.text;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(h.dataDir.path())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        EXPECT_EQ(ReadFile(entry.path()).find(kKey), std::string::npos) << entry.path();
    }
    // Likewise, a walk that found no files would pass the search without having looked at
    // anything.
    EXPECT_GE(files, 2) << "the settings and the analytics log were written";
}

}  // namespace

namespace {

// ---- the log file in a hostile or full place ---------------------------------------------

struct HostileLog {
    const char* name;
    // Puts something other than a regular file at the log's path. It has to run before Initialize,
    // which opens the log.
    void (*plant)(const fs::path& file);
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const HostileLog& c, std::ostream* os) { *os << c.name; }

// Services already derives from testing::Test, so the parameter is added through
// WithParamInterface. TestWithParam would bring in a second Test base.
class HostileAnalyticsLog : public Services, public ::testing::WithParamInterface<HostileLog> {};

// A FIFO in the log's place would block the start for good in open(2).
TEST_P(HostileAnalyticsLog, IsRefusedByTypeAndPlayGoesOn) {
    const fs::path file = h.dataDir.path() / AnalyticsService::kFileName;
    GetParam().plant(file);
    AnalyticsService::Initialize();
    BrightkeepEvents::OnNextWave(2);
    // The event is kept in memory although it cannot be written.
    EXPECT_EQ(AnalyticsService::Events().size(), 1u);
    // One error covers both the refused start and the event sent after it.
    EXPECT_EQ(h.log.Errors(), 1);
    EXPECT_TRUE(h.log.Contains("is not a regular file")) << h.log.Lines().back().text;
}

INSTANTIATE_TEST_SUITE_P(
    Services, HostileAnalyticsLog,
    ::testing::Values(HostileLog{"Fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
                      HostileLog{"LinkToAFifo",
                                 [](const fs::path& f) {
                                     // The log's name is a link and the FIFO sits beside it, so
                                     // opening the log by name would reach the FIFO through the
                                     // link.
                                     const fs::path fifo = f.parent_path() / "elsewhere";
                                     ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                                     fs::create_symlink(fifo, f);
                                 }},
                      HostileLog{"Directory", [](const fs::path& f) { fs::create_directory(f); }}),
    [](const ::testing::TestParamInfo<HostileLog>& info) { return std::string(info.param.name); });

// Writes exactly the requested number of bytes: as many whole lines as fit, then newlines as
// padding. A line is 49 bytes with its newline, so 100 bytes hold two lines and two padding
// newlines.
void Fill(const fs::path& file, size_t bytes) {
    std::string line = R"({"seq":0,"status":"start","progression01":"Old"})";
    line += '\n';
    std::string text;
    while (text.size() + line.size() <= bytes) text += line;
    text.append(bytes - text.size(), '\n');
    WriteFile(file, text);
}

TEST_F(Services, AFullLogMovesToOldDuringPlayAndWhenItCannotItStaysBoundedAndSaysSo) {
    const fs::path file = h.dataDir.path() / AnalyticsService::kFileName;
    const fs::path old = file.string() + ".old";
    const size_t full = 4 * 1024 * 1024;
    // Ten bytes short of 4 MiB, less than one event line, so the first event crosses the size.
    Fill(file, full - 10);
    AnalyticsService::Initialize();
    BrightkeepEvents::OnNextWave(1);  // passes the size
    BrightkeepEvents::OnNextWave(2);  // goes to a fresh log
    // The event that crossed the size is still in the old log: its starting size, plus the last
    // line, plus the newline that Lines strips.
    EXPECT_EQ(fs::file_size(old), full - 10 + Lines(ReadFile(old)).back().size() + 1);
    EXPECT_EQ(Lines(ReadFile(file)).size(), 1u);
    EXPECT_EQ(h.log.Errors(), 0);
    AnalyticsService::Shutdown();

    // The old log's place taken by a directory: the rotation fails, is said, and nothing more is appended.
    fs::remove(old);
    // A regular file cannot be renamed onto a directory, which makes the move fail.
    fs::create_directory(old);
    // Already at the full size, so the very first event calls for the move.
    Fill(file, full);
    AnalyticsService::Initialize();
    for (int wave = 3; wave < 100; ++wave) BrightkeepEvents::OnNextWave(wave);
    EXPECT_EQ(fs::file_size(file), full);
    // Waves 3 to 99 make 97 events, yet the failed move is reported a single time.
    EXPECT_EQ(h.log.Errors(), 1);
    EXPECT_TRUE(h.log.Contains("cannot be moved to")) << h.log.Lines().back().text;
    EXPECT_EQ(AnalyticsService::Events().size(), 97u) << "kept in memory";
}

// The disk fills during play (a file-size limit stands in for it) and frees:
// no torn line, and the events held meanwhile are written, in order, once.
TEST_F(Services, AFullDiskLeavesNoTornLineAndTheHeldEventsAreWrittenWhenSpaceReturns) {
    const fs::path file = h.dataDir.path() / AnalyticsService::kFileName;
    AnalyticsService::Initialize();
    for (int wave = 1; wave <= 3; ++wave) BrightkeepEvents::OnNextWave(wave);
    const auto before = fs::file_size(file);

    struct sigaction ignore {}, previous {};
    // Writing past the file-size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error the service can handle.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit full = saved;
    // Lowering just the soft limit allows it to be raised again afterwards.
    full.rlim_cur = before + 20;  // the next line lands in part
    ::setrlimit(RLIMIT_FSIZE, &full);
    BrightkeepEvents::OnUpgradeIdleCard(4);
    BrightkeepEvents::OnNextWave(4);
    // Read before the limit is lifted, to capture the file as it stands while writes fail. The
    // limit and the signal handler are process-wide, so both are restored before the checks.
    const std::string whileFull = ReadFile(file);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_EQ(whileFull.size(), before) << "a torn line was left:\n" << whileFull;
    EXPECT_EQ(h.log.Errors(), 1) << "reported once";
    BrightkeepEvents::OnNextWave(5);  // space is back
    const auto lines = Lines(ReadFile(file));
    // Three events from before, two held back and the one that found space again make six.
    ASSERT_EQ(lines.size(), 6u) << ReadFile(file);
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto json = nlohmann::json::parse(lines[i], nullptr, false);
        ASSERT_TRUE(json.is_object()) << lines[i];
        // Numbers running from 1 without a gap show that the held events were written in order and
        // not repeated.
        EXPECT_EQ(json["seq"], i + 1);
    }
    // Index 3 is the fourth line, the first event sent while the disk was full.
    EXPECT_EQ(nlohmann::json::parse(lines[3])["progression01"], "UpgradeIdleCard");
    EXPECT_EQ(h.log.Errors(), 1);
}

}  // namespace
