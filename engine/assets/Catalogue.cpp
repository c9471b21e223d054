/*
 * Reads the catalogue's JSON into labels, bundles, scenes and assets, then answers lookups by key
 * from them. Load fetches the text and hands it to Parse, which checks each section as it stores
 * it and resets the whole object on the first problem, so a half-read catalogue never remains. The
 * sections build on each other: scenes are checked against the bundles, and assets against the
 * scenes. BundlesFor depends on those checks, since it follows bundle names without testing them
 * again.
 */
#include "engine/assets/Catalogue.h"

#include <cctype>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/core/Files.h"
#include "engine/core/JsonText.h"

namespace Engine {

using json = nlohmann::json;

namespace {

// Searching backwards from position 0 can only match at the start, so this is a prefix test.
bool IsComment(const std::string& key) { return key.rfind("//", 0) == 0; }

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// With no separators allowed, a name is always a single path component. "." and ".." would pass
// the character test, so they are refused first.
bool ValidBundleName(const std::string& n) {
    if (n.empty() || n == "." || n == "..") return false;
    // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
    return true;
}

// Upper-case digits are refused, so a hash has just one accepted spelling.
bool ValidHash(const std::string& h) {
    if (h.size() != 64) return false;
    for (char c : h)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Appends to `out` as it goes, so after a false return it may hold the strings before the bad
// element; callers must then give up on it.
bool StringList(const json& j, std::vector<std::string>& out) {
    if (!j.is_array()) return false;
    for (const auto& v : j) {
        if (!v.is_string()) return false;
        out.push_back(v.get<std::string>());
    }
    return true;
}

}  // namespace

// Returns "" for an acceptable path, else a phrase that callers append to the quoted path. The
// check is on the text alone and does not look at the disk. A colon is refused anywhere, which
// covers drive letters.
std::string Catalogue::CheckContentPath(std::string_view path) {
    if (path.empty()) return "is empty";
    if (path.front() == '/' || path.front() == '\\' || path.find(':') != std::string_view::npos)
        return "is absolute";
    // Depth counts the folders entered below the root. "a/../b" goes 1, 0, 1 and passes;
    // "a/../../b" goes 1, 0, -1 and is refused at the second "..", even though a later part would
    // climb back.
    int depth = 0;
    size_t start = 0;
    // Using <= lets a trailing slash yield one last empty part, which is skipped; start then
    // passes the size and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return "leaves the content root";
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return "";
}

bool Catalogue::Load(const std::filesystem::path& file, std::string& error) {
    // Only the last folder and the file name are shown in messages, as in
    // "content/catalogue.json".
    const std::string display = file.parent_path().filename().string() + "/" + file.filename().string();
    std::string text, problem;
    switch (Files::ReadRegularFile(file, Files::kMaxContentFileBytes, text, problem)) {
        case Files::ReadStatus::Ok: return Parse(text, display, error);
        case Files::ReadStatus::NotFound: error = display + ": cannot be read (no such file)"; break;
        case Files::ReadStatus::Refused: error = display + ": " + problem; break;
    }
    *this = Catalogue{};
    // Kept after the reset so that a later unknown-key message can still name the file.
    _displayName = display;
    return false;
}

bool Catalogue::Parse(const std::string& text, const std::string& displayName, std::string& error) {
    *this = Catalogue{};
    _displayName = displayName;
    json doc;
    std::string problem;
    if (!ParseJsonText(text, doc, problem)) {
        error = displayName + ": " + problem;
        return false;
    }
    if (!doc.is_object()) {
        error = displayName + ": not a JSON object";
        return false;
    }
    // Every failure below goes through here, dropping whatever earlier sections had stored.
    auto fail = [&](const std::string& what) {
        error = displayName + ": " + what;
        *this = Catalogue{};
        _displayName = displayName;
        return false;
    };
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& k = it.key();
        // Unknown keys are errors, so a misspelt section is reported instead of being read as
        // absent.
        if (IsComment(k) || k == "labels" || k == "bundles" || k == "scenes" || k == "assets") continue;
        return fail("unknown key " + Quote(k) + " (expected labels, bundles, scenes, assets)");
    }

    if (doc.contains("labels")) {
        std::vector<std::string> labels;
        if (!StringList(doc["labels"], labels)) return fail("\"labels\": expected an array of strings");
        for (auto& l : labels) {
            if (l.empty()) return fail("\"labels\": a label is empty");
            _labels.insert(l);
        }
    }

    if (doc.contains("bundles")) {
        const json& bundles = doc["bundles"];
        if (!bundles.is_object()) return fail("\"bundles\": expected an object of bundle entries");
        for (auto it = bundles.begin(); it != bundles.end(); ++it) {
            if (IsComment(it.key())) continue;
            const std::string where = "bundle " + Quote(it.key());
            const json& b = it.value();
            if (!ValidBundleName(it.key())) return fail(where + ": a bundle name may only use letters, digits, _ - .");
            if (!b.is_object()) return fail(where + ": expected an object");
            BundleEntry e;
            e.name = it.key();
            if (!b.contains("file") || !b["file"].is_string()) return fail(where + ": \"file\": expected a content path");
            e.file = b["file"].get<std::string>();
            if (auto bad = CheckContentPath(e.file); !bad.empty()) return fail(where + ": file " + Quote(e.file) + " " + bad);
            // A number such as 3.0 is not an integer and is refused. One above the int64_t range
            // turns negative in the conversion, so it is refused too.
            if (!b.contains("size") || !b["size"].is_number_integer() || b["size"].get<int64_t>() < 0)
                return fail(where + ": \"size\": expected a byte count >= 0");
            e.size = b["size"].get<int64_t>();
            if (!b.contains("sha256") || !b["sha256"].is_string() || !ValidHash(b["sha256"].get<std::string>()))
                return fail(where + ": \"sha256\": expected 64 lower-case hex digits");
            e.sha256 = b["sha256"].get<std::string>();
            if (b.contains("dependencies") && !StringList(b["dependencies"], e.dependencies))
                return fail(where + ": \"dependencies\": expected an array of bundle names");
            for (auto k = b.begin(); k != b.end(); ++k)
                if (!IsComment(k.key()) && k.key() != "file" && k.key() != "size" && k.key() != "sha256" &&
                    k.key() != "dependencies")
                    return fail(where + ": unknown key " + Quote(k.key()));
            // The key is read from e.name before the assignment moves `e` away, since std::move
            // itself moves nothing.
            _bundles[e.name] = std::move(e);
        }
        // Checked once all bundles are stored, so an entry may depend on one listed later. It must
        // also precede the cycle search, whose at() throws on an unknown name.
        for (const auto& [name, b] : _bundles)
            for (const auto& d : b.dependencies)
                if (!_bundles.count(d)) return fail("bundle " + Quote(name) + ": depends on unknown bundle " + Quote(d));
        // Cycles: depth-first with colours.
        std::map<std::string, int> colour;
        // Colour 0 is unvisited, 1 is on the current path, 2 is finished. With a -> b -> a, a and
        // b become 1, then a is met again as 1 and is reported. A bundle shared by two others is 2
        // at the second meeting, which is no cycle.
        std::function<bool(const std::string&, std::string&)> visit = [&](const std::string& n, std::string& cycle) {
            // The reference survives the recursion because inserting into a std::map does not move
            // existing elements.
            int& c = colour[n];
            if (c == 1) {
                cycle = n;
                return false;
            }
            if (c == 2) return true;
            c = 1;
            for (const auto& d : _bundles.at(n).dependencies)
                if (!visit(d, cycle)) return false;
            c = 2;
            return true;
        };
        // The colours are shared between starting points, so finished bundles are not walked
        // again.
        for (const auto& [name, b] : _bundles) {
            std::string cycle;
            if (!visit(name, cycle)) return fail("bundle " + Quote(cycle) + ": its dependencies form a cycle");
        }
    }

    if (doc.contains("scenes")) {
        const json& scenes = doc["scenes"];
        if (!scenes.is_object()) return fail("\"scenes\": expected an object of scene entries");
        for (auto it = scenes.begin(); it != scenes.end(); ++it) {
            if (IsComment(it.key())) continue;
            const std::string where = "scene " + Quote(it.key());
            const json& s = it.value();
            if (!s.is_object()) return fail(where + ": expected an object");
            SceneEntry e;
            e.key = it.key();
            // Without "scene" the key itself is the scene name, and the default path follows from
            // that name.
            e.scene = s.contains("scene") && s["scene"].is_string() ? s["scene"].get<std::string>() : e.key;
            e.path = s.contains("path") && s["path"].is_string() ? s["path"].get<std::string>()
                                                                 : "scenes/" + e.scene + ".json";
            if (auto bad = CheckContentPath(e.path); !bad.empty()) return fail(where + ": path " + Quote(e.path) + " " + bad);
            // The world builds a scene from its name's file; a path naming any
            // other file would be ignored and the wrong scene loaded.
            const std::string builtFrom = "scenes/" + e.scene + ".json";
            // Only the given path is normalised: "scenes/./X.json" matches scene X, while a scene
            // name containing ".." never matches, not even with its default path.
            if (std::filesystem::path(e.path).lexically_normal().generic_string() != builtFrom)
                return fail(where + ": path " + Quote(e.path) + " is not the file scene " + Quote(e.scene) +
                            " is built from (" + Quote(builtFrom) + ")");
            if (s.contains("bundles") && !StringList(s["bundles"], e.bundles))
                return fail(where + ": \"bundles\": expected an array of bundle names");
            for (const auto& b : e.bundles)
                if (!_bundles.count(b)) return fail(where + ": needs unknown bundle " + Quote(b));
            for (auto k = s.begin(); k != s.end(); ++k)
                if (!IsComment(k.key()) && k.key() != "scene" && k.key() != "path" && k.key() != "bundles")
                    return fail(where + ": unknown key " + Quote(k.key()));
            _scenes[e.key] = std::move(e);
        }
    }

    if (doc.contains("assets")) {
        const json& assets = doc["assets"];
        if (!assets.is_object()) return fail("\"assets\": expected an object of key: content path");
        for (auto it = assets.begin(); it != assets.end(); ++it) {
            if (IsComment(it.key())) continue;
            if (!it.value().is_string()) return fail("asset " + Quote(it.key()) + ": expected a content path");
            const std::string path = it.value().get<std::string>();
            if (auto bad = CheckContentPath(path); !bad.empty())
                return fail("asset " + Quote(it.key()) + ": path " + Quote(path) + " " + bad);
            // BundlesFor looks at scenes first, so a shared key would hide the asset. This needs
            // the scenes to be read already.
            if (_scenes.count(it.key())) return fail("asset " + Quote(it.key()) + ": the key is also a scene key");
            _assets[it.key()] = path;
        }
    }
    // Reached only when every section has passed.
    _loaded = true;
    return true;
}

// The pointer refers into this catalogue, so it must not be kept across another Load or Parse; the
// same holds for the other Find methods and for BundlesFor's results.
const SceneEntry* Catalogue::FindScene(std::string_view key) const {
    auto it = _scenes.find(key);
    return it == _scenes.end() ? nullptr : &it->second;
}

const BundleEntry* Catalogue::FindBundle(std::string_view name) const {
    auto it = _bundles.find(name);
    return it == _bundles.end() ? nullptr : &it->second;
}

const std::string* Catalogue::FindAsset(std::string_view key) const {
    auto it = _assets.find(key);
    return it == _assets.end() ? nullptr : &it->second;
}

bool Catalogue::HasLabel(std::string_view label) const { return _labels.find(label) != _labels.end(); }

// Adds a bundle after its dependencies, each once. If a needs b and c, and both need d, the order
// is d, b, c, a.
void Catalogue::Collect(const BundleEntry& b, std::vector<const BundleEntry*>& out, std::set<std::string>& seen) const {
    if (!seen.insert(b.name).second) return;
    for (const auto& d : b.dependencies) Collect(_bundles.at(d), out, seen);
    out.push_back(&b);
}

// Appends to `out` without clearing it. True with nothing added means the key is known but needs
// no bundles; false means it is unknown, with `error` set.
bool Catalogue::BundlesFor(std::string_view key, std::vector<const BundleEntry*>& out, std::string& error) const {
    // One set serves all of a scene's bundles, so a dependency they share is listed once.
    std::set<std::string> seen;
    if (const SceneEntry* s = FindScene(key)) {
        for (const auto& b : s->bundles) Collect(_bundles.at(b), out, seen);
        return true;
    }
    // Tested before bundle names, so a name that is also an asset key or label counts as needing
    // nothing.
    if (FindAsset(key) || HasLabel(key)) return true;
    if (const BundleEntry* b = FindBundle(key)) {
        Collect(*b, out, seen);
        return true;
    }
    error = "unknown key " + Quote(key) + " (not in " + _displayName + ")";
    return false;
}

}  // namespace Engine
