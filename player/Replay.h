// Replays: a run's seed, build, starting store and every input, by frame.
//
// --record FILE keeps every pointer event as it takes effect (the mouse, a
// touch, the autoplayer's presses alike) with its frame, written as the run
// goes after a header: the build that recorded it, the seed, the start scene,
// the screen size and the stored settings as the run began. About once a
// second a mark line closes what came before, so a run that crashes leaves a
// recording that plays to its last mark; the run's end writes the closing
// line. --replay FILE plays those events back in the same frames, from
// the same store, seed and screen, without the autoplayer, headless or in a
// window (one fixed step everywhere): the same match plays again, to the
// frame. A bug report attaches one.
//
// The file comes from outside (a bug report, a mail, a disk): it is read in
// full, every field is checked against its range, and anything that is not
// a recording of this build is refused with the file's name and the reason.
// A recording of another build (other code or content) would quietly play
// another game. A file cut after a mark (the recording run died) plays to
// that mark and says so; one cut before its first mark, or damaged anywhere
// a mark or the closing line covers, is refused.
//
// The file is text: a JSON header line, then one line an event,
// "FRAME KIND SOURCE MOUSE BUTTON X Y" (KIND one of d m u c h: down, move,
// up, cancel, hover; X and Y in pixels from the bottom left), with
// "mark FRAMES CHECK" lines among them and "end FRAMES CHECK" last, CHECK
// being 16 hex digits summing every byte before its line and FRAMES the
// frames played by then.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input/InputSystem.h"

namespace Player {

struct Recording {
    static constexpr int kFormat = 2;
    static constexpr int64_t kMostFrames = 60LL * 60 * 60 * 24;  // a day of play at 60 frames a second
    static constexpr uintmax_t kMostBytes = 256u << 20;          // far above a day of a busy player's input

    std::string build;  // BuildId() of the recording run
    uint32_t seed = 1;
    std::string scene;  // --scene, "" for the boot's own
    int screenWidth = 0, screenHeight = 0;                  // pixels, 64..16384 a side
    std::vector<std::pair<std::string, int32_t>> settings;  // the store as the run began
    std::vector<Engine::InputSystem::TimedEvent> events;    // in frame order
    int64_t frames = 0;                                     // frames the run played, 0..kMostFrames
    bool closed = true;  // false: the run died before its closing line; `frames` is its last mark's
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

// Writes a recording while its run goes on: Open writes the header, Mark the
// events not written yet and a mark line (flushed to the file), Close the
// rest and the closing line. Every call after a failed one does nothing.
class RecordingWriter {
public:
    RecordingWriter() = default;
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;
    ~RecordingWriter();

    // The header of `recording` (its events and frames are not read).
    bool Open(const Recording& recording, const std::string& file, std::string& error);
    bool Mark(const std::vector<Engine::InputSystem::TimedEvent>& events, int64_t frames, std::string& error);
    bool Close(const std::vector<Engine::InputSystem::TimedEvent>& events, int64_t frames, std::string& error);
    [[nodiscard]] bool opened() const noexcept { return _file != nullptr; }
    [[nodiscard]] int64_t markedFrames() const noexcept { return _marked; }

private:
    bool Put(const std::vector<Engine::InputSystem::TimedEvent>& events, const char* word, int64_t frames,
             std::string& error);

    std::FILE* _file = nullptr;
    std::string _name;
    uint64_t _check = 0;
    size_t _written = 0;  // events already in the file
    int64_t _marked = -1;
};

}  // namespace Player
