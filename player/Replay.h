// Replays: a run's seed, build, starting store and every input, by frame.
//
// --record FILE keeps every pointer event as it takes effect (the mouse, a
// touch, the autoplayer's presses alike) with its frame, and writes them at
// exit after a header: the build that recorded it, the seed, the start scene,
// the screen size, the stored settings as the run began and its frame count.
// --replay FILE plays those events back in the same frames, from the same
// store, seed and screen, without the autoplayer, headless or in a window
// (one fixed step everywhere): the same match plays again, to the frame. A
// replay of another build (other code or content) is refused: it would
// quietly play another game. A bug report attaches one.
//
// The file is text: a JSON header line, then one line an event,
// "FRAME KIND SOURCE MOUSE BUTTON X Y" (KIND one of d m u c h: down, move,
// up, cancel, hover; X and Y in pixels from the bottom left), then "end FRAMES".
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/InputSystem.h"

namespace Player {

struct Recording {
    static constexpr int kFormat = 1;

    std::string build;  // BuildId() of the recording run
    uint32_t seed = 1;
    std::string scene;  // --scene, "" for the boot's own
    int screenWidth = 0, screenHeight = 0;
    std::vector<std::pair<std::string, int32_t>> settings;  // the store as the run began
    std::vector<Engine::InputSystem::TimedEvent> events;
    int64_t frames = 0;  // frames the run played
};

// One figure for this build: the executable, the libraries it loaded from
// beside it and every content file (paths and bytes), as 16 hex digits.
[[nodiscard]] std::string BuildId(const std::string& contentDir);

// False with `error` set when the file cannot be written.
bool WriteRecording(const Recording& recording, const std::string& file, std::string& error);
// False with `error` naming the file and the line when it cannot be read or is not a replay.
bool ReadRecording(const std::string& file, Recording& out, std::string& error);

}  // namespace Player
