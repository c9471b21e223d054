// Plays one run in-process through Player::Play and reads back its report,
// less what depends on the wall clock (for the player's tests).
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Harness.h"
#include "engine/core/Screen.h"
#include "player/Play.h"

namespace Testing {

inline nlohmann::json PlayedReport(Player::Options options, const Player::PlayHooks& hooks) {
    TempDir dir;
    options.dataDir = dir.str();
    options.reportFile = (dir.path() / "report.json").string();
    EXPECT_EQ(Player::Play(options, hooks), 0);
    std::ifstream in(options.reportFile);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json report = nlohmann::json::parse(text.str(), nullptr, false);
    if (report.is_object())
        for (const char* timing : {"wallSeconds", "simulatedSecondsPerWallSecond", "frameUpdateMs", "window", "peakResidentMiB"})
            report.erase(timing);
    Engine::Screen::Reset();
    return report;
}

}  // namespace Testing
