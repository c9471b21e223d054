#include "player/Replay.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace Player {

namespace {

namespace fs = std::filesystem;
using Engine::PointerEventKind;

constexpr uint64_t kFnvOffset = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

void Mix(uint64_t& h, const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(data[i])) * kFnvPrime;
}

void MixFile(uint64_t& h, const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char buf[1 << 16];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) Mix(h, buf, static_cast<size_t>(in.gcount()));
}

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

bool KindOf(char c, PointerEventKind& k) {
    switch (c) {
        case 'd': k = PointerEventKind::Down; return true;
        case 'm': k = PointerEventKind::Move; return true;
        case 'u': k = PointerEventKind::Up; return true;
        case 'c': k = PointerEventKind::Cancel; return true;
        case 'h': k = PointerEventKind::Hover; return true;
        default: return false;
    }
}

}  // namespace

std::string BuildId(const std::string& contentDir) {
    uint64_t h = kFnvOffset;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // The code: the executable and the libraries mapped from its folder (the engine and the game).
    std::vector<fs::path> code;
    if (!ec) {
        code.push_back(exe);
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);) {
            const size_t slash = line.find('/');
            if (slash == std::string::npos) continue;
            const fs::path lib = line.substr(slash);
            if (lib.parent_path() == exe.parent_path()) code.push_back(lib);
        }
    }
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
        const std::string rel = fs::relative(f, contentDir).generic_string();
        Mix(h, rel.data(), rel.size());
        MixFile(h, f);
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016" PRIx64, h);
    return out;
}

bool WriteRecording(const Recording& r, const std::string& file, std::string& error) {
    nlohmann::json settings = nlohmann::json::object();
    for (const auto& [key, value] : r.settings) settings[key] = value;
    const nlohmann::json header = {{"brightkeepReplay", Recording::kFormat}, {"build", r.build},   {"seed", r.seed},
                                   {"scene", r.scene},  {"screen", {r.screenWidth, r.screenHeight}},
                                   {"frames", r.frames}, {"settings", settings}};
    std::ofstream out(file, std::ios::trunc);
    if (!out) {
        error = "cannot write the replay " + file;
        return false;
    }
    out << header.dump() << '\n';
    char line[160];
    for (const auto& [frame, e] : r.events) {
        // Nine significant digits give every float back exactly.
        std::snprintf(line, sizeof line, "%" PRId64 " %c %" PRId64 " %d %d %.9g %.9g\n", frame, KindLetter(e.kind), e.source,
                      e.mouse ? 1 : 0, e.button, static_cast<double>(e.position.x), static_cast<double>(e.position.y));
        out << line;
    }
    out << "end " << r.frames << '\n';
    out.close();
    if (!out) {
        error = "cannot write the replay " + file;
        return false;
    }
    return true;
}

bool ReadRecording(const std::string& file, Recording& r, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file + ": cannot be read";
        return false;
    }
    std::string line;
    std::getline(in, line);
    const nlohmann::json header = nlohmann::json::parse(line, nullptr, false);
    if (!header.is_object() || header.value("brightkeepReplay", 0) != Recording::kFormat || !header.contains("build") ||
        !header["build"].is_string() || !header.contains("screen") || !header["screen"].is_array() || header["screen"].size() != 2) {
        error = file + ": line 1: not a replay of this game (format " + std::to_string(Recording::kFormat) + ")";
        return false;
    }
    try {
        r.build = header["build"].get<std::string>();
        r.seed = header["seed"].get<uint32_t>();
        r.scene = header["scene"].get<std::string>();
        r.screenWidth = header["screen"][0].get<int>();
        r.screenHeight = header["screen"][1].get<int>();
        r.frames = header["frames"].get<int64_t>();
        for (const auto& [key, value] : header["settings"].items()) r.settings.emplace_back(key, value.get<int32_t>());
    } catch (const nlohmann::json::exception& e) {
        error = file + ": line 1: " + e.what();
        return false;
    }
    if (r.screenWidth < 1 || r.screenHeight < 1 || r.frames < 0) {
        error = file + ": line 1: bad screen size or frame count";
        return false;
    }
    int number = 1;
    bool ended = false;
    int64_t last = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty()) continue;
        std::istringstream fields(line);
        if (line.rfind("end ", 0) == 0) {
            ended = true;
            break;
        }
        Engine::InputSystem::TimedEvent t;
        char kind = 0;
        int mouse = 0;
        double x = 0, y = 0;
        if (!(fields >> t.frame >> kind >> t.event.source >> mouse >> t.event.button >> x >> y) || !KindOf(kind, t.event.kind) ||
            t.frame < last || t.frame > r.frames || (mouse != 0 && mouse != 1)) {
            error = file + ": line " + std::to_string(number) + ": not an event (\"" + line.substr(0, 80) + "\")";
            return false;
        }
        t.event.mouse = mouse == 1;
        t.event.position = {static_cast<float>(x), static_cast<float>(y)};
        last = t.frame;
        r.events.push_back(t);
    }
    if (!ended) {
        error = file + ": it ends before its \"end\" line: the recording is cut short";
        return false;
    }
    return true;
}

}  // namespace Player
