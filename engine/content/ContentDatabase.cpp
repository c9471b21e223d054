/*
 * Builds scene objects, templates and data assets from JSON files under one content root, and
 * caches the templates and assets by normalized path. A load runs in two passes: the first makes
 * objects and components and queues their fields, the second reads those fields, so a field can
 * refer to an object that comes later in the file. References met on the way load further files
 * through the same caches, inside the outermost call's transaction. If that call fails, what it
 * cached moves to retired lists, which the next outermost transaction frees. Errors travel up as
 * text that names the file and the place in it, and the first one ends the load.
 */
#include "engine/content/ContentDatabase.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Files.h"
#include "engine/core/JsonText.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace Engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Keys that begin with "//" are notes. The loops over JSON keys skip them, so a note may hold any
// value and does not trip the unknown-key checks.
bool IsComment(std::string_view key) { return key.size() >= 2 && key[0] == '/' && key[1] == '/'; }

// Nothing is escaped: a quote inside `s` comes through unchanged, so the result suits messages,
// not JSON.
std::string Quote(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    out += s;
    out += '"';
    return out;
}

// Follows the registered bases recursively. A type without registered bases matches only itself,
// and the depth limit ends the walk if the registry ever holds a loop.
bool IsSameOrDerived(std::type_index type, std::type_index base, int depth = 0) {
    if (type == base) return true;
    if (depth > 16) return false;
    const auto& bases = TypeRegistry::Bases();
    auto it = bases.find(type);
    if (it == bases.end()) return false;
    for (std::type_index b : it->second)
        if (IsSameOrDerived(b, base, depth + 1)) return true;
    return false;
}

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& s : items) out += (out.empty() ? "" : ", ") + s;
    return out;
}

// Keeps empty parts: "a//b" gives "a", "", "b", and an empty path gives one empty part, so the
// result has at least one element and back() is valid. Object names and object paths refuse empty
// parts, while NormalizePath drops them.
std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        parts.emplace_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

// substr clamps to the length of `s`, so a text shorter than the prefix just compares unequal.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

// ---- resolving references --------------------------------------------------------

class ContentDatabase::Resolver final : public FieldContext {
public:
    // Decides what the top level of an object path is: the scene's roots, the template's root
    // object, or nothing at all for a data asset.
    enum class Mode { Scene, Template, Asset };
    Resolver(ContentDatabase& db, Mode mode, Scene* scene) : _db(db), _mode(mode), _scene(scene) {}
    // Must run before the first object lookup. ChildrenOf indexes the top level once, so a root
    // set after that would not be found.
    void SetTemplateRoot(SceneObject* root) { _templateRoot = root; }

    // Walks the path one name at a time from the top level. "Castle/Gate" looks for Castle among
    // the roots, then for Gate among Castle's children; in a template the first part is the root
    // object's own name. Names must match exactly, and a failure returns nullptr with `error` set.
    SceneObject* ResolveObject(const std::string& path, std::string& error) override {
        if (_mode == Mode::Asset) {
            error = "a data asset cannot refer to scene objects (" + Quote(path) + ")";
            return nullptr;
        }
        const std::vector<std::string> parts = SplitPath(path);
        for (const auto& p : parts)
            if (p.empty()) {
                error = "object path " + Quote(path) + " has an empty part";
                return nullptr;
            }
        const char* where = _mode == Mode::Scene ? "in the scene" : "in the template";
        // ChildrenOf takes nullptr to mean the top level, so the first part needs no case of its
        // own.
        const SceneObject* at = nullptr;  // the top level
        SceneObject* found = nullptr;
        std::string walked;
        for (const auto& part : parts) {
            const auto& named = ChildrenOf(at);
            auto it = named.find(part);
            if (it == named.end()) {
                // `walked` still holds only the parts that matched. For "A/B/C" with B missing,
                // the message says that "A" has no child "B"; if the first part is missing, there
                // is no parent to name and the detail is left out.
                error = "no object " + Quote(path) + " " + where +
                        (walked.empty() ? std::string() : " (" + Quote(walked) + " has no child " + Quote(part) + ")");
                return nullptr;
            }
            walked += (walked.empty() ? "" : "/") + part;
            // Siblings may share a name until a reference passes through it. This holds for the
            // middle of a path too: two objects named A make "A/B" ambiguous even if only one of
            // them has a child B.
            if (it->second.count > 1) {
                error = "object path " + Quote(path) + " is ambiguous: " + std::to_string(it->second.count) +
                        " objects are named " + Quote(walked) + " " + where;
                return nullptr;
            }
            found = it->second.first;
            at = found;
        }
        return found;
    }

    DataAsset* ResolveAsset(const std::string& path, std::string& error) override {
        // The normalized path is the cache key, so "data//x.json" and "data/x.json" reach the same
        // asset.
        std::string p = ContentDatabase::NormalizePath(path, error);
        if (p.empty()) return nullptr;
        if (!StartsWith(p, "data/")) {
            error = Quote(path) + " is not a data asset path (data assets live under data/)";
            return nullptr;
        }
        // May return an asset whose own fields are still being read. That is what lets two assets
        // refer to each other, so a field reader should keep the pointer and not rely on the
        // asset's values yet.
        return _db.LoadAssetInternal(p, error);
    }

    Template* ResolveTemplate(const std::string& path, std::string& error) override {
        std::string p = ContentDatabase::NormalizePath(path, error);
        if (p.empty()) return nullptr;
        if (!StartsWith(p, "templates/")) {
            error = Quote(path) + " is not a template path (templates live under templates/)";
            return nullptr;
        }
        // Passing false says that a pointer is enough. A template whose objects exist but whose
        // fields are still being read is then accepted, while a request to clone it would be
        // refused.
        return _db.LoadTemplateInternal(p, error, false);
    }

private:
    struct Named {
        SceneObject* first = nullptr;
        int count = 0;
    };
    // Children by name of `parent` (nullptr: the scene's roots, or the
    // template's root), indexed on first use: references are resolved once
    // every object exists, and a lookup must not scan a parent's children.
    const std::unordered_map<std::string, Named>& ChildrenOf(const SceneObject* parent) {
        // `second` is true only on the first lookup under this parent, which is when the index is
        // filled. It is not refreshed later, so the objects must all be placed before references
        // are resolved.
        const auto emplaced = _children.try_emplace(parent);
        auto& named = emplaced.first->second;
        if (emplaced.second) {
            auto add = [&named](SceneObject* o) {
                Named& n = named[o->name];
                // The first object of a name is kept and later ones only raise the count, which
                // ResolveObject checks before it uses `first`.
                if (!n.first) n.first = o;
                ++n.count;
            };
            if (parent) {
                for (const auto& c : parent->children()) add(c.get());
            } else if (_mode == Mode::Scene) {
                for (const auto& r : _scene->roots()) add(r.get());
            } else if (_templateRoot) {
                add(_templateRoot);
            }
        }
        return named;
    }

    ContentDatabase& _db;
    Mode _mode;
    Scene* _scene;
    SceneObject* _templateRoot = nullptr;
    // The references ChildrenOf returns stay valid while further parents are added, because
    // std::map does not move its elements.
    std::map<const SceneObject*, std::unordered_map<std::string, Named>> _children;
};

// ---- building one file ------------------------------------------------------------------

// The state of loading one file: pass 1 (Place) makes objects and components
// and queues their fields; pass 2 (FillAll) reads the fields.
struct ContentDatabase::Build {
    // One queued set of fields. The pointers are borrowed: `fields` points into the parsed
    // document, which must outlive FillAll, and the target must by then belong to an object or a
    // cache that keeps it.
    struct Fill {
        Object* target;
        const TypeInfo* type;
        const json* fields;
        SceneObject* owner;     // nullptr for a data asset
        // For an override this is the key as written, which can be a base of the target's real
        // type.
        std::string typeName;  // as the message names it
    };

    ContentDatabase& db;
    std::string file;  // display name
    Scene* scene;      // scene being built, or nullptr
    Resolver resolver;
    std::vector<Fill> fills;
    // Objects made only because a path name ran through them, such as Walls for "Walls/Tower".
    // PlaceObject uses the set to refuse a later definition of such an object, which would
    // otherwise become a second sibling of the same name.
    std::unordered_set<const SceneObject*> implicitParents;
    // Children by name (the first of each name) of the parents looked up so
    // far, nullptr for the scene's roots: placing an object must not scan its
    // siblings, or a flat scene costs the square of its size.
    std::map<std::pair<const SceneObject*, std::string>, SceneObject*, std::less<>> childIndex;
    // Kept apart from `childIndex` because a parent without children leaves no entry there, and
    // would look as if it had not been indexed yet.
    std::unordered_set<const SceneObject*> indexedParents;
    size_t objectCount = 0;  // made so far, with every object of each template instance
    size_t maxObjects;
    std::string error;

    Build(ContentDatabase& d, std::string f, Resolver::Mode mode, Scene* s)
        : db(d), file(std::move(f)), scene(s), resolver(d, mode, s),
          maxObjects(mode == Resolver::Mode::Scene ? kMaxObjectsPerScene : kMaxObjectsPerTemplate) {}

    // Keeps the first message and ignores later ones, so the cause is not overwritten while
    // callers unwind. Returns false so that a caller can return it directly; functions that return
    // a pointer add nullptr after a comma. A nested file's message already carries its own file
    // name, so the names chain from the outer file to the inner one.
    bool Fail(const std::string& message) {
        if (error.empty()) error = file + ": " + message;
        return false;
    }

    // The first call for a parent indexes the children it already has, such as those an instance
    // brings from its template; after that Attach keeps the index current. With neither a parent
    // nor a scene, as for a template's root, nothing is found.
    SceneObject* FindChild(SceneObject* parent, const std::string& name) {
        if (indexedParents.insert(parent).second) {
            if (parent) {
                // emplace does not replace an existing key, so among siblings of one name the
                // first stays the one that later paths go through.
                for (const auto& c : parent->children()) childIndex.emplace(std::make_pair(parent, c->name), c.get());
            } else if (scene) {
                for (const auto& r : scene->roots()) childIndex.emplace(std::make_pair(nullptr, r->name), r.get());
            }
        }
        auto it = childIndex.find(std::make_pair(static_cast<const SceneObject*>(parent), name));
        return it == childIndex.end() ? nullptr : it->second;
    }

    void Attach(std::unique_ptr<SceneObject> obj, SceneObject* parent) {
        // Has to come before the move, which leaves `obj` empty. A parent not indexed yet needs no
        // entry, since its first FindChild will pick this child up.
        if (indexedParents.count(parent)) childIndex.emplace(std::make_pair(parent, obj->name), obj.get());
        // Without a parent there must be a scene. The root of a template does not come through
        // here; PlaceObject hands it to `ownedRoot`.
        if (parent) parent->AddChild(std::move(obj));
        else scene->AddRoot(std::move(obj));
    }

    // Counts `count` more objects against the file's limit.
    bool CountObjects(size_t count, const std::string& where) {
        // Callers count before they make the objects, so an oversized template instance is refused
        // before it is cloned. The count is not taken back on failure, as failure ends the build.
        objectCount += count;
        if (objectCount <= maxObjects) return true;
        // The limit itself tells the two kinds of file apart, so the wording relies on the two
        // constants being different.
        const bool isScene = maxObjects == kMaxObjectsPerScene;
        return Fail(where + ": the " + (isScene ? "scene" : "template") + " holds more than " + std::to_string(maxObjects) +
                    " objects (template instances count every object they make); split it or use fewer instances");
    }

    // Counts the object itself and its descendants: a root with two children, one of which has a
    // child of its own, gives 4.
    static size_t TreeSize(const SceneObject& o) {
        size_t n = 1;
        for (const auto& c : o.children()) n += TreeSize(*c);
        return n;
    }

    // Pass 1 for one object: depth of objects (and of template files loading
    // each other) is bounded, so no content can exhaust the stack.
    SceneObject* Place(const json& j, SceneObject* parent, std::unique_ptr<SceneObject>* ownedRoot, const std::string& where) {
        // The counter lives in the database, not in this Build, so it also spans nested files. If
        // an object at level 3 instantiates a template, that template's root is placed at level 4.
        // The test comes before the increment, so a refused call leaves the counter as it was.
        if (db._placeDepth >= kMaxObjectDepth)
            return Fail(where + ": objects are nested deeper than " + std::to_string(kMaxObjectDepth) +
                        " levels (children, and templates placed inside templates)"),
                   nullptr;
        ++db._placeDepth;
        SceneObject* placed = PlaceObject(j, parent, ownedRoot, where);
        --db._placeDepth;
        return placed;
    }

    // Pass 1 for one object (and its children). `parent` nullptr: a scene root,
    // or, when `ownedRoot` is given, the root of a template file.
    SceneObject* PlaceObject(const json& j, SceneObject* parent, std::unique_ptr<SceneObject>* ownedRoot, const std::string& where) {
        // The order of steps matters: the template is loaded first because it can supply the name,
        // the parents come next, and the object is attached before its components, overrides and
        // children are handled. A failure part way leaves the objects placed so far where they
        // are.
        if (!j.is_object()) return Fail(where + ": expected an object, got " + DescribeJson(j)), nullptr;
        const bool isInstance = j.contains("template");

        // The name first, so later messages can name the object.
        Template* tpl = nullptr;
        if (isInstance) {
            const json& t = j["template"];
            if (!t.is_string()) return Fail(where + ": \"template\": expected a template path, got " + DescribeJson(t)), nullptr;
            std::string err;
            std::string path = NormalizePath(t.get<std::string>(), err);
            if (path.empty()) return Fail(where + ": \"template\": " + err), nullptr;
            if (!StartsWith(path, "templates/"))
                return Fail(where + ": \"template\": " + Quote(path) + " is not a template path (templates live under templates/)"),
                       nullptr;
            // Passing true asks for a template that is ready to be copied. A template that places
            // itself, directly or through another one, is refused here as a cycle.
            tpl = db.LoadTemplateInternal(path, err, true);
            if (!tpl) return Fail(where + ": " + err), nullptr;
        }
        std::string name;
        if (j.contains("name")) {
            if (!j["name"].is_string() || j["name"].get<std::string>().empty())
                return Fail(where + ": \"name\": expected a non-empty text, got " + DescribeJson(j["name"])), nullptr;
            name = j["name"].get<std::string>();
        } else if (tpl) {
            // An instance without a name of its own takes the name of the template's root object.
            name = tpl->root().name;
        } else {
            return Fail(where + ": the object has no \"name\""), nullptr;
        }
        // A name may be a path below `parent`: "Walls/North/Tower" finds or makes Walls and North
        // and gives the object itself the name Tower.
        std::vector<std::string> parts = SplitPath(name);
        for (const auto& p : parts)
            if (p.empty()) return Fail(where + ": name " + Quote(name) + " has an empty part"), nullptr;
        // A template hands back exactly one root, so there is nowhere to hang parents that a path
        // would ask for.
        if (ownedRoot && parts.size() > 1)
            return Fail(where + ": a template's root object cannot have a path for a name (" + Quote(name) + ")"), nullptr;

        // Parents named by the path are found or made empty.
        SceneObject* at = parent;
        // Stops before the last part, which names the object itself; a plain name skips the loop.
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            SceneObject* next = FindChild(at, parts[i]);
            if (!next) {
                // Parents made on the way count against the limit like written objects.
                if (!CountObjects(1, where)) return nullptr;
                auto made = std::make_unique<SceneObject>(parts[i]);
                next = made.get();
                Attach(std::move(made), at);
                implicitParents.insert(next);
            }
            at = next;
        }
        // With "A/B" first, A is made empty, and a later entry "A" is refused here. In the order
        // "A", then "A/B", the entry for A is not in `implicitParents` and B goes under it. Two
        // written entries named "A" are allowed and become siblings.
        if (SceneObject* existing = FindChild(at, parts.back()); existing && implicitParents.count(existing))
            return Fail("object " + Quote(existing->Path()) + ": defined after objects placed under it; define it before them"),
                   nullptr;
        // An instance is charged for the whole tree it copies, not for one object.
        if (!CountObjects(tpl ? TreeSize(tpl->root()) : 1, where)) return nullptr;

        std::unique_ptr<SceneObject> owned =
            tpl ? World::CloneDetached(tpl->root(), parts.back()) : std::make_unique<SceneObject>(parts.back());
        // Taken while `owned` still holds the object, because both branches below move it away.
        SceneObject* obj = owned.get();
        if (ownedRoot) *ownedRoot = std::move(owned);
        else Attach(std::move(owned), at);
        const std::string ctx = "object " + Quote(obj->Path());

        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            static const std::vector<std::string> kKeys = {"name", "tag", "layer", "active", "position", "rotation",
                                                           "scale", "components", "children"};
            // The list serves both the check and the error message. A new object key must be added
            // to it, or files that use the key are refused as having an unknown one.
            if (IsComment(key) || std::find(kKeys.begin(), kKeys.end(), key) != kKeys.end()) continue;
            if (isInstance && (key == "template" || key == "fields")) continue;
            // Only an object without "template" gets this far with "fields"; it has its own
            // message because the mistake is easy to make.
            if (key == "fields")
                return Fail(ctx + ": \"fields\" overrides fields of a template and needs \"template\"; "
                                  "give a component its fields in \"components\""),
                       nullptr;
            return Fail(ctx + ": unknown key " + Quote(key) + " (an object has " + Join(kKeys) + ", template, fields)"), nullptr;
        }
        // Only keys that are present are applied, so an instance keeps the template's value for
        // each key it leaves out.
        if (!ReadObjectKeys(j, *obj, ctx)) return nullptr;
        if (j.contains("components")) {
            const json& list = j["components"];
            if (!list.is_array()) return Fail(ctx + ": \"components\": expected an array, got " + DescribeJson(list)), nullptr;
            // Counts the components the object already has as well as the listed ones, and does so
            // before any of the listed ones is made.
            if (obj->components().size() + list.size() > kMaxComponentsPerObject)
                return Fail(ctx + ": \"components\": the object holds more than " +
                            std::to_string(kMaxComponentsPerObject) + " components"),
                       nullptr;
            // On an instance the listed components are added to the template's; they do not
            // replace them.
            for (size_t i = 0; i < list.size(); ++i)
                if (!MakeComponent(list[i], *obj, ctx, i)) return nullptr;
        }
        // Runs after "components", so an override can also reach a component added just above. Its
        // fields are queued later too, so where both set the same field the override is read last
        // and wins.
        if (isInstance && j.contains("fields") && !QueueOverrides(j["fields"], *obj, ctx)) return nullptr;
        if (j.contains("children")) {
            const json& list = j["children"];
            if (!list.is_array()) return Fail(ctx + ": \"children\": expected an array, got " + DescribeJson(list)), nullptr;
            // `ownedRoot` is nullptr here even inside a template: only the top object is handed
            // out, and its children are attached to it.
            for (size_t i = 0; i < list.size(); ++i)
                if (!Place(list[i], obj, nullptr, ctx + ": children[" + std::to_string(i) + "]")) return nullptr;
        }
        return obj;
    }

    // These values are read at once, in pass 1, and not queued. Each key is optional, and an
    // absent one leaves the object's value untouched.
    bool ReadObjectKeys(const json& j, SceneObject& obj, const std::string& ctx) {
        std::string err;
        if (j.contains("tag")) {
            if (!j["tag"].is_string()) return Fail(ctx + ": \"tag\": expected a text, got " + DescribeJson(j["tag"]));
            obj.tag = j["tag"].get<std::string>();
        }
        if (j.contains("layer")) {
            const json& l = j["layer"];
            int layer = -1;
            if (l.is_string()) {
                layer = Layers::NameToLayer(l.get<std::string>());
                if (layer < 0)
                    return Fail(ctx + ": \"layer\": unknown layer " + DescribeJson(l) + " (known: " + Layers::KnownNames() + ")");
            } else if (l.is_number_integer() && l.get<long long>() >= 0 && l.get<long long>() < Layers::kCount) {
                // The range was checked on the wide value, so narrowing cannot wrap: 4294967297 is
                // refused instead of turning into layer 1. A number written as 3.0 is not an
                // integer to the JSON library and is refused as well.
                layer = l.get<int>();
            } else {
                return Fail(ctx + ": \"layer\": expected a layer name or a number 0-31, got " + DescribeJson(l));
            }
            obj.layer = layer;
        }
        if (j.contains("active")) {
            if (!j["active"].is_boolean()) return Fail(ctx + ": \"active\": expected true or false, got " + DescribeJson(j["active"]));
            obj.SetActiveFlag(j["active"].get<bool>());  // not live: only the flag changes
        }
        Transform& t = obj.transform();
        if (j.contains("position")) {
            err = FieldCodec<Vector3>::Read(t.localPosition, j["position"], resolver);
            if (!err.empty()) return Fail(ctx + ": \"position\": " + err);
            // A shape far out stretches every spatial query; the field is a few dozen units wide.
            const Vector3& p = t.localPosition;
            // The comparison is negated on purpose: NaN compares false with everything, so this
            // form refuses it, while `fabs(c) > kMaxPosition` would let it through.
            for (const float c : {p.x, p.y, p.z})
                if (!(std::fabs(c) <= kMaxPosition)) {
                    // %g keeps large values short, such as 1e+06, where std::to_string would write
                    // 1000000.000000.
                    char text[64];
                    std::snprintf(text, sizeof text, "%g", static_cast<double>(c));
                    return Fail(ctx + ": \"position\": " + text + " is beyond " +
                                std::to_string(static_cast<int>(kMaxPosition)) + " world units");
                }
        }
        if (j.contains("rotation")) {
            err = FieldCodec<Quaternion>::Read(t.localRotation, j["rotation"], resolver);
            if (!err.empty()) return Fail(ctx + ": \"rotation\": " + err + " (Euler degrees)");
        }
        if (j.contains("scale")) {
            const json& s = j["scale"];
            // A lone number goes to Vector3's one-value constructor; anything else has to read as
            // a vector.
            if (s.is_number()) t.localScale = Vector3(s.get<float>());
            else if (err = FieldCodec<Vector3>::Read(t.localScale, s, resolver); !err.empty())
                return Fail(ctx + ": \"scale\": " + err + " (or one number)");
        }
        return true;
    }

    // Checks the entry before it creates anything, then attaches the component and queues its
    // fields for FillAll. Messages use the index until the type is known, and the type name after
    // that.
    bool MakeComponent(const json& c, SceneObject& obj, const std::string& ctx, size_t index) {
        const std::string where = ctx + ": components[" + std::to_string(index) + "]";
        if (!c.is_object()) return Fail(where + ": expected an object, got " + DescribeJson(c));
        if (!c.contains("type") || !c["type"].is_string()) return Fail(where + ": the component has no \"type\"");
        const std::string type = c["type"].get<std::string>();
        const std::string cctx = ctx + ": component " + type;
        const TypeInfo* info = TypeRegistry::Find(type);
        if (!info) return Fail(cctx + ": unknown component type");
        if (!info->isComponent) return Fail(cctx + ": " + type + " is not a component type");
        if (!info->create) return Fail(cctx + ": " + type + " cannot be made from content (abstract, or no default constructor)");
        for (auto it = c.begin(); it != c.end(); ++it)
            if (!IsComment(it.key()) && it.key() != "type" && it.key() != "enabled" && it.key() != "fields")
                return Fail(cctx + ": unknown key " + Quote(it.key()) + " (a component has type, enabled, fields)");
        std::unique_ptr<Object> made = info->create();
        // `made` keeps ownership until the cast has succeeded, so an object of the wrong type is
        // freed on the early return. Only then does ownership pass to a pointer of the component
        // type.
        auto* comp = dynamic_cast<Component*>(made.get());
        if (!comp) return Fail(cctx + ": " + type + " is not a component type");
        made.release();
        std::unique_ptr<Component> owned(comp);
        if (c.contains("enabled")) {
            if (!c["enabled"].is_boolean()) return Fail(cctx + ": \"enabled\": expected true or false, got " + DescribeJson(c["enabled"]));
            owned->SetEnabled(c["enabled"].get<bool>());  // not attached: only the flag changes
        }
        obj.AttachComponent(std::move(owned));  // not live: no lifecycle
        if (c.contains("fields")) {
            if (!c["fields"].is_object()) return Fail(cctx + ": \"fields\": expected an object, got " + DescribeJson(c["fields"]));
            // Queued and not read, because a field may name an object that has not been placed
            // yet. `comp` stays usable after the move above, since the object now owns the
            // component.
            fills.push_back({comp, info, &c["fields"], &obj, type});
        }
        return true;
    }

    // "fields": {"Building": {...}} on a template instance.
    bool QueueOverrides(const json& overrides, SceneObject& obj, const std::string& ctx) {
        // Matches each key with a component of the instance's root object; children of the
        // instance are not searched. The key may name a base type, in which case a component of a
        // derived type matches.
        if (!overrides.is_object())
            return Fail(ctx + ": \"fields\": expected {\"ComponentType\": {fields}}, got " + DescribeJson(overrides));
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            const std::string& type = it.key();
            if (IsComment(type)) continue;
            const std::string cctx = ctx + ": component " + type;
            const TypeInfo* want = TypeRegistry::Find(type);
            // Whether the type can be created is not asked, because nothing is created: an
            // abstract base is a valid key here.
            if (!want || !want->isComponent) return Fail(cctx + ": unknown component type");
            if (!it.value().is_object()) return Fail(cctx + ": expected an object of fields, got " + DescribeJson(it.value()));
            Component* target = nullptr;
            const TypeInfo* targetInfo = nullptr;
            for (const auto& c : obj.components()) {
                const TypeInfo* ti = TypeRegistry::FindFor(*c);
                // A component whose type is not registered has no TypeInfo and is passed over.
                if (ti && IsSameOrDerived(ti->type, want->type)) {
                    target = c.get();
                    // The component's own type is stored, not the one the key named, so an
                    // override written under a base type can still set fields that the derived
                    // type declares.
                    targetInfo = ti;
                    // The first match in component order is taken, so of two components of the
                    // same type only the first can be overridden.
                    break;
                }
            }
            if (!target) return Fail(cctx + ": the template's root object has no " + type + " component to override");
            fills.push_back({target, targetInfo, &it.value(), &obj, type});
        }
        return true;
    }

    // Pass 2: every queued field, now that every object exists.
    bool FillAll() {
        // Runs in queue order, so the later of two values for one field stays. Reading a field may
        // load other files, but each of those uses a Build of its own, so this list does not
        // change during the loop.
        for (const Fill& f : fills) {
            const std::string ctx = f.owner ? "object " + Quote(f.owner->Path()) + ": component " + f.typeName : "asset " + f.typeName;
            const std::vector<const FieldInfo*> all = TypeRegistry::AllFields(*f.type);
            for (auto it = f.fields->begin(); it != f.fields->end(); ++it) {
                const std::string& key = it.key();
                if (IsComment(key)) continue;
                const FieldInfo* field = nullptr;
                // Searches from the back: if a name occurs more than once among the type's fields,
                // the last one listed is used.
                for (auto fi = all.rbegin(); fi != all.rend() && !field; ++fi)
                    if ((*fi)->name == key) field = *fi;
                if (!field) {
                    std::vector<std::string> names;
                    for (const FieldInfo* fi : all) names.push_back(fi->name);
                    return Fail(ctx + ": field " + Quote(key) + ": unknown field (" + f.typeName +
                                (names.empty() ? std::string(" has no authored fields") : " has " + Join(names)) + ")");
                }
                std::string err;
                // Turns an exception from a field reader into an ordinary error that names the
                // object and the field, so that it takes the same way out as other failures.
                try {
                    err = field->read(*f.target, it.value(), resolver);
                } catch (const std::exception& e) {
                    err = std::string("cannot read the value: ") + e.what();
                }
                if (!err.empty()) return Fail(ctx + ": field " + Quote(key) + ": " + err);
            }
        }
        return true;
    }
};

// ---- transactions ------------------------------------------------------------------

ContentDatabase::Transaction::Transaction(ContentDatabase& d) : db(d), outer(d._depth++ == 0) {
    // The depth is compared before it is raised, so only the first transaction on the stack is the
    // outer one. It frees what an earlier failed load left behind; nested ones must not, since the
    // running load may still hold such pointers.
    if (outer) {
        db.ReleaseRetired();
        db._newTemplates.clear();
        db._newAssets.clear();
    }
}

// Only lowers the depth. Rolling back is the work of Finish, so each way out of a load has to call
// it.
ContentDatabase::Transaction::~Transaction() { --db._depth; }

// In a nested transaction this only passes `ok` back; the outermost one decides what happens to
// the cached entries. Returning `ok` lets callers finish and return in one statement.
bool ContentDatabase::Transaction::Finish(bool ok) {
    if (outer && !ok) {
        // Drop everything this load cached: it may point at what failed.
        for (const auto& p : db._newTemplates)
            if (auto it = db._templates.find(p); it != db._templates.end()) {
                // A listed path can be gone from the map already, because a template whose fields
                // failed was retired on the spot. Entries are moved and not destroyed, since other
                // objects of the failed load may still point to them.
                db._retiredTemplates.push_back(std::move(it->second));
                db._templates.erase(it);
            }
        for (const auto& p : db._newAssets)
            if (auto it = db._assets.find(p); it != db._assets.end()) {
                db._retiredAssets.push_back(std::move(it->second));
                db._assets.erase(it);
            }
    }
    if (outer) {
        db._newTemplates.clear();
        db._newAssets.clear();
    }
    return ok;
}

// Covers failed loads only. What SetRoot puts aside is held in separate lists and stays.
void ContentDatabase::ReleaseRetired() {
    _retiredTemplates.clear();
    _retiredAssets.clear();
}

// ---- the database ---------------------------------------------------------------------

ContentDatabase::ContentDatabase(fs::path root) { SetRoot(std::move(root)); }

ContentDatabase::~ContentDatabase() = default;

// Goes up two levels from the program: /opt/game/bin/app gives /opt/game/share/brightkeep/content.
// The result is empty when the catalogue is not there, and the error_code form turns a file system
// error into the same answer instead of an exception.
fs::path ContentDatabase::InstalledRoot(const fs::path& executable) {
    if (executable.empty()) return {};
    std::error_code ec;
    const fs::path root = executable.parent_path().parent_path() / "share" / "brightkeep" / "content";
    // The catalogue marks a content root; a stray share/brightkeep folder without one is not it.
    return fs::is_regular_file(root / "catalogue.json", ec) ? root : fs::path();
}

// On Linux /proc/self/exe is a link to the running program. On other platforms, or if the link
// cannot be read, the path is empty, which InstalledRoot answers with an empty root.
fs::path ContentDatabase::RunningExecutable() {
#ifdef __linux__
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return self;
#endif
    return {};
}

// The first match wins: the environment variable, then on the web the packed folder, elsewhere the
// installed content, the folder set at build time, and last "content" in the working directory.
// The folder chosen is not checked here, except in the installed case.
fs::path ContentDatabase::DefaultRoot() {
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("BRIGHTKEEP_CONTENT"); env && *env) return fs::path(env);
#ifdef __EMSCRIPTEN__
    return fs::path("/content");  // packed into the page's file system at this path
#else
    if (fs::path installed = InstalledRoot(RunningExecutable()); !installed.empty()) return installed;
#ifdef BRIGHTKEEP_CONTENT_DIR
    return fs::path(BRIGHTKEEP_CONTENT_DIR);
#else
    return fs::path("content");
#endif
#endif
}

ContentDatabase& ContentDatabase::Install(World& world, fs::path root) {
    if (ContentDatabase* existing = Of(world)) {
        // Installing again with the same root keeps the caches. Paths are compared as written, so
        // "content" and "./content" count as different roots and drop them.
        if (existing->_root != root) existing->SetRoot(std::move(root));
        return *existing;
    }
    auto db = std::make_unique<ContentDatabase>(std::move(root));
    // Taken before `db` is moved into the world; the pointer is empty afterwards.
    ContentDatabase& ref = *db;
    ref._world = &world;
    world.AddSystem(std::move(db), typeid(ContentDatabase));
    // The callback holds a reference to the database, so it may be used only as long as the world
    // keeps that system.
    world.SetSceneSource([&ref](const std::string& name, Scene& into, std::string& error) {
        return ref.BuildScene(name, into, error);
    });
    return ref;
}

ContentDatabase* ContentDatabase::Of(const World& world) { return world.FindSystem<ContentDatabase>(); }

// Prefers the root of the database installed in the current world, and falls back to the default
// when there is no world or it has no database.
fs::path ContentDatabase::CurrentRoot() {
    if (World::HasCurrent())
        if (const ContentDatabase* db = Of(World::Current())) return db->root();
    return DefaultRoot();
}

// Entries loaded under the old root are put aside instead of freed, so pointers handed out earlier
// stay valid. The caches must start empty, because the same relative path can now mean a different
// file.
void ContentDatabase::SetRoot(fs::path root) {
    for (auto& [_, t] : _templates) _oldTemplates.push_back(std::move(t));
    for (auto& [_, a] : _assets) _oldAssets.push_back(std::move(a));
    _templates.clear();
    _assets.clear();
    _root = std::move(root);
    _rootName = RootName(_root);
}

// Gives the short folder name that messages begin with. "/srv/content/" has an empty last part
// because of the trailing slash, so the parent's name, "content", is taken; for "/" both are empty
// and the whole path is used.
std::string ContentDatabase::RootName(const fs::path& root) {
    const fs::path normal = root.lexically_normal();
    std::string name = normal.filename().string();
    if (name.empty()) name = normal.parent_path().filename().string();
    if (name.empty()) name = normal.string();
    return name;
}

// Makes the one spelling used as cache key: "data//units/./a.json" becomes "data/units/a.json". An
// empty result means failure with `error` set; on success `error` is left alone, which
// LoadTemplate and LoadAsset rely on when they test it.
std::string ContentDatabase::NormalizePath(std::string_view path, std::string& error) {
    if (path.empty()) {
        error = "an empty content path";
        return {};
    }
    // The colon test catches drive letters such as "C:". A backslash is refused anywhere in the
    // path, so only "/" separates parts.
    if (path[0] == '/' || path[0] == '~' || path.find('\\') != std::string_view::npos ||
        (path.size() > 1 && path[1] == ':')) {
        error = "content path " + Quote(path) + " is absolute; paths are relative to the content root";
        return {};
    }
    std::string out;
    for (const std::string& part : SplitPath(path)) {
        if (part.empty() || part == ".") continue;
        // Refused even where the result would stay inside the root, as in "data/a/../b.json".
        if (part == "..") {
            error = "content path " + Quote(path) + " climbs out with \"..\"; paths stay inside the content root";
            return {};
        }
        out += (out.empty() ? "" : "/") + part;
    }
    if (out.empty()) error = "content path " + Quote(path) + " names no file";
    return out;
}

std::string ContentDatabase::DisplayName(const std::string& contentPath) const { return _rootName + "/" + contentPath; }

// The public loaders report through this, so a failure is logged once, at the entry point. The
// internal functions only pass text upward, and BuildScene hands its text to the caller without
// logging it.
void ContentDatabase::Fail(const std::string& message, std::string* error) const {
    Log::Error(message);
    if (error) *error = message;
}

// Each failure puts the file's display name in front of the problem, so callers can pass the text
// on as it is.
bool ContentDatabase::ReadJson(const std::string& path, json& out, std::string& error) const {
    const std::string name = DisplayName(path);
    std::string problem;
    const fs::path full = Files::ResolveUnderRoot(_root, path, problem);
    if (full.empty()) {
        error = name + ": " + problem + "; content stays inside the content root";
        return false;
    }
    std::string text;
    switch (Files::ReadRegularFile(full, Files::kMaxContentFileBytes, text, problem)) {
        case Files::ReadStatus::Ok: break;
        case Files::ReadStatus::NotFound: error = name + ": no such file"; return false;
        case Files::ReadStatus::Refused: error = name + ": " + problem; return false;
    }
    if (!ParseJsonText(text, out, problem)) {
        error = name + ": " + problem;
        return false;
    }
    return true;
}

// Tells whether the file exists, not whether it would load. The empty name is tested separately
// because it would otherwise ask for "scenes/.json".
bool ContentDatabase::HasScene(std::string_view name) const {
    std::string err;
    std::string path = NormalizePath("scenes/" + std::string(name) + ".json", err);
    std::error_code ec;
    return !path.empty() && !name.empty() && fs::is_regular_file(FullPath(path), ec);
}

bool ContentDatabase::BuildScene(const std::string& name, Scene& into, std::string& error) {
    Transaction tx(*this);
    // Checked on the raw name, since NormalizePath sees it only behind "scenes/": there a leading
    // slash would collapse, and "/x" would quietly load scene "x".
    if (name.empty() || name.find("..") != std::string::npos || name[0] == '/') {
        error = "scene name " + Quote(name) + " is not a valid scene name";
        return tx.Finish(false);
    }
    const std::string path = NormalizePath("scenes/" + name + ".json", error);
    if (path.empty()) return tx.Finish(false);
    // Declared before the Build, whose queued fields point into this document.
    json doc;
    if (!ReadJson(path, doc, error)) return tx.Finish(false);
    Build b(*this, DisplayName(path), Resolver::Mode::Scene, &into);
    // Copies out the first error that the Build recorded. In the returns below, `b.Fail` records
    // the message and `fail()` supplies the return value.
    auto fail = [&] {
        error = b.error;
        return tx.Finish(false);
    };
    if (!doc.is_object()) return b.Fail("expected a scene {\"scene\": name, \"objects\": [...]}, got " + DescribeJson(doc)), fail();
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (!IsComment(it.key()) && it.key() != "scene" && it.key() != "objects")
            return b.Fail("unknown key " + Quote(it.key()) + " (a scene has scene, objects)"), fail();
    // The name inside the file is optional, but if present it must equal the requested one, so a
    // file copied or renamed without editing is noticed.
    if (doc.contains("scene") && (!doc["scene"].is_string() || doc["scene"].get<std::string>() != name))
        return b.Fail("\"scene\": the file names scene " + DescribeJson(doc["scene"]) + " but is loaded as " + Quote(name)), fail();
    if (doc.contains("objects")) {
        const json& objects = doc["objects"];
        if (!objects.is_array()) return b.Fail("\"objects\": expected an array, got " + DescribeJson(objects)), fail();
        for (size_t i = 0; i < objects.size(); ++i)
            if (!b.Place(objects[i], nullptr, nullptr, "objects[" + std::to_string(i) + "]")) return fail();
    }
    // Waits until the whole list is placed, so an object can refer to one further down the file.
    if (!b.FillAll()) return fail();
    return tx.Finish(true);
}

Template* ContentDatabase::LoadTemplateInternal(const std::string& path, std::string& error, bool toClone) {
    // Tested before the cache, because a template whose fields are being read is cached already
    // but must not be cloned yet. While its objects are still being placed it is not cached, so
    // even a plain reference fails: A places B, and a field of B refers to A.
    if (_templatesBuilding.count(path)) {
        auto it = _templates.find(path);
        if (!toClone && it != _templates.end()) return it->second.get();  // its fields are being read: a pointer is fine
        error = DisplayName(path) + ": template cycle: the template is still being built when " +
                (toClone ? std::string("an object instantiates it") : std::string("a field refers to it"));
        return nullptr;
    }
    if (auto it = _templates.find(path); it != _templates.end()) return it->second.get();

    json doc;
    if (!ReadJson(path, doc, error)) return nullptr;
    _templatesBuilding.insert(path);
    // Takes the path off the building set on each way out below, failures included. A path left
    // behind would make later loads of it report a cycle.
    struct Done {
        std::set<std::string, std::less<>>& set;
        const std::string& path;
        ~Done() { set.erase(path); }
    } done{_templatesBuilding, path};

    Build b(*this, DisplayName(path), Resolver::Mode::Template, nullptr);
    std::unique_ptr<SceneObject> root;
    if (!b.Place(doc, nullptr, &root, "the template")) {
        error = b.error;
        return nullptr;
    }
    auto tpl = std::make_unique<Template>(path, std::move(root));
    Template* raw = tpl.get();
    // Cached after its objects exist and before its fields are read, so that a field may refer to
    // the very template it belongs to.
    _templates[path] = std::move(tpl);
    _newTemplates.push_back(path);
    // Object paths in the fields start at this root, so it has to be set before FillAll.
    b.resolver.SetTemplateRoot(&raw->root());
    if (!b.FillAll()) {
        error = b.error;
        auto it = _templates.find(path);
        // Moved and not destroyed, because templates or assets loaded while the fields were read
        // may point to it. The next outermost transaction frees it.
        _retiredTemplates.push_back(std::move(it->second));
        _templates.erase(it);
        return nullptr;
    }
    return raw;
}

DataAsset* ContentDatabase::LoadAssetInternal(const std::string& path, std::string& error, const json* preparsed) {
    if (auto it = _assets.find(path); it != _assets.end()) return it->second.get();  // also while its fields are read
    json parsed;
    // LoadAssets passes in the document it has already parsed to check type and labels, which
    // saves a second read. That document has to outlive this call.
    if (!preparsed) {
        if (!ReadJson(path, parsed, error)) return nullptr;
        preparsed = &parsed;
    }
    const json& doc = *preparsed;
    Build b(*this, DisplayName(path), Resolver::Mode::Asset, nullptr);
    auto fail = [&](const std::string& message) {
        b.Fail(message);
        error = b.error;
        return nullptr;
    };
    if (!doc.is_object()) return fail("expected a data asset {\"type\": ..., \"fields\": {...}}, got " + DescribeJson(doc));
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (!IsComment(it.key()) && it.key() != "type" && it.key() != "labels" && it.key() != "fields")
            return fail("unknown key " + Quote(it.key()) + " (a data asset has type, labels, fields)");
    if (!doc.contains("type") || !doc["type"].is_string()) return fail("the data asset has no \"type\"");
    const std::string type = doc["type"].get<std::string>();
    const TypeInfo* info = TypeRegistry::Find(type);
    if (!info) return fail("asset " + type + ": unknown data asset type");
    if (info->isComponent) return fail("asset " + type + ": " + type + " is a component type, not a data asset type");
    if (!info->create) return fail("asset " + type + ": " + type + " cannot be made from content (abstract, or no default constructor)");
    std::vector<std::string> labels;
    if (doc.contains("labels")) {
        const json& l = doc["labels"];
        if (!l.is_array()) return fail("asset " + type + ": \"labels\": expected an array of texts, got " + DescribeJson(l));
        for (const json& e : l) {
            if (!e.is_string()) return fail("asset " + type + ": \"labels\": expected an array of texts, got " + DescribeJson(l));
            labels.push_back(e.get<std::string>());
        }
    }
    if (doc.contains("fields") && !doc["fields"].is_object())
        return fail("asset " + type + ": \"fields\": expected an object, got " + DescribeJson(doc["fields"]));
    std::unique_ptr<Object> made = info->create();
    auto* asset = dynamic_cast<DataAsset*>(made.get());
    // Catches a registered type that is neither a component nor a data asset. `made` still owns
    // the object here and frees it.
    if (!asset) return fail("asset " + type + ": " + type + " is not a data asset type (it does not derive from DataAsset)");
    made.release();
    asset->assetPath = path;
    asset->labels = std::move(labels);
    _assets[path] = std::unique_ptr<DataAsset>(asset);  // before its fields: assets may refer to each other
    _newAssets.push_back(path);
    if (doc.contains("fields")) {
        // No scene object owns an asset, so the owner is nullptr and FillAll begins its messages
        // with the asset's type instead of an object path.
        b.fills.push_back({asset, info, &doc["fields"], nullptr, type});
        if (!b.FillAll()) {
            error = b.error;
            auto it = _assets.find(path);
            // Assets read along the way may already refer to this one, so it is retired and stays
            // in memory until the next outermost load begins.
            _retiredAssets.push_back(std::move(it->second));
            _assets.erase(it);
            return nullptr;
        }
    }
    return asset;
}

Template* ContentDatabase::LoadTemplate(std::string_view path, std::string* error) {
    Transaction tx(*this);
    std::string err;
    std::string p = NormalizePath(path, err);
    // `err` doubles as the flag: it is empty only if the path passed both checks, and only then is
    // the load tried.
    if (!p.empty() && !StartsWith(p, "templates/")) err = Quote(path) + " is not a template path (templates live under templates/)";
    // Asks for a template that is ready to clone, so the caller does not receive one whose fields
    // are still being read.
    Template* t = err.empty() ? LoadTemplateInternal(p, err, true) : nullptr;
    // The caches are put in order before the error is logged and copied out.
    if (!tx.Finish(t != nullptr)) Fail(err, error);
    return t;
}

DataAsset* ContentDatabase::LoadAsset(std::string_view path, std::string* error) {
    Transaction tx(*this);
    std::string err;
    std::string p = NormalizePath(path, err);
    // The folder decides which loader a path belongs to, so a template path is refused here before
    // any file is opened.
    if (!p.empty() && !StartsWith(p, "data/")) err = Quote(path) + " is not a data asset path (data assets live under data/)";
    DataAsset* a = err.empty() ? LoadAssetInternal(p, err) : nullptr;
    if (!tx.Finish(a != nullptr)) Fail(err, error);
    return a;
}

bool ContentDatabase::LoadAssets(std::string_view typeName, std::string_view label, std::vector<DataAsset*>& out,
                                 std::string* error) {
    // Gives all matches or none: `out` is extended only at the end, and one file that cannot be
    // read or typed fails the whole query, even if its type was not asked for.
    Transaction tx(*this);
    const TypeInfo* want = TypeRegistry::Find(typeName);
    if (!want || want->isComponent) {
        tx.Finish(false);
        Fail("LoadAssets: " + Quote(typeName) + " is not a data asset type", error);
        return false;
    }
    std::vector<std::string> paths;
    std::error_code ec;
    const fs::path dataDir = _root / "data";
    // The error_code forms do not throw. If the data folder does not exist, the loop does not run
    // and the query succeeds with no results.
    for (fs::recursive_directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
        // Written relative to the root with forward slashes, such as "data/units/a.json", so that
        // it equals the key under which the asset is cached.
        paths.push_back(it->path().lexically_relative(_root).generic_string());
    }
    // Directory order is unspecified. Sorting fixes the order of the results and, with several bad
    // files, which of them is reported.
    std::sort(paths.begin(), paths.end());
    std::vector<DataAsset*> found;
    std::string err;
    for (const std::string& path : paths) {
        DataAsset* asset = nullptr;
        if (auto it = _assets.find(path); it != _assets.end()) {
            asset = it->second.get();
            // A cached asset is judged by its real type and its labels. One not loaded yet is
            // judged from its JSON below, so files that do not match are not built.
            if (!IsSameOrDerived(typeid(*asset), want->type)) continue;
            if (!label.empty() && !asset->HasLabel(label)) continue;
        } else {
            json doc;
            // Leaving the loop with `err` set is how the rest of this loop signals failure; it is
            // handled once, after the loop.
            if (!ReadJson(path, doc, err)) break;
            if (!doc.is_object() || !doc.contains("type") || !doc["type"].is_string()) {
                err = DisplayName(path) + ": the data asset has no \"type\"";
                break;
            }
            const TypeInfo* ti = TypeRegistry::Find(doc["type"].get<std::string>());
            if (!ti) {
                err = DisplayName(path) + ": asset " + doc["type"].get<std::string>() + ": unknown data asset type";
                break;
            }
            if (!IsSameOrDerived(ti->type, want->type)) continue;
            if (!label.empty()) {
                // Labels of the wrong shape are this asset's error (the full load below names the file and
                // field), never a quiet miss of the query.
                const json labels = doc.value("labels", json::array());
                const bool wellFormed = labels.is_array() && std::all_of(labels.begin(), labels.end(),
                                                                         [](const json& l) { return l.is_string(); });
                // An asset without "labels" counts as having an empty list and is passed over when
                // a label is asked for.
                if (wellFormed && std::find(labels.begin(), labels.end(), json(label)) == labels.end()) continue;
            }
            asset = LoadAssetInternal(path, err, &doc);
            if (!asset) break;
        }
        found.push_back(asset);
    }
    if (!err.empty()) {
        tx.Finish(false);
        Fail(err, error);
        return false;
    }
    tx.Finish(true);
    out.insert(out.end(), found.begin(), found.end());
    return true;
}

// Looks only in the caches and reads no file. An invalid path is simply not loaded, and its error
// text is dropped.
bool ContentDatabase::IsLoaded(std::string_view path) const {
    std::string err;
    std::string p = NormalizePath(path, err);
    return !p.empty() && (_templates.count(p) > 0 || _assets.count(p) > 0);
}

// The pointers are borrowed: the database keeps ownership of the assets.
std::vector<DataAsset*> ContentDatabase::LoadedAssets() const {
    std::vector<DataAsset*> out;
    for (const auto& [_, a] : _assets) out.push_back(a.get());
    return out;
}

}  // namespace Engine
