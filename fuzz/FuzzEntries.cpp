/*
 * Feeds raw bytes to the game's loaders and checks what must hold afterwards. FindEntry maps a
 * corpus name to an entry function; each entry hands the bytes to its parser, through files on
 * disk for content and journals and from memory for the rest. Rejected input ends the attempt
 * quietly, while settings, journals and recordings that are accepted must survive a write and a
 * second read, or the process aborts. Temporary folders and the silent log sink are function
 * statics, made on first use and shared by later inputs in the same process.
 */
#include "fuzz/FuzzEntries.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/assets/Catalogue.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Systems.h"
#include "engine/settings/SettingsFileOps.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/Font.h"
#include "engine/ui/FontFile.h"
#include "player/Replay.h"

namespace Fuzzing {

namespace fs = std::filesystem;

namespace {

// Silent: a fuzzer runs millions of bad inputs, each reported by the loader.
class DropLines final : public Engine::LogSink {
public:
    void Write(Engine::LogLevel, std::string_view) override {}
};

void Quiet() {
    // Static because the log keeps using the sink's address after this function returns.
    static DropLines sink;
    // The initialiser of a function static runs once, so later calls cost next to nothing. The
    // fixed step is pinned to 1/60 s along with it.
    static const bool once = [] {
        Engine::Log::SetSink(&sink);
        Engine::Time::fixedStep = 1.0f / 60.0f;
        return true;
    }();
    (void)once;
}

// A copy of the game's content in a private temporary folder, made once per
// process and removed when it ends; the input is written into it.
struct ContentCopy {
    fs::path folder;
    fs::path root;
    ContentCopy() {
        std::string pattern = (fs::temp_directory_path() / "brightkeep-fuzz-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer; `pattern`
        // then holds the real folder name.
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        root = folder / "content";
        fs::copy(Engine::ContentDatabase::DefaultRoot(), root, fs::copy_options::recursive | fs::copy_options::skip_symlinks);
    }
    ~ContentCopy() {
        // The error_code overload reports failure without throwing, which matters in a destructor.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

const fs::path& ContentRoot() {
    static const ContentCopy copy;
    return copy.root;
}

void WriteFile(const fs::path& file, const uint8_t* data, size_t size) {
    // Truncation keeps the tail of a longer earlier input out of this one.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // A failed write is a problem of the machine, not of the input, so it stops the run; going on
    // would test the wrong bytes.
    if (!out) std::abort();
}

std::string_view Text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

}  // namespace

// Overwrites the same three files for each input, then loads each through its own database, so
// nothing cached by one load can reach the next.
void ContentFile(const uint8_t* data, size_t size) {
    Quiet();
    const fs::path& root = ContentRoot();
    WriteFile(root / "scenes/Fuzz.json", data, size);
    WriteFile(root / "templates/fuzz.json", data, size);
    WriteFile(root / "data/fuzz.json", data, size);
    Engine::World world;  // components made by the loader may look for the current world
    {
        Engine::ContentDatabase db(root);
        // Declared after `db`, so the scene and its objects are destroyed while the database still
        // exists.
        Engine::Scene scene("Fuzz");
        std::string error;
        (void)db.BuildScene("Fuzz", scene, error);
    }
    {
        Engine::ContentDatabase db(root);
        (void)db.LoadTemplate("templates/fuzz.json");
    }
    {
        Engine::ContentDatabase db(root);
        (void)db.LoadAsset("data/fuzz.json");
    }
}

namespace {
void ParseSettingsRoundTrip(std::string_view text) {
    Engine::SettingsStore::Entries entries;
    // Parse returns a problem text, empty on success; rejected input is a normal result and ends
    // the check here.
    if (!Engine::SettingsStore::Parse(text, entries).empty()) return;
    Engine::SettingsStore::Entries again;
    const std::string problem = Engine::SettingsStore::Parse(Engine::SettingsStore::Serialize(entries), again);
    // Both conditions are needed: the written text must be accepted, and it must give equal
    // entries.
    if (!problem.empty() || again != entries) {
        std::fprintf(stderr, "stored settings: a parsed store does not read back as itself (%s)\n", problem.c_str());
        std::abort();
    }
}
}  // namespace

// Runs the round trip twice: on the input as it stands, then on its complete lines with a fresh
// end line.
void SettingsFile(const uint8_t* data, size_t size) {
    const std::string_view text = Text(data, size);
    ParseSettingsRoundTrip(text);
    // The input's lines sealed with a correct end line, so the fuzzer reaches
    // the key and value parsing that a checksum would otherwise guard.
    const size_t lastLine = text.rfind('\n');
    // Without a newline there is no complete line to seal. Past this point `sealed` holds at least
    // one, so `lines - 1` below cannot wrap.
    if (lastLine == std::string_view::npos) return;
    std::string sealed(text.substr(0, lastLine + 1));
    const size_t lines = static_cast<size_t>(std::count(sealed.begin(), sealed.end(), '\n'));
    char end[64];
    // The count leaves out the first line: "h\na\nb\n" has three newlines and gets "end 2" plus
    // the checksum. The checksum covers everything before the end line, so it must be computed
    // before that line is appended.
    std::snprintf(end, sizeof end, "end %zu %08x\n", lines - 1, static_cast<unsigned>(Engine::SettingsStore::Checksum(sealed)));
    ParseSettingsRoundTrip(sealed + end);
}

namespace {

[[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "stored settings journal: %s\n", what.c_str());
    std::abort();
}

// A decoded line encodes to a line that decodes to the same changes.
void JournalLineRoundTrip(std::string_view line) {
    Engine::SettingsStore::Changes changes, again;
    // A line that does not decode is expected input, so there is nothing to compare.
    if (!Engine::SettingsStore::DecodeJournalLine(line, changes)) return;
    std::string encoded;
    Engine::SettingsStore::EncodeJournalLine(changes, encoded);
    if (encoded.empty() || encoded.back() != '\n') Broken("an encoded line does not end its line");
    // The encoder ends its line with '\n' but the decoder is given lines without it, as Split
    // delivers them, so it is cut off. The check above makes size() - 1 valid.
    if (!Engine::SettingsStore::DecodeJournalLine(std::string_view(encoded).substr(0, encoded.size() - 1), again))
        Broken("a re-encoded line does not decode: " + encoded);
    if (again != changes) Broken("a re-encoded line decodes to other changes: " + encoded);
}

// `text` with a correct checksum in front, so the fuzzer reaches the key and
// value parsing that the checksum would otherwise guard.
std::string Sealed(std::string_view text) {
    // The separating space is part of the checksummed body: for "ab" the sum is taken over " ab"
    // and the result is eight hex digits followed by " ab".
    const std::string body = " " + std::string(text);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(Engine::SettingsStore::Checksum(body)));
    return crc + body;
}

// The real calls without the fsyncs, which only cost time here.
class NoSyncOps final : public Engine::SettingsFileOps {
public:
    // Reports success, so the store carries on as if the data had been synced.
    bool Sync(int, const fs::path&) override { return true; }
};

const fs::path& StoreFolder() {
    struct Folder {
        fs::path path;
        Folder() {
            // In memory where the machine has a tmpfs: each input makes and reads a folder.
            const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
            std::string pattern = (base / "brightkeep-fuzz-store-XXXXXX").string();
            if (!::mkdtemp(pattern.data())) std::abort();
            path = pattern;
        }
        ~Folder() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    };
    // One folder serves the whole process; SettingsJournal empties a subfolder of it for each
    // input.
    static const Folder folder;
    return folder.path;
}

// Returns at least one part, even for empty text, and keeps empty parts: "a\n\nb" split by "\n"
// gives "a", "" and "b". The marker must not be empty, or `pos` would not advance and the loop
// would not end. The parts are views into `text`, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, std::string_view marker) {
    std::vector<std::string_view> parts;
    for (size_t pos = 0;;) {
        const size_t at = text.find(marker, pos);
        parts.push_back(text.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos));
        if (at == std::string_view::npos) return parts;
        pos = at + marker.size();
    }
}

// Writes the input's folder: parts split by "\n@@\n", the first the snapshot,
// the others journal segments (numbered from 1, or by a first line "#<N>").
// A part that starts "seal\n" has its lines sealed (the snapshot with its end
// line, a journal's lines each with its checksum).
void WriteFolder(const fs::path& dir, std::string_view input) {
    const std::vector<std::string_view> parts = Split(input, "\n@@\n");
    auto write = [](const fs::path& file, const std::string& text) {
        WriteFile(file, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    };
    std::string_view snapshot = parts[0];
    // An empty first part writes no snapshot, so an input can describe a folder with journal
    // segments alone.
    if (!snapshot.empty()) {
        std::string text(snapshot);
        if (snapshot.rfind("seal\n", 0) == 0) {
            text = std::string(snapshot.substr(5));
            const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
            char end[64];
            // The text after "seal\n" may hold no newline at all, so zero is handled apart to keep
            // the unsigned subtraction from wrapping.
            std::snprintf(end, sizeof end, "end %zu %08x\n", lines > 0 ? lines - 1 : 0,
                          static_cast<unsigned>(Engine::SettingsStore::Checksum(text)));
            text += end;
        }
        write(dir / Engine::SettingsStore::kFileName, text);
    }
    // Takes at most 15 segments, which bounds the files made for one input.
    for (size_t i = 1; i < parts.size() && i < 16; ++i) {
        std::string_view part = parts[i];
        std::string number = std::to_string(i);
        if (part.rfind("#", 0) == 0) {
            const size_t nl = part.find('\n');
            // "#7\nabc" gives number "7" and part "abc"; "#7" with no newline gives number "7" and
            // an empty part. The text need not be digits, so odd file names reach the store too.
            number = std::string(part.substr(1, nl == std::string_view::npos ? std::string_view::npos : nl - 1));
            part = nl == std::string_view::npos ? std::string_view() : part.substr(nl + 1);
            // A '/' would point outside the folder or into a missing one, and a very long name
            // could be refused by the file system; WriteFile would abort on that, so such parts
            // are skipped.
            if (number.empty() || number.find('/') != std::string::npos || number.size() > 40) continue;
        }
        std::string text;
        if (part.rfind("seal\n", 0) == 0) {
            text = "brightkeep-journal 2\n";
            // A trailing newline yields one more, empty line from Split, and that one is sealed as
            // well.
            for (std::string_view line : Split(part.substr(5), "\n")) text += Sealed(line) + "\n";
        } else {
            text = std::string(part);
        }
        // Parts that give the same number write the same file, and the last one wins.
        write(dir / (std::string(Engine::SettingsStore::kJournalPrefix) + number), text);
    }
}

void SameEntries(const Engine::SettingsStore::Entries& want, const Engine::SettingsStore::Entries& got, const char* when) {
    // The maps decide the result; the text built below is for the report. It names wanted keys
    // that are absent or differ, while a surplus key shows up just in the counts.
    if (want == got) return;
    std::string what = std::string(when) + ": reopened with " + std::to_string(got.size()) + " entries, expected " +
                       std::to_string(want.size());
    for (const auto& [key, value] : want)
        if (auto it = got.find(key); it == got.end() || it->second != value)
            what += "; \"" + key + "\" was " + std::to_string(value);
    Broken(what);
}

}  // namespace

// Checks the input first line by line, with no files, and then as a whole store folder opened
// three times.
void SettingsJournal(const uint8_t* data, size_t size) {
    Quiet();
    const std::string_view text = Text(data, size);
    for (std::string_view line : Split(text, "\n")) {
        JournalLineRoundTrip(line);
        // Sealing copies the line, and lines of 4096 bytes or more are tried just as they stand.
        if (line.size() < 4096) JournalLineRoundTrip(Sealed(line));
    }

    const fs::path dir = StoreFolder() / "store";
    std::error_code ec;
    // Files left by the previous input would otherwise be read as part of this one.
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    WriteFolder(dir, text);
    // Declared before the stores, which hold its address, so it is destroyed after them.
    NoSyncOps ops;
    // Opened, closed (which compacts what was read) and opened again: the same entries.
    Engine::SettingsStore::Entries read;
    {
        Engine::SettingsStore store(&ops);
        store.Open(dir);
        // Kept outside the block, since the store is closed at its end and the next one must open
        // the folder after that.
        read = store.entries();
    }
    Engine::SettingsStore::Entries saved;
    {
        Engine::SettingsStore store(&ops);
        store.Open(dir);
        SameEntries(read, store.entries(), "after the first close");
        // Writes, a compaction between them, and a close.
        store.SetInt("Fuzz", static_cast<int32_t>(size));
        // Adds a deletion to the changes, so a key that came from the files must stay gone after
        // reopening. It may be "Fuzz" itself, which the later SetInt puts back.
        if (!read.empty()) store.DeleteKey(read.begin()->first);
        (void)store.Flush();
        (void)store.CompactNow();
        // Changes "Fuzz" again after the compaction, so the newer value has to win on reopening.
        // The two limits of int32_t test the ends of the value range.
        store.SetInt("Fuzz", INT32_MIN);
        store.SetInt("FuzzMax", INT32_MAX);
        (void)store.Flush();
        // Taken after the last flush and before the block closes the store; this is what the third
        // opening must show.
        saved = store.SavedEntries();
    }
    Engine::SettingsStore store(&ops);
    store.Open(dir);
    SameEntries(saved, store.entries(), "after writes and a compaction");
}

// Parses from memory and drops the result: the test is that any text is either accepted or refused
// without crashing.
void CatalogueFile(const uint8_t* data, size_t size) {
    Quiet();
    Engine::Catalogue catalogue;
    std::string error;
    (void)catalogue.Parse(std::string(Text(data, size)), "content/catalogue.json", error);
}

void AnimatorControllerFile(const uint8_t* data, size_t size) {
    Quiet();
    std::string error;
    auto controller = Engine::AnimatorController::FromText(Text(data, size), "animation/fuzz.json", error);
    // A refused controller comes back null, and no world is built for it.
    if (!controller) return;
    Engine::World world;
    Engine::InstallSystems(world);
    world.CreateScene("Fuzz");
    Engine::SceneObject* unit = world.CreateObject("Unit");
    auto* animator = unit->AddComponent<Engine::Animator>();
    animator->SetController(controller);
    // Parameters take values from the input's bytes, so the fuzzer steers the transitions.
    for (int frame = 0; frame < 30; ++frame) {
        for (size_t p = 0; p < controller->parameters.size(); ++p) {
            // Spreads parameters over the input: p = 1, frame = 2 and size 10 read data[33 % 10],
            // which is data[3]. Empty input gives 0, which also avoids a modulo by zero.
            const uint8_t b = size ? data[(p * 31 + static_cast<size_t>(frame)) % size] : 0;
            const std::string& name = controller->parameters[p].name;
            switch (controller->parameters[p].type) {
                // Shifts the byte to the range -64 to 191, so comparisons with negative thresholds
                // can be reached too.
                case Engine::AnimatorParameterType::Float: animator->SetFloat(name, static_cast<float>(b) - 64.0f); break;
                case Engine::AnimatorParameterType::Bool: animator->SetBool(name, (b & 1) != 0); break;
                case Engine::AnimatorParameterType::Trigger:
                    if (b & 1) animator->SetTrigger(name);
                    break;
            }
        }
        // Frames 0, 7, 14, 21 and 28 take half a second and the other 25 take 1/60 s, about 2.9 s
        // in total, so long jumps and ordinary steps both occur.
        world.Step(frame % 7 == 0 ? 0.5f : 1.0f / 60.0f);
    }
}

void FontFile(const uint8_t* data, size_t size) {
    Quiet();
    std::string error;
    auto font = Engine::Font::FromBytes("fuzz", std::vector<unsigned char>(data, data + size), error);
    // Glyph lookups and drawing below run just for bytes the font loader accepted.
    if (!font) return;
    float width = 0;
    // Summing the advances makes the loop look up and measure each listed code point; the sum
    // itself is not used.
    for (uint32_t cp : Engine::Font::Codepoints()) width += font->Advance(font->Slot(cp), 10);
    (void)width;
    (void)font->HasGlyph(0x10FFFF);
    // The atlas as Font::Atlas draws it, without keeping a texture for the run.
    const std::vector<unsigned char> bytes(data, data + size);
    (void)Engine::PackGlyphs(bytes, Engine::Font::Codepoints(), 8);
}

void RecordingFile(const uint8_t* data, size_t size) {
    Quiet();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Player::Recording r;
    std::string error;
    if (!Player::ParseRecording(text, "fuzz", r, error)) return;
    Player::Recording again;
    // The text was written from a recording that had just been read, so a refusal here is a broken
    // invariant and aborts, unlike the refusal above.
    if (!Player::ParseRecording(Player::RecordingText(r), "fuzz", again, error)) std::abort();
    // Event counts are compared here first, so the loop below can index both lists by the same
    // `i`.
    bool same = again.build == r.build && again.seed == r.seed && again.scene == r.scene &&
                again.screenWidth == r.screenWidth && again.screenHeight == r.screenHeight &&
                again.frames == r.frames && again.settings == r.settings && again.events.size() == r.events.size();
    for (size_t i = 0; same && i < r.events.size(); ++i) {
        const auto& a = r.events[i];
        const auto& b = again.events[i];
        // Positions are compared without tolerance, so the text form has to carry the coordinates
        // at full precision.
        same = a.frame == b.frame && a.event.kind == b.event.kind && a.event.source == b.event.source &&
               a.event.mouse == b.event.mouse && a.event.button == b.event.button &&
               a.event.position.x == b.event.position.x && a.event.position.y == b.event.position.y;
    }
    if (!same) std::abort();
}

// Matches the whole name, case included; the caller must check for nullptr before calling the
// result.
Entry FindEntry(std::string_view corpusName) {
    if (corpusName == "content") return &ContentFile;
    if (corpusName == "settings") return &SettingsFile;
    if (corpusName == "journal") return &SettingsJournal;
    if (corpusName == "catalogue") return &CatalogueFile;
    if (corpusName == "animation") return &AnimatorControllerFile;
    if (corpusName == "font") return &FontFile;
    if (corpusName == "recording") return &RecordingFile;
    return nullptr;
}

}  // namespace Fuzzing
