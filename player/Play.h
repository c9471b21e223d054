// One run of the game as the command line asks: boot, play headless or in a
// window, write the report. main() parses the flags and calls Play; tests
// call it in-process to drive the windowed loop with made-up frame times.
#pragma once

#include <functional>

#include "player/Options.h"

namespace Engine {
class World;
}

namespace Player {

struct PlayHooks {
    // Wall seconds of each drawn frame in a window; empty = the steady clock.
    std::function<double()> frameSeconds;
    // Called once the world's systems are installed, before the boot scene loads.
    std::function<void(Engine::World&)> beforeBoot;
    // Called once the boot (and --scene) scenes are loaded, before the frame after.
    std::function<void(Engine::World&)> afterBoot;
};

// Plays the run; returns the process's exit status (0 good, 1 the run failed).
[[nodiscard]] int Play(const Options& options, const PlayHooks& hooks = {});

}  // namespace Player
