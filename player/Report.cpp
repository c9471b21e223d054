#include "player/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <utility>

#ifndef __EMSCRIPTEN__
#include <sys/resource.h>
#endif

#include "engine/core/World.h"
#include "engine/settings/StoredSettings.h"
#include "game/foundations/RunStats.h"

namespace Player {

namespace {
double Round3(double v) { return std::round(v * 1000.0) / 1000.0; }
}  // namespace

namespace {
size_t BucketOf(double ms) {
    // Written as a negation so that NaN lands in bucket 0 as well; it also keeps zero away from
    // the logarithm.
    if (!(ms > FrameTimes::kLowestMs)) return 0;
    // Buckets grow by a constant ratio: a time of kLowestMs * kBucketRatio^2.5 has index 2.
    const double i = std::floor(std::log(ms / FrameTimes::kLowestMs) / std::log(FrameTimes::kBucketRatio));
    return std::min(FrameTimes::kBuckets - 1, static_cast<size_t>(i));
}
}  // namespace

void FrameTimes::Add(double ms) noexcept {
    if (!std::isfinite(ms) || ms < 0) ms = 0;
    ++_buckets[BucketOf(ms)];
    ++_count;
    _sum += ms;
    if (ms > _max && Engine::World::HasCurrent()) {
        // The frame just stepped is the world's last: keep what it did.
        Engine::World& world = Engine::World::Current();
        _haveSlowest = true;
        _slowest = world.LastFrame();
        const Engine::Scene* scene = world.GetActiveScene();
        std::snprintf(_slowestScene.data(), _slowestScene.size(), "%s", scene ? scene->name().c_str() : "");
        _slowestPlaceables = Corvalis::Scripts::ApplicationCore::RunStats::Get().livePlaceables;
    }
    _max = std::max(_max, ms);
}

nlohmann::json FrameTimes::Slowest() const {
    if (!_haveSlowest) return nullptr;
    const Engine::FrameProfile& f = _slowest;
    // Longest first; what took under a hundredth of a millisecond says nothing.
    constexpr double kShownMs = 0.01;
    std::vector<std::pair<double, const char*>> steps;
    for (size_t i = 0; i < f.stepMs.size(); ++i)
        if (f.stepMs[i] >= kShownMs) steps.emplace_back(f.stepMs[i], Engine::StepName(static_cast<Engine::FrameStep>(i)));
    std::sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    nlohmann::json stepList = nlohmann::json::array();
    for (const auto& [ms, name] : steps) stepList.push_back({{"step", name}, {"ms", Round3(ms)}});
    std::vector<const Engine::FrameProfile::Work*> work;
    for (int i = 0; i < f.workCount; ++i) work.push_back(&f.work[static_cast<size_t>(i)]);
    std::sort(work.begin(), work.end(), [](const auto* a, const auto* b) { return a->ms > b->ms; });
    nlohmann::json workList = nlohmann::json::array();
    for (const auto* w : work)
        if (w->ms >= kShownMs) workList.push_back({{"work", w->name}, {"ms", Round3(w->ms)}, {"times", w->count}});
    // In one phrase: its longest step, and the named work that took most of it, if any did.
    const Engine::FrameStep slowestStep = f.SlowestStep();
    std::string cause = Engine::StepName(slowestStep);
    if (!work.empty() && work.front()->ms >= 0.5 * f.stepMs[static_cast<size_t>(slowestStep)])
        cause += std::string(": ") + work.front()->name;
    // A frame the thread mostly spent off the processor was slow because the machine was busy.
    if (f.cpuMs >= 0 && f.cpuMs < 0.5 * f.ms) cause += " (mostly waiting for the processor: the machine was busy)";
    return {{"ms", Round3(f.ms)},          {"cpuMs", f.cpuMs >= 0 ? nlohmann::json(Round3(f.cpuMs)) : nlohmann::json()},
            {"frame", f.frame},          {"gameSeconds", Round3(f.gameSeconds)},
            {"scene", _slowestScene.data()}, {"placeables", _slowestPlaceables}, {"cause", cause},
            {"steps", stepList},             {"work", workList}};
}

nlohmann::json FrameTimes::Summary() const {
    if (_count == 0) return {{"mean", 0.0}, {"p99", 0.0}, {"max", 0.0}};
    // The sample at rank ceil(0.99 n), as a sort would find it: the middle of its bucket, never above the maximum.
    const int64_t rank = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(0.99 * static_cast<double>(_count))));
    int64_t seen = 0;
    size_t bucket = 0;
    for (; bucket < kBuckets; ++bucket) {
        seen += _buckets[bucket];
        if (seen >= rank) break;
    }
    const double mid = kLowestMs * std::pow(kBucketRatio, static_cast<double>(bucket) + 0.5);
    // The first and last buckets are open-ended: below them is nothing, above the last only the maximum tells.
    double p99 = std::min(_max, mid);
    if (bucket == 0) p99 = std::min(_max, kLowestMs);
    else if (bucket >= kBuckets - 1) p99 = _max;
    nlohmann::json summary = {{"mean", Round3(_sum / static_cast<double>(_count))}, {"p99", Round3(p99)}, {"max", Round3(_max)}};
    if (_haveSlowest) summary["slowest"] = Slowest();
    return summary;
}

nlohmann::json BuildReport(const RunFacts& facts) {
    using Corvalis::Scripts::ApplicationCore::RunStats;
    const RunStats& s = RunStats::Get();
    nlohmann::json r;
    r["frames"] = facts.frames;
    r["gameSeconds"] = Round3(facts.gameSeconds);
    r["wallSeconds"] = Round3(facts.wallSeconds);
    r["simulatedSecondsPerWallSecond"] = facts.wallSeconds > 0 ? Round3(facts.gameSeconds / facts.wallSeconds) : 0.0;
    r["scenes"] = facts.scenes;
    r["matches"] = {{"won", s.matchesWon}, {"lost", s.matchesLost}};
    r["wavesWon"] = s.wavesWon;
    r["spawned"] = {{"player", {{"tap", s.spawnedPlayerTap}, {"idle", s.spawnedPlayerIdle}}}, {"opponent", s.spawnedOpponent}};
    r["taps"] = {{"accepted", s.tapsAccepted}, {"refused", s.tapsRefused}};
    r["mana"] = {{"spent", Round3(s.manaSpent)}};
    r["merges"] = {{"player", s.merges.player}, {"opponent", s.merges.opponent}};
    r["blowsDealt"] = {{"player", s.blowsDealt.player}, {"opponent", s.blowsDealt.opponent}};
    r["projectilesFired"] = {{"player", s.projectilesFired.player}, {"opponent", s.projectilesFired.opponent}};
    r["died"] = {{"player", s.died.player}, {"opponent", s.died.opponent}};
    r["gold"] = {{"earned", s.goldEarned}, {"spent", s.goldSpent}};
    r["gems"] = {{"earned", s.gemsEarned}, {"spent", s.gemsSpent}};
    r["upgrades"] = {{"unlocks", s.unlocksBought}, {"idleLevels", s.idleLevelsBought}};
    r["peakPlaceables"] = s.peakPlaceables;
    // Game seconds; a wave still being fought at exit counts as far as it got.
    const bool running = s.runningWave != 0;
    const double runningFor = running ? facts.gameSeconds - s.runningWaveSince : 0;
    const bool runningLongest = running && runningFor > s.longestWaveSeconds;
    r["waves"] = {{"longest", runningLongest ? s.runningWave : s.longestWave},
                  {"longestSeconds", Round3(runningLongest ? runningFor : s.longestWaveSeconds)},
                  {"runningAtExit", s.runningWave},
                  {"strandedRestarts", s.strandedFieldsRestarted},
                  {"strandedCalledOff", s.strandedUnitsCalledOff}};
#ifndef __EMSCRIPTEN__
    // The process's peak resident memory so far, in MiB (the kernel counts KiB).
    if (rusage usage{}; getrusage(RUSAGE_SELF, &usage) == 0)
        r["peakResidentMiB"] = Round3(static_cast<double>(usage.ru_maxrss) / 1024.0);
#endif
    r["frameUpdateMs"] = facts.frameTimes ? facts.frameTimes->Summary() : FrameTimes().Summary();
    r["errorsLogged"] = facts.errorsLogged;
    r["contentRoot"] = facts.contentRoot;
    if (!facts.window.is_null()) r["window"] = facts.window;
    nlohmann::json stored = nlohmann::json::object();
    // What the files hold, not what is in memory: when saving fails the two part.
    for (const auto& [key, value] : Engine::StoredSettings::SavedEntries()) stored[key] = value;
    r["storedSettings"] = stored;
    const std::string saveProblem = Engine::StoredSettings::SaveProblem();
    r["storedSettingsSaved"] = saveProblem.empty();
    if (!saveProblem.empty()) r["storedSettingsProblem"] = saveProblem;
    return r;
}

bool WriteReport(const nlohmann::json& report, const std::string& file) {
    const std::string text = report.dump(2) + "\n";
    if (file == "-") {
        std::cout << text << std::flush;
        return true;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // Flushing inside the condition brings out errors on buffered data, which the stream's
    // destructor would swallow.
    if (!out || !(out << text) || !out.flush()) {
        std::fprintf(stderr, "brightkeep: could not write the report to %s\n", file.c_str());
        return false;
    }
    return true;
}

}  // namespace Player
