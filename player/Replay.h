// Replays: a run's seed, build, starting store and every input, by frame.
//
// --record FILE keeps every pointer event as it takes effect (the mouse, a
// touch, the autoplayer's presses alike) with its frame, and writes them at
// the run's end after a header: the build that recorded it, the seed, the
// start scene, the screen size, the stored settings as the run began and its
// frame count. --replay FILE plays those events back in the same frames, from
// the same store, seed and screen, without the autoplayer, headless or in a
// window (one fixed step everywhere): the same match plays again, to the
// frame. A bug report attaches one.
//
// The file comes from outside (a bug report, a mail, a disk): it is read in
// full, every field is checked against its range, and anything that is not
// a whole recording of this build is refused with the file's name and the
// reason, never played in part. A recording of another build (other code or
// content) would quietly play another game; a cut-short or damaged one a
// part of it.
//
// The file is text: a JSON header line, then one line an event,
// "FRAME KIND SOURCE MOUSE BUTTON X Y" (KIND one of d m u c h: down, move,
// up, cancel, hover; X and Y in pixels from the bottom left), then
// "end FRAMES CHECK", CHECK being 16 hex digits summing every byte before
// that line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input/InputSystem.h"

namespace Player {

struct Recording {
    static constexpr int kFormat = 1;
    static constexpr int64_t kMostFrames = 60LL * 60 * 60 * 24;  // a day of play at 60 frames a second
    static constexpr uintmax_t kMostBytes = 256u << 20;          // far above a day of a busy player's input

    std::string build;  // BuildId() of the recording run
    uint32_t seed = 1;
    std::string scene;  // --scene, "" for the boot's own
    int screenWidth = 0, screenHeight = 0;                  // pixels, 64..16384 a side
    std::vector<std::pair<std::string, int32_t>> settings;  // the store as the run began
    std::vector<Engine::InputSystem::TimedEvent> events;    // in frame order
    int64_t frames = 0;                                     // frames the run played, 0..kMostFrames
};

// One figure for this build: the executable, our own libraries it loaded and
// every content file under `contentDir` (paths and bytes), as 16 hex digits.
[[nodiscard]] std::string BuildId(const std::string& contentDir);

// The file's text, its closing line's check included.
[[nodiscard]] std::string RecordingText(const Recording& recording);
// False with `error` naming `name` (and the line) when `text` is not a
// replay, is cut short or damaged; `out` is then left as it was.
bool ParseRecording(std::string_view text, const std::string& name, Recording& out, std::string& error);

// False with `error` naming the file when it cannot be written.
bool WriteRecording(const Recording& recording, const std::string& file, std::string& error);
// ParseRecording of the file's bytes; false also when it cannot be read or
// is larger than any recording.
bool ReadRecording(const std::string& file, Recording& out, std::string& error);

}  // namespace Player
