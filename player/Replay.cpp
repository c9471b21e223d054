/*
 * Turns a play session's pointer events into a text recording and back, and computes a figure
 * naming the running build. A recording is one JSON header line, then event lines in frame order,
 * broken up by mark lines and finished by an end line, each carrying a running check.
 * RecordingWriter puts the text out piece by piece while the run goes on; RecordingText builds it
 * in one go. ReadRecording loads a file and hands it to ParseRecording, which repeats the check
 * over the same pieces and falls back to the last good mark when the file was cut.
 */
#include "player/Replay.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>

namespace Player {

namespace {

namespace fs = std::filesystem;
using Engine::PointerEventKind;

// ReadHeader's refusal for "screen" spells both limits out in words, so change the text together
// with these numbers.
constexpr int kMinScreenSide = 64;
constexpr int kMaxScreenSide = 16384;
constexpr int kButtons = 3;              // left, right, middle: what the input system tells apart
constexpr double kMostCoordinate = 1e6;  // pixels; a pointer far off any screen is damage

// FNV-1a, a word at a time where it can: the figure names a build, it guards against no one.
constexpr uint64_t kFnvOffset = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// The result depends on how the bytes are split between calls. Ten bytes in one call make one word
// step and two byte steps; the same ten as two calls of five make ten byte steps and another
// figure. So the recording's writer and reader must cut their pieces at the same places.
void Mix(uint64_t& h, const char* data, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        // memcpy because data + i need not be aligned for a 64-bit load; the word takes the
        // machine's own byte order.
        std::memcpy(&word, data + i, 8);
        h = (h ^ word) * kFnvPrime;
        // Multiplying carries a difference only towards the higher bits; this brings the high bits
        // back down so that they affect the low ones too.
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ static_cast<unsigned char>(data[i])) * kFnvPrime;
}

// A file that cannot be opened adds nothing to h. The buffer's size is a multiple of eight, so
// reading in chunks gives the same figure as one Mix over the whole file.
void MixFile(uint64_t& h, const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> buf(1 << 16);
    // The last, short read sets the stream's fail state but still delivers bytes, hence the gcount
    // test. A 70000-byte file gives 65536, then 4464, then 0, which ends the loop.
    while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
        Mix(h, buf.data(), static_cast<size_t>(in.gcount()));
}

std::string Hex(uint64_t h) {
    // Sixteen digits and the terminating zero. The zero padding keeps the width fixed, and
    // ReadHeader relies on a build of exactly 16 characters.
    char out[17];
    std::snprintf(out, sizeof out, "%016" PRIx64, h);
    return out;
}

// KindOf is the inverse: a new kind needs its letter in both, or recordings holding it will not
// read back.
char KindLetter(PointerEventKind k) {
    switch (k) {
        case PointerEventKind::Down: return 'd';
        case PointerEventKind::Move: return 'm';
        case PointerEventKind::Up: return 'u';
        case PointerEventKind::Cancel: return 'c';
        case PointerEventKind::Hover: return 'h';
    }
    return 'm';
}

bool KindOf(std::string_view s, PointerEventKind& k) {
    if (s.size() != 1) return false;
    switch (s[0]) {
        case 'd': k = PointerEventKind::Down; return true;
        case 'm': k = PointerEventKind::Move; return true;
        case 'u': k = PointerEventKind::Up; return true;
        case 'c': k = PointerEventKind::Cancel; return true;
        case 'h': k = PointerEventKind::Hover; return true;
        default: return false;
    }
}

// Names as the store and the scene loader take them: letters, digits and _ . -
bool PlainName(const std::string& s, size_t most) {
    // An empty string passes, so a caller that needs a name must test for that itself, as
    // ReadHeader does for setting keys but not for the scene.
    if (s.size() > most) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == '-';
    });
}

// The fields of one line, split at single spaces.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t start = 0;
    // The test is <= so that a trailing space still yields a last, empty field: "a " gives "a" and
    // "". Two spaces in a row likewise give an empty field between them, which changes the count
    // the callers check.
    while (start <= line.size()) {
        const size_t space = line.find(' ', start);
        const size_t end = space == std::string_view::npos ? line.size() : space;
        out.push_back(line.substr(start, end - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    return out;
}

template <class Number>
bool Read(std::string_view s, Number& out) {
    if (s.empty()) return false;
    // from_chars ignores the locale and skips no leading blanks. It stops at the first character
    // it cannot use, so the end pointer is compared too: "12x" is refused rather than read as 12.
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// The header's fields, each checked; false with `why`.
bool ReadHeader(const nlohmann::json& header, Recording& r, std::string& why) {
    // Text that did not parse arrives here as a discarded value, which is not an object, so broken
    // JSON is refused on this line. The contains test must come before the lookup below, since
    // operator[] on a const object requires the key to exist.
    if (!header.is_object() || !header.contains("brightkeepReplay")) {
        why = "not a replay of this game";
        return false;
    }
    const nlohmann::json& format = header["brightkeepReplay"];
    if (!format.is_number_integer() || format.get<int64_t>() != Recording::kFormat) {
        why = "a replay of another format (" + format.dump() + "; this build reads " +
              std::to_string(Recording::kFormat) + ")";
        return false;
    }
    auto field = [&](const char* name) -> const nlohmann::json* {
        const auto it = header.find(name);
        if (it == header.end()) {
            why = std::string("its header has no \"") + name + "\"";
            return nullptr;
        }
        return &*it;
    };
    // Returns false each time so that a check can set `why` and leave in one statement.
    auto bad = [&](const char* name, const char* expected) {
        why = std::string("its header's \"") + name + "\" is not " + expected;
        return false;
    };
    const nlohmann::json* build = field("build");
    if (!build) return false;
    if (!build->is_string() || build->get_ref<const std::string&>().size() != 16) return bad("build", "16 hex digits");
    r.build = build->get<std::string>();

    const nlohmann::json* seed = field("seed");
    if (!seed) return false;
    // The parser stores a whole number without a minus sign as unsigned, so this one test refuses
    // negatives, fractions and strings before the range is looked at.
    if (!seed->is_number_unsigned() || seed->get<uint64_t>() > std::numeric_limits<uint32_t>::max())
        return bad("seed", "a whole number from 0 to 4294967295");
    r.seed = seed->get<uint32_t>();

    const nlohmann::json* scene = field("scene");
    if (!scene) return false;
    if (!scene->is_string() || !PlainName(scene->get<std::string>(), 128)) return bad("scene", "a scene name");
    r.scene = scene->get<std::string>();

    const nlohmann::json* screen = field("screen");
    if (!screen) return false;
    auto side = [](const nlohmann::json& v) {
        return v.is_number_integer() && v.get<int64_t>() >= kMinScreenSide && v.get<int64_t>() <= kMaxScreenSide;
    };
    if (!screen->is_array() || screen->size() != 2 || !side((*screen)[0]) || !side((*screen)[1]))
        return bad("screen", "[width, height], 64 to 16384 pixels a side");
    r.screenWidth = (*screen)[0].get<int>();
    r.screenHeight = (*screen)[1].get<int>();

    const nlohmann::json* settings = field("settings");
    if (!settings) return false;
    if (!settings->is_object()) return bad("settings", "an object of stored numbers");
    for (const auto& [key, value] : settings->items()) {
        if (key.empty() || !PlainName(key, 128) || !value.is_number_integer() ||
            value.get<int64_t>() < std::numeric_limits<int32_t>::min() ||
            value.get<int64_t>() > std::numeric_limits<int32_t>::max()) {
            why = "its header's setting \"" + key.substr(0, 40) + "\" is not a stored name with a 32-bit number";
            return false;
        }
        // Appends, so r has to come in with no settings; ParseRecording passes a fresh Recording.
        r.settings.emplace_back(key, value.get<int32_t>());
    }
    return true;
}

// One event line; false when any field is out of its range.
bool ReadEvent(std::string_view line, int64_t after, int64_t most, Engine::InputSystem::TimedEvent& t) {
    const std::vector<std::string_view> f = Fields(line);
    if (f.size() != 7) return false;
    int mouse = 0;
    double x = 0, y = 0;
    // `after` is the previous event's frame. Equal frames are allowed, since several events may
    // fall in one frame, but going back is not. Any false return may leave t half filled, so the
    // caller must drop it.
    if (!Read(f[0], t.frame) || t.frame < after || t.frame > most) return false;
    if (!KindOf(f[1], t.event.kind)) return false;
    if (!Read(f[2], t.event.source)) return false;
    if (!Read(f[3], mouse) || (mouse != 0 && mouse != 1)) return false;
    if (!Read(f[4], t.event.button) || t.event.button < 0 || t.event.button >= kButtons) return false;
    // from_chars accepts "inf" and "nan" for a double, hence the isfinite tests. The range is
    // checked before the values are narrowed to float.
    if (!Read(f[5], x) || !Read(f[6], y) || !std::isfinite(x) || !std::isfinite(y) || std::abs(x) > kMostCoordinate ||
        std::abs(y) > kMostCoordinate)
        return false;
    t.event.mouse = mouse == 1;
    t.event.position = {static_cast<float>(x), static_cast<float>(y)};
    return true;
}

}  // namespace

// Mixes names and bytes of the code files, then of the content files. If the executable's path
// cannot be read, the figure covers the content alone; if the content folder cannot be opened, the
// code alone.
std::string BuildId(const std::string& contentDir) {
    uint64_t h = kFnvOffset;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // The code: the executable, the libraries mapped from its folder and our
    // own wherever they are installed (the engine's areas and the game).
    std::vector<fs::path> code;
    if (!ec) {
        code.push_back(exe);
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);) {
            // A mapped file's path runs from the first slash to the end of the line; anonymous
            // maps and entries like [heap] have none and are skipped.
            const size_t slash = line.find('/');
            if (slash == std::string::npos) continue;
            const fs::path lib = line.substr(slash);
            const std::string name = lib.filename().string();
            if (lib.parent_path() == exe.parent_path() || name.rfind("libgame", 0) == 0 ||
                name.rfind("libengine_", 0) == 0)
                code.push_back(lib);
        }
    }
    // A library shows up once per mapped segment, and the order follows the addresses it was
    // loaded at. Sorting and dropping repeats makes each file count once, in an order that does
    // not vary with loading.
    std::sort(code.begin(), code.end());
    code.erase(std::unique(code.begin(), code.end()), code.end());
    for (const fs::path& p : code) {
        const std::string name = p.filename().string();
        Mix(h, name.data(), name.size());
        MixFile(h, p);
    }
    // The content, in a fixed order.
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(contentDir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        // The path relative to contentDir goes in, so renaming a content file changes the figure
        // while the folder's own location does not enter it.
        const std::string rel = fs::relative(f, contentDir).generic_string();
        Mix(h, rel.data(), rel.size());
        MixFile(h, f);
    }
    return Hex(h);
}

namespace {

std::string HeaderLine(const Recording& r) {
    // Started as an object so that a recording without settings writes {} and not null, which
    // ReadHeader would refuse.
    nlohmann::json settings = nlohmann::json::object();
    for (const auto& [key, value] : r.settings) settings[key] = value;
    const nlohmann::json header = {{"brightkeepReplay", Recording::kFormat},
                                   {"build", r.build},
                                   {"seed", r.seed},
                                   {"scene", r.scene},
                                   {"screen", {r.screenWidth, r.screenHeight}},
                                   {"settings", settings}};
    // dump without an indent stays on one line and escapes line breaks inside strings, so the
    // first '\n' in the file is the header's end, which ParseRecording relies on.
    return header.dump() + '\n';
}

void AppendEventLine(std::string& text, const Engine::InputSystem::TimedEvent& t) {
    char line[160];
    // Nine significant digits give every float back exactly.
    std::snprintf(line, sizeof line, "%" PRId64 " %c %" PRId64 " %d %d %.9g %.9g\n", t.frame, KindLetter(t.event.kind),
                  t.event.source, t.event.mouse ? 1 : 0, t.event.button, static_cast<double>(t.event.position.x),
                  static_cast<double>(t.event.position.y));
    text += line;
}

// "WORD FRAMES CHECK", CHECK summing `check` (the bytes before the line).
std::string CheckLine(const char* word, int64_t frames, uint64_t check) {
    return std::string(word) + ' ' + std::to_string(frames) + ' ' + Hex(check) + '\n';
}

}  // namespace

// The check runs over the file in pieces, the same pieces for the writer and
// the reader: the header line, then for each mark (and the end) the events
// before it and then its own line.
std::string RecordingText(const Recording& r) {
    // Writes no marks, only the end line. Events must be in frame order and r.frames no lower than
    // the last event's frame, or ParseRecording refuses the text.
    std::string text = HeaderLine(r);
    uint64_t check = kFnvOffset;
    Mix(check, text.data(), text.size());
    std::string events;
    for (const auto& t : r.events) AppendEventLine(events, t);
    Mix(check, events.data(), events.size());
    return text + events + CheckLine("end", r.frames, check);
}

// Closes the file without an end line. What was marked so far still reads back, as a recording
// that is not closed.
RecordingWriter::~RecordingWriter() {
    if (_file) std::fclose(_file);
}

bool RecordingWriter::Open(const Recording& r, const std::string& file, std::string& error) {
    _name = file;
    _file = std::fopen(file.c_str(), "wb");
    if (!_file) {
        error = file + ": the replay cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    const std::string header = HeaderLine(r);
    _check = kFnvOffset;
    Mix(_check, header.data(), header.size());
    if (std::fwrite(header.data(), 1, header.size(), _file) != header.size() || std::fflush(_file) != 0) {
        error = file + ": the replay cannot be written";
        std::fclose(_file);
        _file = nullptr;
        return false;
    }
    return true;
}

// Writes the events not yet written up to `frames`, then the check line. With events at frames 3,
// 10 and 25, Mark at 20 writes the first two and "mark 20"; Close at 30 then writes the third and
// "end 30". _written is an index into `events`, so each call must get the same list, only grown at
// its end. With no open file it returns false and leaves `error` untouched.
bool RecordingWriter::Put(const std::vector<Engine::InputSystem::TimedEvent>& events, const char* word, int64_t frames,
                          std::string& error) {
    if (!_file) return false;
    std::string text;
    for (; _written < events.size() && events[_written].frame <= frames; ++_written) AppendEventLine(text, events[_written]);
    Mix(_check, text.data(), text.size());
    const std::string check = CheckLine(word, frames, _check);
    Mix(_check, check.data(), check.size());  // the next mark covers this one too
    text += check;
    // Flushed at every mark so that the piece has left the process's buffer if the run dies later.
    // After a failure _file is null, and further calls return false at once.
    if (std::fwrite(text.data(), 1, text.size(), _file) != text.size() || std::fflush(_file) != 0) {
        error = _name + ": the replay cannot be written";
        std::fclose(_file);
        _file = nullptr;
        return false;
    }
    _marked = frames;
    return true;
}

bool RecordingWriter::Mark(const std::vector<Engine::InputSystem::TimedEvent>& events, int64_t frames,
                           std::string& error) {
    return Put(events, "mark", frames, error);
}

bool RecordingWriter::Close(const std::vector<Engine::InputSystem::TimedEvent>& events, int64_t frames,
                            std::string& error) {
    if (!Put(events, "end", frames, error)) return false;
    // fclose frees the stream even when it fails, so _file is cleared either way and the
    // destructor does not close it again.
    const bool closed = std::fclose(_file) == 0;
    _file = nullptr;
    if (!closed) error = _name + ": the replay cannot be written";
    return closed;
}

bool WriteRecording(const Recording& r, const std::string& file, std::string& error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << RecordingText(r);
    // Closed before the test because buffered bytes may reach the disk only now, and a failure
    // there shows in the stream's state.
    out.close();
    if (!out) {
        error = file + ": the replay cannot be written";
        return false;
    }
    return true;
}

bool ReadRecording(const std::string& file, Recording& out, std::string& error) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    if (ec || !fs::is_regular_file(file, ec)) {
        error = file + ": cannot be read" + (ec ? " (" + ec.message() + ")" : "");
        return false;
    }
    // Checked before the text is allocated, so an oversized file costs no memory.
    if (size > Recording::kMostBytes) {
        error = file + ": " + std::to_string(size >> 20) + " MiB is far more than any recording holds";
        return false;
    }
    std::string text(size, '\0');
    std::ifstream in(file, std::ios::binary);
    if (!in.read(text.data(), static_cast<std::streamsize>(size))) {
        error = file + ": cannot be read";
        return false;
    }
    return ParseRecording(text, file, out, error);
}

bool ParseRecording(std::string_view text, const std::string& name, Recording& out, std::string& error) {
    auto refuse = [&](int line, const std::string& why) {
        error = name + (line > 0 ? ": line " + std::to_string(line) : std::string()) + ": " + why;
        return false;
    };
    const size_t headerEnd = text.find('\n');
    if (headerEnd == std::string::npos) return refuse(1, "not a replay of this game");
    Recording r;
    std::string why;
    if (!ReadHeader(nlohmann::json::parse(text.substr(0, headerEnd), nullptr, false), r, why)) return refuse(1, why);

    size_t at = headerEnd + 1;
    uint64_t check = kFnvOffset;
    Mix(check, text.data(), at);
    size_t piece = at;  // where the events since the last mark begin
    int number = 1;
    int64_t last = 0;
    // What the last mark closed: a recording cut after it plays to there.
    size_t markedEvents = 0;
    int64_t markedFrames = -1;
    while (at < text.size()) {
        const size_t next = text.find('\n', at);
        if (next == std::string::npos) break;  // a last line with no end of line: the file was cut
        const std::string_view line(text.data() + at, next - at);
        ++number;
        // Event lines begin with a frame number, so these two words cannot be mistaken for one.
        const bool closing = line.rfind("end ", 0) == 0;
        if (closing || line.rfind("mark ", 0) == 0) {
            const std::vector<std::string_view> f = Fields(line);
            int64_t frames = -1;
            // Takes the events since the last mark as one piece, as Put does, and must run before
            // Hex(check) is compared below. The line's own bytes are mixed only after it has
            // matched, because its check does not cover itself.
            Mix(check, text.data() + piece, at - piece);
            if (f.size() != 3 || !Read(f[1], frames) || frames < std::max<int64_t>(last, markedFrames) ||
                frames > Recording::kMostFrames || f[2] != Hex(check))
                return refuse(number, "the recording is damaged (its " + std::string(closing ? "closing" : "mark") +
                                          " line does not match what comes before)");
            Mix(check, text.data() + at, next + 1 - at);  // the next mark covers this one too
            piece = next + 1;
            markedEvents = r.events.size();
            markedFrames = frames;
            if (closing) {
                // Only blank lines may follow the end line.
                if (text.find_first_not_of('\n', next + 1) != std::string::npos)
                    return refuse(number + 1, "more follows the recording's closing line");
                r.frames = frames;
                out = std::move(r);
                return true;
            }
            at = next + 1;
            continue;
        }
        Engine::InputSystem::TimedEvent t;
        if (!ReadEvent(line, last, Recording::kMostFrames, t))
            return refuse(number, "not an event of this recording (\"" + std::string(line.substr(0, 80)) + "\")");
        last = t.frame;
        r.events.push_back(t);
        at = next + 1;
    }
    // Still -1 means no check line was reached, so nothing read so far has been verified.
    if (markedFrames < 0) return refuse(0, "it ends before its first mark: the recording is cut short");
    // The recording run died: what its last mark closed is whole.
    r.events.resize(markedEvents);
    // If a mark at frame 600 closed 40 events and five more lines followed before the cut, the
    // result is 40 events and 600 frames. The five are dropped because no check covers them.
    r.frames = markedFrames;
    r.closed = false;
    out = std::move(r);
    return true;
}

}  // namespace Player
