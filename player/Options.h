// The player's command line. The game's own components never read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "player/AutoplayStyle.h"

namespace Player {

struct Options {
    bool headless = false;
    bool autoplay = false;
    AutoplayStyle autoplayStyle = AutoplayStyle::Upgrade;  // --autoplay=STYLE; plain --autoplay plays it all
    bool dev = false;
    std::optional<double> seconds;   // stop after N game seconds
    std::optional<int64_t> frames;   // stop after N frames
    std::string reportFile;          // "-" = stdout; empty = no report
    std::string dataDir;             // empty = the user's data directory
    std::string scene;               // start scene after the global managers
    std::string screenshotFile;
    std::optional<double> screenshotAt;
    std::optional<uint32_t> seed;    // the generators are 32-bit: a larger seed is refused, not cut
    std::string contentDir;          // empty = the built-in content directory
    std::string recordFile;          // --record: the run's replay is written here at its end
    std::string replayFile;          // --replay: this recording is played back
    int windowWidth = 720;           // --window WIDTHxHEIGHT: the screen's size in pixels (64..16384 a side);
    int windowHeight = 1280;         //   a window that does not fit the display opens shrunk to its shape
    bool help = false;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line was good
};

ParseResult ParseOptions(const std::vector<std::string>& args);
const char* Usage();

}  // namespace Player
