// Every registered type of the game, driven by the type registry itself: a
// clone keeps every authored field, content values outside a field's range or
// outside an enumeration's registered values are refused with a message that
// names file, object, component and field, and the shipped content loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "ContentRoot.h"
#include "Harness.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/navigation/NavSurface.h"
#include "engine/render/MeshRenderer.h"

using namespace Engine;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Resolves every reference to a probe: objects to one object carrying a
// component of every registered type, an asset path to an asset of the type
// it names, any template to one template.
class ProbeContext final : public FieldContext {
public:
    // Types whose create is null are skipped, since there is nothing to build. The factory returns
    // a plain Object, so the isComponent check has to come before the static_cast, and release()
    // hands ownership from the Object pointer to the Component pointer that AttachComponent takes.
    ProbeContext() : _probe(std::make_unique<SceneObject>("Probe")) {
        for (const TypeInfo* t : TypeRegistry::AllTypes())
            if (t->isComponent && t->create)
                _probe->AttachComponent(std::unique_ptr<Component>(static_cast<Component*>(t->create().release())));
        _template = std::make_unique<Template>("templates/probe.json", std::make_unique<SceneObject>("ProbeTemplate"));
    }
    SceneObject* ResolveObject(const std::string&, std::string&) override { return _probe.get(); }
    DataAsset* ResolveAsset(const std::string& typeName, std::string& error) override {
        // Looking the name up inserts an empty slot, which a successful call then fills. Later
        // calls with the same name return the same pointer, and a name that failed is simply tried
        // again.
        std::unique_ptr<DataAsset>& slot = _assets[typeName];
        if (!slot) {
            const TypeInfo* t = TypeRegistry::Find(typeName);
            // An unknown name, a component type and a type without a factory all give null here.
            // The dynamic_cast of null is null as well, so the one error below covers these cases
            // and also objects that are not data assets.
            std::unique_ptr<Object> made = t && !t->isComponent && t->create ? t->create() : nullptr;
            if (!dynamic_cast<DataAsset*>(made.get())) {
                error = typeName + " is not a data asset type";
                return nullptr;
            }
            // Ownership moves to the slot only after the cast has passed. On the error path above,
            // `made` still owns the object and frees it.
            slot.reset(static_cast<DataAsset*>(made.release()));
        }
        return slot.get();
    }
    Template* ResolveTemplate(const std::string&, std::string&) override { return _template.get(); }

private:
    std::unique_ptr<SceneObject> _probe;
    std::unique_ptr<Template> _template;
    std::map<std::string, std::unique_ptr<DataAsset>> _assets;
};

// Content values to try on a field until one reads and differs from the
// default. A field none of them fits fails the clone test below: give its
// kind a value here.
std::vector<json> Candidates(const FieldInfo& f) {
    std::vector<json> c;
    // Each name is offered bare and inside a one-element array, so that a single enumeration field
    // and a list of them both find a form they can read.
    if (f.enumNames)
        for (const auto& [name, _] : *f.enumNames) {
            c.push_back(name);
            c.push_back(json::array({name}));
        }
    // Without a range the span is -50 to 50, which gives a = -19, b = 3 and d = 21. With a range
    // the three points lie strictly inside it whenever its ends differ, and they differ from each
    // other, so vectors get unequal parts.
    const double lo = f.range ? f.range->min : -50, hi = f.range ? f.range->max : 50;
    const double a = lo + (hi - lo) * 0.31, b = lo + (hi - lo) * 0.53, d = lo + (hi - lo) * 0.71;
    // The bounds are tried too because flooring can collapse the inner points: for a range of 0 to
    // 1 both a and b floor to 0, and only hi gives a whole 1. A floored value may also fall below
    // lo, in which case its refusal just moves Vary on to the next candidate.
    for (double x : {a, b, lo, hi}) {
        c.push_back(std::floor(x));
        c.push_back(x);
    }
    // Both values are needed, because a switch may be on or off by default and only the opposite
    // one counts as a change.
    c.push_back(true);
    c.push_back(false);
    c.push_back("Varied");
    c.push_back(json::array({"Varied"}));
    c.push_back(json::array({a, b}));
    c.push_back(json::array({a, b, d}));
    c.push_back(json::array({a, b, d, b}));
    c.push_back(json::array({json::array({a, b})}));
    c.push_back(json::array({json::array({a, b, d})}));
    c.push_back("#336699");
    c.push_back({{"normalColor", "#336699"}});
    c.push_back(json::array({{{"time", 1.5}, {"name", "Varied"}}}));
    c.push_back({{"object", "Probe"}});
    c.push_back(json::array({{{"object", "Probe"}}}));
    c.push_back({{"template", "templates/probe.json"}});
    // The type's own name stands in for an asset path, which ProbeContext turns into an asset of
    // that type. A name that makes no data asset gets an error there instead.
    for (const TypeInfo* t : TypeRegistry::AllTypes())
        if (!t->isComponent) {
            c.push_back({{"asset", t->name}});
            c.push_back(json::array({{{"asset", t->name}}}));
        }
    // The built-in clips have to be in place before Names() is read, or the list would lack them
    // and a clip field could run out of values to try.
    AudioClips::EnsureBuiltins();
    for (const std::string& clip : AudioClips::Names()) c.push_back(clip);
    return c;
}

// Sets `f` of `target` to a content value that differs from `pristine`'s.
bool Vary(const FieldInfo& f, Object& target, const Object& pristine, FieldContext& ctx) {
    // Candidates are tried in order and the first that fits wins. An exception from a value of the
    // wrong shape counts as a refusal, just like a filled error, and the error string starts empty
    // on every pass.
    for (const json& value : Candidates(f)) {
        std::string error;
        try {
            error = f.read(target, value, ctx);
        } catch (const std::exception&) {
            continue;
        }
        // Reading without an error is not enough. A value equal to the default would let a clone
        // that drops the field pass unnoticed.
        if (error.empty() && !f.same(target, pristine)) return true;
    }
    return false;
}

TEST(RegisteredTypes, ACloneKeepsEveryRegisteredFieldOfEveryType) {
    Testing::Harness h;
    // The context lives outside the loop because varied fields may point at its probe, template
    // and assets, so it must outlive the objects made in each pass.
    ProbeContext ctx;
    std::vector<std::string> covered;
    for (const TypeInfo* type : TypeRegistry::AllTypes()) {
        if (!type->create) continue;  // abstract: covered through the types that inherit it
        SCOPED_TRACE(type->name);
        // Two instances are made: one has its fields changed, the other stays at the defaults as
        // the measure of what counts as changed.
        std::unique_ptr<Object> original = type->create(), pristine = type->create();
        const std::vector<const FieldInfo*>& fields = TypeRegistry::AllFields(*type);
        // These checks do not stop the test, so one run reports every field that lacks a fitting
        // candidate instead of only the first.
        for (const FieldInfo* f : fields)
            EXPECT_TRUE(Vary(*f, *original, *pristine, ctx))
                << "field \"" << f->name << "\": no test value differs from the default; add one to Candidates";

        std::unique_ptr<Object> copy;
        // Components are copied by their own Clone, while other types have their registered fields
        // copied into a new instance. Both results then go through the same comparison.
        if (type->isComponent) {
            copy = static_cast<const Component&>(*original).Clone();
        } else {
            copy = type->create();
            ASSERT_TRUE(TypeRegistry::CopyFields(*original, *copy));
        }
        ASSERT_NE(copy, nullptr);
        // typeid on the dereferenced pointers compares the dynamic types. This has to hold before
        // the field comparison, which reads both objects as the same registered type.
        ASSERT_EQ(typeid(*copy), typeid(*original));
        for (const FieldInfo* f : fields) EXPECT_TRUE(f->same(*original, *copy)) << "field \"" << f->name << "\" was not cloned";
        covered.push_back(type->name);
    }
    // A registry with missing entries would let the loop above pass while checking little or
    // nothing, so some types are required by name.
    for (const char* name : {"Projectile", "Unit", "Gates", "GameplayManager", "NavSurface", "GameplayDataSO", "CardDataSO"})
        EXPECT_NE(std::find(covered.begin(), covered.end(), name), covered.end()) << name << " is registered and cloned";
}

TEST(RegisteredTypes, AComponentCloneStartsWithNoneOfItsSourcesLiveState) {
    Testing::Harness h;
    SceneObject* source = h.world.CreateObject("Source");
    auto* renderer = source->AddComponent<MeshRenderer>();
    renderer->color = Color(0.2f, 0.4f, 0.6f, 1);
    // This goes through the renderer's material instead of its color field, so it is live state
    // that the clone must not pick up, unlike the color set above.
    renderer->material()->SetColor(MaterialProperty::kColor, Color(1, 0, 0, 1));  // the source's own highlight
    renderer->SetEnabled(false);

    SceneObject* clone = h.world.CloneObject(*source);
    auto* copy = clone->Get<MeshRenderer>();
    EXPECT_EQ(copy->color, renderer->color);
    EXPECT_FALSE(copy->enabled()) << "the enabled switch is authored";
    EXPECT_NE(copy->sharedMaterial(), renderer->sharedMaterial()) << "a clone never draws with its source's own material";
}

// ---- content errors ---------------------------------------------------------------------

class FieldContent : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, and the initialiser of db uses
    // h.world and files.root, so both must stay above it.
    Testing::Harness h;
    Testing::ContentRoot files;
    ContentDatabase* db = &ContentDatabase::Install(h.world, files.root);

    void Write(const std::string& rel, const std::string& text) { files.Write(rel, text); }
    // The error of loading a one-object template "Arrow" with one component.
    std::string TemplateError(const std::string& component, const std::string& fields) {
        // `fields` is pasted in as raw JSON, so callers pass a whole object such as { "speed": 0
        // }. Every call writes to the same path, so a result kept from an earlier case would show
        // up as the wrong message.
        Write("templates/arrow.json",
              R"({ "name": "Arrow", "components": [ { "type": ")" + component + R"(", "fields": )" + fields + " } ] }");
        std::string error;
        EXPECT_EQ(db->LoadTemplate("templates/arrow.json", &error), nullptr) << fields;
        return error;
    }
};

TEST_F(FieldContent, AValueOutsideItsFieldsRangeOrEnumerationIsRefusedByName) {
    // The expected text starts with content/, although the template is asked for by its path below
    // that folder.
    const std::string at = R"(content/templates/arrow.json: object "Arrow": component )";
    struct Case {
        const char* component;
        const char* fields;
        std::string error;
    };
    // Size decides which message applies. For a speed, 1e30 still fits a float and fails the
    // range, while 1e300 is beyond any float and is refused as too large. For an int, 536870912
    // fits and fails the range, while 5000000000 is past 2147483647 and does not fit.
    const Case cases[] = {
        {"Projectile", R"({ "speed": 0 })", at + R"(Projectile: field "speed": 0 is below 0.001 (per second))"},
        {"Projectile", R"({ "speed": -3 })", at + R"(Projectile: field "speed": -3 is below 0.001 (per second))"},
        {"Projectile", R"({ "speed": 1e30 })", at + R"(Projectile: field "speed": 1e+30 is above 10000 (per second))"},
        {"NavSurface", R"({ "agentRadius": 1e30 })", at + R"(NavSurface: field "agentRadius": 1e+30 is above 100 (world units))"},
        {"NavSurface", R"({ "maxAgents": 536870912 })", at + R"(NavSurface: field "maxAgents": 536870912 is above 4096 (agents))"},
        {"NavSurface", R"({ "size": [40, -1, 40] })", at + R"(NavSurface: field "size": y: -1 is below 0 (world units))"},
        {"NavAgent", R"({ "speed": 5000000000 })", at + R"(NavAgent: field "speed": 5000000000 is above 1000 (world units per second))"},
        {"Projectile", R"({ "offset": [0, 1e300, 0] })", at + R"(Projectile: field "offset": 1e+300 is too large for the field)"},
        {"NavAgent", R"({ "radius": 1e300 })", at + R"(NavAgent: field "radius": 1e+300 is too large for the field)"},
        {"ParticleSystem", R"({ "maxParticles": 5000000000 })",
         at + R"(ParticleSystem: field "maxParticles": 5000000000 does not fit the field (-2147483648 to 2147483647))"},
        {"ParticleSystem", R"({ "maxParticles": 1e300 })",
         at + R"(ParticleSystem: field "maxParticles": 1e+300 does not fit the field (-2147483648 to 2147483647))"},
        {"AudioSource", R"({ "output": 99 })",
         at + R"(AudioSource: field "output": 99 is not a value of the field (one of: Master, Master/Music, Master/SFX, Music, SFX))"},
        {"Unit", R"({ "faction": 99 })", at + R"(Unit: field "faction": 99 is not a value of the field (one of: None, Opponent, Player))"},
        {"Unit", R"({ "faction": 1.5 })", at + R"(Unit: field "faction": expected an enumeration name or number, got 1.5)"},
        {"Unit", R"({ "faction": "Neither" })", at + R"(Unit: field "faction": unknown value "Neither" (one of: None, Opponent, Player))"},
        {"Unit", R"({ "_colliderRadius": 0 })", at + R"(Unit: field "_colliderRadius": 0 is below 0.01 (world units))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // The whole message is compared, so changing its wording, a unit or a bound in the
        // registration means changing this table too.
        EXPECT_EQ(TemplateError(c.component, c.fields), c.error);
    }
}

TEST_F(FieldContent, ARegisteredEnumerationNumberAndAValueOnTheBoundAreAccepted) {
    // 4096 is the very limit that the refusal above quotes for maxAgents, so this shows that the
    // bound itself is allowed. The output is given as a number, not a name.
    Write("templates/arrow.json", R"({ "name": "Arrow", "components": [
        { "type": "AudioSource", "fields": { "output": 2, "volume": 0 } },
        { "type": "NavSurface", "fields": { "maxAgents": 4096, "agentRadius": 0.01 } } ] })");
    std::string error;
    Template* t = db->LoadTemplate("templates/arrow.json", &error);
    ASSERT_NE(t, nullptr) << error;
    EXPECT_EQ(t->root().Get<AudioSource>()->output, MixerGroup::SFX);
    EXPECT_EQ(t->root().Get<NavSurface>()->maxAgents, 4096);
}

TEST_F(FieldContent, TheGameplaySettingsAssetIsCheckedAtLoad) {
    // MaxWaves comes first and is acceptable, so the error must single out MergeTime. An asset has
    // no object or component, and its message names the asset type in their place.
    Write("data/gameplay.json", R"({ "type": "GameplayDataSO", "fields": { "MaxWaves": 5, "MergeTime": 0 } })");
    std::string error;
    EXPECT_EQ(db->LoadAsset("data/gameplay.json", &error), nullptr);
    EXPECT_EQ(error, R"(content/data/gameplay.json: asset GameplayDataSO: field "MergeTime": 0 is below 0.001 (seconds))");
}

TEST(ShippedContent, EveryTemplateDataAssetAndSceneLoadsWithinItsRanges) {
    Testing::Harness h;
    ContentDatabase& db = ContentDatabase::Install(h.world);
    const fs::path root = ContentDatabase::DefaultRoot();
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".json") continue;
        // generic_string uses forward slashes on every platform, which both the search for '/'
        // below and the content paths rely on.
        const std::string rel = fs::relative(entry.path(), root).generic_string();
        // The area is the first folder of the path. For a file lying directly in the root, find
        // returns npos and the area becomes the whole file name, which matches no branch and is
        // skipped.
        const std::string area = rel.substr(0, rel.find('/'));
        std::string error;
        if (area == "templates") {
            EXPECT_NE(db.LoadTemplate(rel, &error), nullptr) << error;
        } else if (area == "data") {
            EXPECT_NE(db.LoadAsset(rel, &error), nullptr) << error;
        } else if (area == "scenes") {
            // Scenes are built by bare name, without folder or extension, into a scene that lasts
            // for this pass only.
            Scene scene(entry.path().stem().string());
            EXPECT_TRUE(db.BuildScene(entry.path().stem().string(), scene, error)) << error;
        } else {
            continue;
        }
        ++files;
    }
    // Only files of the three areas are counted, so an empty or misplaced content folder cannot
    // pass by having nothing to load.
    EXPECT_GT(files, 0) << "no content under " << root;
    // This also catches problems that are logged as errors while the load itself still succeeds.
    EXPECT_EQ(h.log.Errors(), 0);
}

}  // namespace
