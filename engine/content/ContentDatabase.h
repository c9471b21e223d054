// The content database: scenes, object templates and data assets read from
// JSON files under the content root (`content/`).
//
// What it loads:
//   scenes     scenes/<name>.json        built into a not-yet-live Scene when the
//                                        world loads a scene by name (it is the
//                                        world's SceneSource once installed)
//   templates  templates/….json          one object tree each, kept as a
//                                        Template prototype: never live, cloned
//                                        by CloneObject
//   data       data/….json               one DataAsset each, made through the
//                                        type registry; shared and mutable
//
// Templates and data assets are loaded once per path and live as long as the
// database (the world owns it as a system, so: for the run). A scene file is
// read each time the scene loads.
//
// File shapes (keys starting with "//" are comments, anywhere):
//
//   scene:    { "scene": "G_Ice_Castle", "objects": [ OBJECT, … ] }
//   template: OBJECT
//   OBJECT:   { "name": "Castle", "tag": "Player", "layer": "Placeable", "active": true,
//               "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z] or s,
//               "components": [ { "type": "Building", "enabled": true, "fields": { … } } ],
//               "children": [ OBJECT, … ] }
//             or an instance of a template, with any of the keys above as overrides
//             (components and children are added) and per-component field overrides:
//             { "template": "templates/castle.json", "name": "Castles/Player",
//               "fields": { "Building": { "hitPoints": 500 } } }
//   data:     { "type": "CardDataSO", "labels": ["PlayerDeck"], "fields": { … } }
//
// A name with slashes ("Castles/Player") places the object under that path,
// making empty parents that do not exist yet. Field values go through the
// codecs of engine/core/Fields.h; references name an object by its path from
// the scene root ({"object": "Castles/Player"}; in a template, from the
// template's root: {"object": "Castle/Gate"}), a data asset or template by its
// content path ({"asset": "data/castle.json"}, {"template": "templates/unit.json"}).
// Loading happens in two passes — create every object and component, then
// fill the fields — so references resolve whatever their order in the file.
//
// Failure: bad content (unknown type, key or field, a wrong value, a dangling
// reference, a missing or unreadable file, malformed JSON, a path that leaves
// the content root) fails that whole load with one message naming the file,
// the object path, the component and the field:
//   content/scenes/G_Ice_Castle.json: object "Castles/Opponent": component Building: field "hitPoints": expected a number, got "lots"
// Nothing of a failed load stays: the half-built scene is dropped by the world
// without lifecycle calls, and templates and assets first loaded by it are
// dropped from the caches. Scene errors are logged by the world; direct loads
// (LoadTemplate, LoadAsset, LoadAssets) log their error once themselves.
//
// Main thread only.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/World.h"

namespace Engine {

class ContentDatabase final : public System {
public:
    // Limits that keep any content file from exhausting the stack or memory.
    static constexpr int kMaxObjectDepth = 256;                // objects inside objects, across template files
    static constexpr size_t kMaxObjectsPerScene = 100'000;     // every object a scene file makes, instances included
    static constexpr size_t kMaxObjectsPerTemplate = 10'000;   // every object one template makes, nested instances included
    static constexpr size_t kMaxComponentsPerObject = 1'000;   // on one object, its template's included
    static constexpr float kMaxPosition = 10'000.0f;           // world units from the parent, each axis

    explicit ContentDatabase(std::filesystem::path root = DefaultRoot());
    ~ContentDatabase() override;
    ContentDatabase(const ContentDatabase&) = delete;
    ContentDatabase& operator=(const ContentDatabase&) = delete;

    // $BRIGHTKEEP_CONTENT when set, else the installed content beside the
    // running executable (InstalledRoot), else the source tree's content/
    // (BRIGHTKEEP_CONTENT_DIR) for developers running from a build folder.
    [[nodiscard]] static std::filesystem::path DefaultRoot();
    // <prefix>/share/brightkeep/content for an executable at <prefix>/bin/…,
    // when a catalogue is there; empty otherwise.
    [[nodiscard]] static std::filesystem::path InstalledRoot(const std::filesystem::path& executable);
    // The path of this process's executable, or empty where it cannot be told.
    [[nodiscard]] static std::filesystem::path RunningExecutable();

    // Adds a database to `world` (which owns it) and makes it the world's
    // scene source. A second call returns the existing one, re-rooted.
    static ContentDatabase& Install(World& world, std::filesystem::path root = DefaultRoot());
    // The database installed in `world`, or nullptr.
    [[nodiscard]] static ContentDatabase* Of(const World& world);
    // The root of the current world's database, else DefaultRoot(): where
    // readers outside the database (fonts, animator controllers) look, so
    // another content root is one choice for all of them.
    [[nodiscard]] static std::filesystem::path CurrentRoot();

    [[nodiscard]] const std::filesystem::path& root() const noexcept { return _root; }
    // Points at another content root. What was loaded stays alive (objects may
    // refer to it) but is no longer found by path.
    void SetRoot(std::filesystem::path root);

    // ---- loading ---------------------------------------------------------------
    // Builds scenes/<name>.json into `into` (not live). The world calls this.
    bool BuildScene(const std::string& name, Scene& into, std::string& error);
    [[nodiscard]] bool HasScene(std::string_view name) const;
    // Loaded once and cached; nullptr on failure (logged once; also in *error).
    Template* LoadTemplate(std::string_view path, std::string* error = nullptr);
    DataAsset* LoadAsset(std::string_view path, std::string* error = nullptr);
    template <class T>
    T* LoadAsset(std::string_view path, std::string* error = nullptr) {
        DataAsset* a = LoadAsset(path, error);
        T* t = dynamic_cast<T*>(a);
        if (a && !t) Fail(DisplayName(std::string(path)) + ": the asset is not of the expected type", error);
        return t;
    }
    // Every data asset under data/ whose type is `typeName` (or registered as
    // derived from it) and that carries `label` (any, when empty), sorted by
    // path, appended to `out`. All or nothing: false (logged) if any fails.
    bool LoadAssets(std::string_view typeName, std::string_view label, std::vector<DataAsset*>& out,
                    std::string* error = nullptr);

    // ---- what is loaded --------------------------------------------------------------
    [[nodiscard]] size_t TemplateCount() const noexcept { return _templates.size(); }
    [[nodiscard]] size_t AssetCount() const noexcept { return _assets.size(); }
    [[nodiscard]] bool IsLoaded(std::string_view path) const;
    // Every loaded data asset, by path.
    [[nodiscard]] std::vector<DataAsset*> LoadedAssets() const;

    // ---- paths ------------------------------------------------------------------------
    // "templates/./a//b.json" → "templates/a/b.json"; "" with `error` set for an
    // empty or absolute path or one that climbs out with "..".
    [[nodiscard]] static std::string NormalizePath(std::string_view path, std::string& error);
    [[nodiscard]] std::filesystem::path FullPath(const std::string& contentPath) const { return _root / contentPath; }
    // How messages name a file: "content/scenes/X.json" (the root folder's name, then the path).
    [[nodiscard]] std::string DisplayName(const std::string& contentPath) const;
    // The root folder's name as messages show it ("content" for /game/content/).
    [[nodiscard]] static std::string RootName(const std::filesystem::path& root);

private:
    struct Build;
    friend struct Build;
    class Resolver;

    // A top-level load: on failure, what it cached is dropped.
    struct Transaction {
        ContentDatabase& db;
        bool outer;
        explicit Transaction(ContentDatabase& d);
        ~Transaction();
        bool Finish(bool ok);
    };

    // `toClone`: the caller clones it now, so it must be complete (a
    // field only takes its address, which is fine while it is being built).
    Template* LoadTemplateInternal(const std::string& path, std::string& error, bool toClone);
    DataAsset* LoadAssetInternal(const std::string& path, std::string& error, const nlohmann::json* preparsed = nullptr);
    bool ReadJson(const std::string& path, nlohmann::json& out, std::string& error) const;
    void Fail(const std::string& message, std::string* error) const;
    void ReleaseRetired();

    std::filesystem::path _root;
    std::string _rootName;  // "content"
    World* _world = nullptr;
    std::map<std::string, std::unique_ptr<Template>, std::less<>> _templates;
    std::map<std::string, std::unique_ptr<DataAsset>, std::less<>> _assets;
    std::set<std::string, std::less<>> _templatesBuilding;  // loads in progress, for cycle errors
    // Per top-level load: what it added to the caches.
    int _depth = 0;
    int _placeDepth = 0;  // objects being placed, in every file loading now
    std::vector<std::string> _newTemplates, _newAssets;
    // Dropped by a failed load; freed at the next top-level load, when nothing
    // can point at them any more (the failed scene is gone by then).
    std::vector<std::unique_ptr<Template>> _retiredTemplates;
    std::vector<std::unique_ptr<DataAsset>> _retiredAssets;
    // Dropped by SetRoot: kept until the database goes, as live objects may use them.
    std::vector<std::unique_ptr<Template>> _oldTemplates;
    std::vector<std::unique_ptr<DataAsset>> _oldAssets;
};

}  // namespace Engine
