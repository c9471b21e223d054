// The asset catalogue (content/catalogue.json): which keys the asset loader
// knows, which asset labels exist, which scenes are remote and which
// dependency bundles they need.
//
//   { "labels":  ["PlayerDeck", "OpponentDeck"],
//     "bundles": { "ice_castle": { "file": "remote/ice_castle.bundle", "size": 40960,
//                                  "sha256": "9f…", "dependencies": ["castles_common"] } },
//     "scenes":  { "G_Ice_Castle": { "path": "scenes/G_Ice_Castle.json", "bundles": ["ice_castle"] },
//                  "Boot":         { "path": "scenes/Boot.json" } },
//     "assets":  { "PlayerDeck":   "data/decks/player.json" } }
//
// A scene key is also the scene's name unless its entry says "scene"; its
// "path", when given, must be the file the world builds that scene from,
// "scenes/<scene>.json" (checked, so no declared file is silently ignored). A
// scene without "bundles" is local; one with bundles is remote: its bundles
// (and theirs, transitively) must be in the user cache before it loads. Asset
// keys name single data assets. Labels are declared here; the data assets
// carry them (content/data/…: "labels"). Every path is relative to the
// content root and must stay inside it; bundle names are [A-Za-z0-9_.-].
//
// Keys starting with "//" are comments. Parsing checks everything once and
// fails with one message naming the entry: unknown bundle references,
// dependency cycles, paths that leave the content root, bad sizes or hashes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct BundleEntry {
    std::string name;
    std::string file;    // content path, "remote/ice_castle.bundle"
    int64_t size = 0;    // bytes, >= 0
    std::string sha256;  // lower-case hex
    std::vector<std::string> dependencies;
};

struct SceneEntry {
    std::string key;
    std::string scene;  // scene name the world loads
    std::string path;   // content path of the scene file
    std::vector<std::string> bundles;
};

class Catalogue {
public:
    // Reads and checks `file`; false with `error` set (naming the file and entry).
    bool Load(const std::filesystem::path& file, std::string& error);
    // Same from text; `displayName` names the file in messages.
    bool Parse(const std::string& text, const std::string& displayName, std::string& error);

    [[nodiscard]] bool loaded() const noexcept { return _loaded; }
    [[nodiscard]] const std::string& displayName() const noexcept { return _displayName; }
    [[nodiscard]] const SceneEntry* FindScene(std::string_view key) const;
    [[nodiscard]] const BundleEntry* FindBundle(std::string_view name) const;
    [[nodiscard]] const std::string* FindAsset(std::string_view key) const;
    [[nodiscard]] bool HasLabel(std::string_view label) const;
    [[nodiscard]] const std::set<std::string, std::less<>>& labels() const noexcept { return _labels; }
    [[nodiscard]] const std::map<std::string, BundleEntry, std::less<>>& bundles() const noexcept { return _bundles; }
    [[nodiscard]] const std::map<std::string, SceneEntry, std::less<>>& scenes() const noexcept { return _scenes; }

    // Bundles a key needs, dependencies before dependants, each once. A label
    // or an asset key needs none. False with `error` for an unknown key.
    bool BundlesFor(std::string_view keyOrLabel, std::vector<const BundleEntry*>& out, std::string& error) const;

    // "" when `path` is a relative path that stays inside the root; else what is wrong.
    [[nodiscard]] static std::string CheckContentPath(std::string_view path);

private:
    void Collect(const BundleEntry& b, std::vector<const BundleEntry*>& out, std::set<std::string>& seen) const;

    bool _loaded = false;
    std::string _displayName;
    std::set<std::string, std::less<>> _labels;
    std::map<std::string, BundleEntry, std::less<>> _bundles;
    std::map<std::string, SceneEntry, std::less<>> _scenes;
    std::map<std::string, std::string, std::less<>> _assets;
};

}  // namespace Engine
