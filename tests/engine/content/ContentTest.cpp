/*
 * These tests write small JSON files into a temporary content root, load them through a
 * ContentDatabase installed in a harness world, and check the objects, templates and data assets
 * that result. The Fx types registered here give the loader fields of many kinds to fill, and
 * g_creates counts how often their lifecycle starts. Good content is checked value by value; bad
 * content is checked by its exact message and by the world and the caches being as they were
 * before. The last tests cover path rules, the choice of the content root and repeated
 * installation.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "ContentRoot.h"
#include "Harness.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Layers.h"

using namespace Engine;
namespace fs = std::filesystem;

// ---- fixture types ------------------------------------------------------------------

namespace {

// The counter is shared by all tests in the program, so SetUp must clear it before a test compares
// it with an exact number.
int g_creates = 0;  // OnCreate calls of every fixture component

enum class FxSide { Player = 0, Opponent = 1 };

// next lets assets refer to each other, even in a circle, and prefab lets an asset name a
// template; loading one card can therefore bring in several other files.
struct FxCardData : DataAsset {
    int CardID = 0;
    std::string CardName;
    FxCardData* next = nullptr;
    Template* prefab = nullptr;
};

// The fields cover the kinds of value a content file can set: numbers, an enum, a colour, a shared
// asset, references to an object and to a component, a list of references, and a template.
// Defaults matter here, because a field left out of the file must keep them.
struct FxBuilding : Behaviour<FxBuilding> {
    float hitPoints = 100;  // the constructor default stays where content says nothing
    int level = 1;
    FxSide side = FxSide::Player;
    Color tint{1, 1, 1, 1};
    FxCardData* _data = nullptr;
    Ref<SceneObject> target;
    Ref<FxBuilding> partner;
    std::vector<Ref<SceneObject>> spots;
    Template* spawn = nullptr;
    void OnCreate() override { ++g_creates; }
};

// owner refers to a component, but the content names only the object that carries it; the field's
// type decides which component is looked up there.
struct FxGate : Behaviour<FxGate> {
    bool open = false;
    Ref<FxBuilding> owner;
    void OnCreate() override { ++g_creates; }
};

}  // namespace

// The strings are the keys used under "fields" in the JSON below, so renaming one means changing
// the content and the expected messages with it.
BK_REGISTER_TYPE(FxCardData, "FxCardData") {
    t.Field("CardID", &FxCardData::CardID).Field("CardName", &FxCardData::CardName);
    t.Field("next", &FxCardData::next).Field("prefab", &FxCardData::prefab);
}
// The enum names are registered along with the type so that content can say "Opponent" and the
// side field receives FxSide::Opponent.
BK_REGISTER_TYPE(FxBuilding, "FxBuilding") {
    RegisterEnumNames<FxSide>({{"Player", FxSide::Player}, {"Opponent", FxSide::Opponent}});
    t.Field("hitPoints", &FxBuilding::hitPoints).Field("level", &FxBuilding::level).Field("side", &FxBuilding::side);
    t.Field("tint", &FxBuilding::tint).Field("_data", &FxBuilding::_data).Field("target", &FxBuilding::target);
    t.Field("partner", &FxBuilding::partner).Field("spots", &FxBuilding::spots).Field("spawn", &FxBuilding::spawn);
}
// The UnknownField case expects "FxGate has open, owner", so adding, renaming or reordering fields
// here changes that message.
BK_REGISTER_TYPE(FxGate, "FxGate") { t.Field("open", &FxGate::open).Field("owner", &FxGate::owner); }

namespace {

// A world with a content database on a temporary root named "content".
class Content : public ::testing::Test {
protected:
    Testing::Harness h;
    Testing::ContentRoot files;
    // This reference is bound to a member of files, so files has to be declared before it.
    const fs::path& root = files.root;
    ContentDatabase* db = nullptr;

    // Each test gets a fresh world and an empty root. The database is installed before any file
    // exists, and the tests write their files afterwards.
    void SetUp() override {
        g_creates = 0;
        db = &ContentDatabase::Install(h.world, root);
    }
    void Write(const std::string& rel, const std::string& text) { files.Write(rel, text); }
    // The one error a failed load logged.
    std::string OnlyError() {
        // This is EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a
        // value. With a wrong count the helper still returns the first error, so the caller's
        // comparison shows its text too.
        EXPECT_EQ(h.log.Errors(), 1);
        for (const auto& l : h.log.Lines())
            if (l.level == LogLevel::Error) return l.text;
        // With no error logged the result is empty, and the caller's comparison with a full
        // message fails as well.
        return {};
    }
};

// Paths inside a template start at the template's own root name: "Castle/Gate" is the child and
// "Castle" the root itself. They keep that meaning when an instance is given another name. target
// uses the object form of a reference and spots the plain string form, so both are exercised.
const char* kCastleTemplate = R"({
  "name": "Castle", "tag": "Player", "layer": "Placeable",
  "components": [ { "type": "FxBuilding", "fields": {
      "hitPoints": 1000, "target": { "object": "Castle/Gate" }, "spots": ["Castle/Gate", "Castle"] } } ],
  "children": [
    { "name": "Gate", "position": [0, 0, 2],
      "components": [ { "type": "FxGate", "fields": { "owner": { "object": "Castle" } } } ] } ]
})";

}  // namespace

// ---- scenes -----------------------------------------------------------------------

TEST_F(Content, ASceneBuildsObjectsComponentsTransformsAndFields) {
    Write("templates/castle.json", kCastleTemplate);
    Write("data/castle.json", R"({ "type": "FxCardData", "fields": { "CardID": 7, "CardName": "Keep" } })");
    // The scene mixes the ways of writing content: an asset as an object and as a plain string, a
    // layer as a name and as a number, a scale as one number, and an object name that contains a
    // parent path.
    Write("scenes/Battle.json", R"({
      "scene": "Battle",
      "// note": "keys starting with // are comments",
      "objects": [
        { "name": "Managers", "components": [ { "type": "FxBuilding", "enabled": false, "fields": {
            "level": 3, "side": "Opponent", "tint": "#ff0000", "_data": { "asset": "data/castle.json" } } } ] },
        { "name": "Field", "layer": "PlayingField", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2,
          "children": [ { "name": "Hidden", "active": false, "layer": 5 } ] },
        { "name": "Castles/Player", "template": "templates/castle.json", "position": [0, 0, -16],
          "fields": { "FxBuilding": { "_data": "data/castle.json" } } }
      ] })");
    ASSERT_TRUE(h.world.LoadSceneNow("Battle", LoadSceneMode::Single));
    EXPECT_EQ(h.log.Errors(), 0);

    SceneObject* managers = h.world.Find("Managers");
    ASSERT_NE(managers, nullptr);
    auto* m = managers->Get<FxBuilding>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->level, 3);
    EXPECT_EQ(m->hitPoints, 100);  // absent: constructor default
    EXPECT_EQ(m->side, FxSide::Opponent);
    // "#ff0000" gives no alpha, and the colour comes out opaque.
    EXPECT_EQ(m->tint, Color(1, 0, 0, 1));
    EXPECT_FALSE(m->enabled());
    ASSERT_NE(m->_data, nullptr);
    EXPECT_EQ(m->_data->CardName, "Keep");

    SceneObject* field = h.world.Find("Field");
    EXPECT_EQ(field->layer, Layers::NameToLayer("PlayingField"));
    EXPECT_EQ(field->transform().localPosition, Vector3(1, 2, 3));
    // The angle is read back from the stored rotation, so it is compared with a tolerance, while
    // the position is compared exactly.
    EXPECT_NEAR(field->transform().eulerAngles().y, 90, 1e-3);
    // The single number 2 in the file is spread over all three axes.
    EXPECT_EQ(field->transform().localScale, Vector3(2));
    SceneObject* hidden = field->transform().Find("Hidden")->gameObject();
    EXPECT_FALSE(hidden->activeFlag());
    EXPECT_EQ(hidden->layer, 5);

    SceneObject* castle = h.world.Find("Castles/Player");
    ASSERT_NE(castle, nullptr);
    EXPECT_EQ(castle->parentObject()->name, "Castles");  // made as an empty parent
    // Tag and layer come from the template, because the scene entry gives neither; its name and
    // position replace the template's.
    EXPECT_EQ(castle->tag, "Player");
    EXPECT_EQ(castle->layer, Layers::NameToLayer("Placeable"));
    // The world position equals the authored local one because the parent "Castles" was made
    // without an offset of its own.
    EXPECT_EQ(castle->transform().position(), Vector3(0, 0, -16));
    EXPECT_EQ(castle->Get<FxBuilding>()->_data, m->_data);  // one shared asset
    EXPECT_EQ(g_creates, 3);  // Managers' building, the castle's building and gate
}

TEST_F(Content, ReferencesResolveWhateverTheirOrderInTheFile) {
    // A points forward to B and B's child, and B points back to A, so neither order of reading
    // would find every target already built. References can be settled only once all the objects
    // exist. A's partner also names the component, while B's leaves it to the field's type.
    Write("scenes/Refs.json", R"({ "objects": [
        { "name": "A", "components": [ { "type": "FxBuilding", "fields": {
            "target": { "object": "B/Child" }, "partner": { "object": "B", "component": "FxBuilding" },
            "spots": [ "A", "B", { "object": "B/Child" } ] } } ] },
        { "name": "B", "components": [ { "type": "FxBuilding", "fields": { "partner": { "object": "A" } } } ],
          "children": [ { "name": "Child" } ] } ] })");
    ASSERT_TRUE(h.world.LoadSceneNow("Refs", LoadSceneMode::Single));
    auto* a = h.world.Find("A")->Get<FxBuilding>();
    auto* b = h.world.Find("B")->Get<FxBuilding>();
    EXPECT_EQ(a->target.Get(), h.world.Find("B/Child"));
    EXPECT_EQ(a->partner.Get(), b);
    EXPECT_EQ(b->partner.Get(), a);
    // The list mixes plain strings with the object form, and the entries keep the order of the
    // file.
    ASSERT_EQ(a->spots.size(), 3u);
    EXPECT_EQ(a->spots[0].Get(), a->gameObject());
    EXPECT_EQ(a->spots[2].Get(), h.world.Find("B/Child"));
}

// ---- templates ---------------------------------------------------------------------

TEST_F(Content, TemplatesAreCachedNeverLiveAndClonesPointAtTheirOwnObjects) {
    Write("templates/castle.json", kCastleTemplate);
    Template* t = db->LoadTemplate("templates/castle.json");
    ASSERT_NE(t, nullptr);
    // The path is normalized before the lookup: the "./" part drops out, and the same pointer
    // comes back instead of a second copy.
    EXPECT_EQ(db->LoadTemplate("templates/./castle.json"), t);  // cached by path
    EXPECT_FALSE(t->root().IsLive());
    EXPECT_EQ(g_creates, 0);  // a prototype gets no lifecycle calls
    const SceneObject* protoGate = t->root().transform().Find("Gate")->gameObject();
    // The prototype's own references are already resolved, and they point into the prototype.
    // Cloning therefore has to redirect them, which the loop below checks for each clone.
    EXPECT_EQ(t->root().Get<FxBuilding>()->target.Get(), protoGate);

    h.world.CreateScene("Live");
    SceneObject* one = h.world.CloneObject(*t);
    SceneObject* two = h.world.CloneObject(*t, Vector3(5, 0, 0), Quaternion(1, 0, 0, 0));
    EXPECT_TRUE(one->IsLive());
    // Two clones with one building and one gate each make four calls.
    EXPECT_EQ(g_creates, 4);
    for (SceneObject* c : {one, two}) {
        auto* b = c->Get<FxBuilding>();
        SceneObject* gate = c->transform().Find("Gate")->gameObject();
        EXPECT_EQ(b->hitPoints, 1000);
        EXPECT_EQ(b->target.Get(), gate) << "the clone's reference must point at its own gate";
        // owner is a reference to a component inside the copied tree, so it must lead to this
        // clone's building and not to the prototype's.
        EXPECT_EQ(gate->Get<FxGate>()->owner.Get(), b);
        ASSERT_EQ(b->spots.size(), 2u);
        EXPECT_EQ(b->spots[0].Get(), gate);
        // The second entry names the template's root, so in each clone it must be that clone
        // itself, whatever the object is called.
        EXPECT_EQ(b->spots[1].Get(), c);
    }
    // Changing one clone must not write through to the prototype, or every later clone would start
    // with 1 hit point.
    one->Get<FxBuilding>()->hitPoints = 1;
    EXPECT_EQ(t->root().Get<FxBuilding>()->hitPoints, 1000);  // the prototype is untouched
    EXPECT_EQ(two->transform().position(), Vector3(5, 0, 0));
}

TEST_F(Content, FieldOverridesChangeOnlyThatInstanceAndMayReferToTheScene) {
    Write("templates/castle.json", kCastleTemplate);
    // Beside a template, "fields" changes components that the template's root already has, while
    // "components" and "children" add to it. Paths in an override are looked up in the scene, so
    // Strong can refer to Weak although Weak is defined after it.
    Write("scenes/Two.json", R"({ "objects": [
        { "name": "Target" },
        { "name": "Strong", "template": "templates/castle.json", "tag": "Opponent",
          "fields": { "FxBuilding": { "hitPoints": 5000, "partner": { "object": "Weak" }, "target": { "object": "Target" } } },
          "components": [ { "type": "FxGate", "fields": { "open": true } } ],
          "children": [ { "name": "Flag" } ] },
        { "name": "Weak", "template": "templates/castle.json" } ] })");
    ASSERT_TRUE(h.world.LoadSceneNow("Two", LoadSceneMode::Single));
    auto* strong = h.world.Find("Strong")->Get<FxBuilding>();
    auto* weak = h.world.Find("Weak")->Get<FxBuilding>();
    EXPECT_EQ(strong->hitPoints, 5000);
    EXPECT_EQ(weak->hitPoints, 1000);
    EXPECT_EQ(strong->partner.Get(), weak);
    // The override replaces the reference to Strong's own gate, while Weak, made from the same
    // template without overrides, still points at its own gate.
    EXPECT_EQ(strong->target.Get(), h.world.Find("Target"));
    EXPECT_EQ(weak->target.Get(), h.world.Find("Weak/Gate"));
    EXPECT_EQ(strong->spots[0].Get(), h.world.Find("Strong/Gate"));  // not overridden: still its own gate
    EXPECT_EQ(h.world.Find("Strong")->tag, "Opponent");
    EXPECT_TRUE(h.world.Find("Strong")->Get<FxGate>()->open);  // the added component
    EXPECT_NE(h.world.Find("Strong/Flag"), nullptr);
    // The cached template still says 1000, so the 5000 was written to the instance only and later
    // instances are not affected.
    EXPECT_EQ(db->LoadTemplate("templates/castle.json")->root().Get<FxBuilding>()->hitPoints, 1000);
}

TEST_F(Content, ATemplateMayReferToItselfAndNestOtherTemplates) {
    // spawn only points at the template and does not build an instance of it, so a template can
    // name itself. Nesting a template in its own children would never end, and the TemplateCycle
    // case below expects that to be refused.
    Write("templates/unit.json", R"({ "name": "Unit", "components": [ { "type": "FxBuilding", "fields": {
        "spawn": { "template": "templates/unit.json" } } } ] })");
    Write("templates/squad.json", R"({ "name": "Squad", "children": [
        { "template": "templates/unit.json", "name": "Left" }, { "template": "templates/unit.json" } ] })");
    Template* squad = db->LoadTemplate("templates/squad.json");
    ASSERT_NE(squad, nullptr);
    Template* unit = db->LoadTemplate("templates/unit.json");
    EXPECT_EQ(unit->root().Get<FxBuilding>()->spawn, unit);
    // The first child gets the name from the squad file; the second gives none and keeps "Unit"
    // from the template.
    EXPECT_NE(squad->root().transform().Find("Left"), nullptr);
    EXPECT_NE(squad->root().transform().Find("Unit"), nullptr);
    // unit.json is used by two children, by itself and by the direct load, yet it counts once
    // beside squad.json.
    EXPECT_EQ(db->TemplateCount(), 2u);
}

// ---- data assets ---------------------------------------------------------------------

TEST_F(Content, DataAssetsAreSharedMayReferToEachOtherAndAreFoundByLabel) {
    Write("templates/warrior.json", R"({ "name": "Warrior" })");
    // The two cards refer to each other, so loading warrior.json has to make the warrior findable
    // before archer.json is read; otherwise the references would lead round without end.
    Write("data/cards/warrior.json", R"({ "type": "FxCardData", "labels": ["PlayerDeck"], "fields": {
        "CardID": 1, "CardName": "Warrior", "next": { "asset": "data/cards/archer.json" }, "prefab": "templates/warrior.json" } })");
    Write("data/cards/archer.json", R"({ "type": "FxCardData", "labels": ["PlayerDeck", "Ranged"], "fields": {
        "CardID": 2, "next": "data/cards/warrior.json" } })");
    Write("data/cards/boss.json", R"({ "type": "FxCardData", "labels": ["OpponentDeck"], "fields": { "CardID": 9 } })");

    auto* warrior = db->LoadAsset<FxCardData>("data/cards/warrior.json");
    ASSERT_NE(warrior, nullptr);
    // The path is kept relative to the content root, in the same form that references in content
    // files use.
    EXPECT_EQ(warrior->assetPath, "data/cards/warrior.json");
    ASSERT_NE(warrior->next, nullptr);
    EXPECT_EQ(warrior->next->next, warrior);  // a cycle of assets is fine
    EXPECT_EQ(warrior->prefab, db->LoadTemplate("templates/warrior.json"));
    EXPECT_TRUE(warrior->HasLabel("PlayerDeck"));

    std::vector<DataAsset*> deck;
    // Loading by label gives back the assets already in the cache, so the second entry below is
    // the same pointer as warrior. The boss has another label and stays out of the deck.
    ASSERT_TRUE(db->LoadAssets("FxCardData", "PlayerDeck", deck));
    ASSERT_EQ(deck.size(), 2u);
    EXPECT_EQ(deck[0]->assetPath, "data/cards/archer.json");  // sorted by path
    EXPECT_EQ(deck[1], warrior);
    std::vector<DataAsset*> all;
    ASSERT_TRUE(db->LoadAssets("FxCardData", "", all));
    EXPECT_EQ(all.size(), 3u);
    // The cards were reached by a direct load, by references and by two label queries, and each
    // still exists only once.
    EXPECT_EQ(db->AssetCount(), 3u);
    warrior->CardID = 42;  // shared and mutable: every holder sees it
    EXPECT_EQ(db->LoadAsset<FxCardData>("data/cards/warrior.json")->CardID, 42);
    EXPECT_EQ(h.log.Errors(), 0);
}

// ---- bad content ------------------------------------------------------------------------

namespace {

// Each row is a small content folder and the message that loading its scene must give. The message
// is compared whole, so a change of wording in the loader shows up here.
struct BadCase {
    const char* name;
    std::map<std::string, std::string> files;  // besides scenes/Bad.json
    std::string scene;                         // scenes/Bad.json ("" = no such file)
    std::string expected;                      // the whole message, after the world's "Could not load scene" prefix
};
// GoogleTest finds this by argument lookup, so it must stay in the namespace of BadCase. Without
// it, a failing row would be printed as raw bytes instead of its name.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// The world puts this in front when it logs the error. The error string handed back to the caller
// is without it, so the test compares both forms.
const std::string kBadPrefix = "Could not load scene \"Bad\": ";

// The text goes between the brackets as it is, so a row can pass several objects separated by
// commas, as NamelessObject and AmbiguousReference do.
std::string Scene1(const std::string& objectJson) { return R"({ "objects": [ )" + objectJson + " ] }"; }

}  // namespace

// Deriving from Content gives each row its own world, root and database, so files and cached
// content from one row cannot affect the next.
class BadContent : public Content, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadContent, FailsTheLoadWithOneMessageAndLeavesNothingBehind) {
    const BadCase& c = GetParam();
    for (const auto& [path, text] : c.files) Write(path, text);
    if (!c.scene.empty()) Write("scenes/Bad.json", c.scene);
    // A good scene is loaded; the bad one must not disturb it.
    Write("scenes/Good.json", R"({ "objects": [ { "name": "Keep", "components": [ { "type": "FxGate" } ] } ] })");
    ASSERT_TRUE(h.world.LoadSceneNow("Good", LoadSceneMode::Single));
    // The counts are taken after the good scene is loaded, because its gate has already added one
    // OnCreate call and its object is already live.
    const int createsBefore = g_creates;
    const size_t objectsBefore = h.world.LiveObjectCount();
    const size_t templatesBefore = db->TemplateCount(), assetsBefore = db->AssetCount();

    std::string error;
    // Single mode replaces the current scene when it succeeds. That "Keep" is still there
    // afterwards shows that the old scene is let go only once the new one has been built
    // completely.
    EXPECT_FALSE(h.world.LoadSceneNow("Bad", LoadSceneMode::Single, &error));
    EXPECT_EQ(OnlyError(), kBadPrefix + c.expected);
    EXPECT_EQ(error, c.expected);
    EXPECT_EQ(g_creates, createsBefore) << "no lifecycle call may reach a half-made object";
    EXPECT_EQ(h.world.LiveObjectCount(), objectsBefore);
    EXPECT_NE(h.world.Find("Keep"), nullptr);
    // The one remaining scene is Good: the failed load neither removed it nor left an empty scene
    // beside it.
    EXPECT_EQ(h.world.scenes().size(), 1u);
    // This covers files that were themselves good. In BadOverride castle.json loads without fault
    // and only the scene's override is wrong, yet the template count must return to its earlier
    // value.
    EXPECT_EQ(db->TemplateCount(), templatesBefore) << "a failed load caches nothing";
    EXPECT_EQ(db->AssetCount(), assetsBefore);
    h.world.StepFrames(2);  // the game goes on
}

INSTANTIATE_TEST_SUITE_P(
    Content, BadContent,
    ::testing::Values(
        BadCase{"WrongValueType",
                {},
                Scene1(R"({ "name": "Castles/Opponent", "components": [ { "type": "FxBuilding", "fields": { "hitPoints": "lots" } } ] })"),
                R"(content/scenes/Bad.json: object "Castles/Opponent": component FxBuilding: field "hitPoints": expected a number, got "lots")"},
        BadCase{"UnknownField",
                {},
                Scene1(R"({ "name": "A", "components": [ { "type": "FxGate", "fields": { "opne": true } } ] })"),
                R"(content/scenes/Bad.json: object "A": component FxGate: field "opne": unknown field (FxGate has open, owner))"},
        BadCase{"UnknownComponentType",
                {},
                Scene1(R"({ "name": "A", "components": [ { "type": "Nope" } ] })"),
                R"(content/scenes/Bad.json: object "A": component Nope: unknown component type)"},
        BadCase{"DataTypeAsComponent",
                {},
                Scene1(R"({ "name": "A", "components": [ { "type": "FxCardData" } ] })"),
                R"(content/scenes/Bad.json: object "A": component FxCardData: FxCardData is not a component type)"},
        BadCase{"UnknownObjectKey",
                {},
                Scene1(R"({ "name": "A", "postion": [0, 0, 0] })"),
                R"(content/scenes/Bad.json: object "A": unknown key "postion" (an object has name, tag, layer, active, position, rotation, scale, components, children, template, fields))"},
        BadCase{"BadPosition",
                {},
                Scene1(R"({ "name": "A", "children": [ { "name": "B", "position": [0, "up", 0] } ] })"),
                R"(content/scenes/Bad.json: object "A/B": "position": expected an array of 3 numbers, got [0,"up",0])"},
        BadCase{"UnknownLayer",
                {},
                Scene1(R"({ "name": "A", "layer": "Placable" })"),
                "content/scenes/Bad.json: object \"A\": \"layer\": unknown layer \"Placable\" (known: " + Layers::KnownNames() + ")"},
        BadCase{"NamelessObject",
                {},
                Scene1(R"({ "name": "A" }, { "tag": "Player" })"),
                R"(content/scenes/Bad.json: objects[1]: the object has no "name")"},
        BadCase{"DanglingReference",
                {},
                Scene1(R"({ "name": "Castles", "children": [ { "name": "Player" } ] },
                          { "name": "A", "components": [ { "type": "FxBuilding", "fields": { "target": { "object": "Castles/Opponent" } } } ] })"),
                R"(content/scenes/Bad.json: object "A": component FxBuilding: field "target": no object "Castles/Opponent" in the scene ("Castles" has no child "Opponent"))"},
        BadCase{"AmbiguousReference",
                {},
                Scene1(R"({ "name": "Twin" }, { "name": "Twin" },
                          { "name": "A", "components": [ { "type": "FxBuilding", "fields": { "target": "Twin" } } ] })"),
                R"(content/scenes/Bad.json: object "A": component FxBuilding: field "target": object path "Twin" is ambiguous: 2 objects are named "Twin" in the scene)"},
        BadCase{"ReferenceToAMissingComponent",
                {},
                Scene1(R"({ "name": "Plain" }, { "name": "A", "components": [ { "type": "FxGate", "fields": { "owner": "Plain" } } ] })"),
                R"(content/scenes/Bad.json: object "A": component FxGate: field "owner": object "Plain" has no component of the referenced type)"},
        BadCase{"MissingSceneFile", {}, "", "content/scenes/Bad.json: no such file"},
        BadCase{"MalformedJson",
                {},
                "{ \"objects\": [\n  { \"name\": \"A\" },\n  { \"name\": \"B\" oops }\n] }",
                "content/scenes/Bad.json: malformed JSON at line 3, column 17: syntax error while parsing object - invalid literal; last read: '\"B\" o'; expected '}'"},
        BadCase{"SceneNameMismatch",
                {},
                R"({ "scene": "Other", "objects": [] })",
                R"(content/scenes/Bad.json: "scene": the file names scene "Other" but is loaded as "Bad")"},
        BadCase{"MissingTemplate",
                {},
                Scene1(R"({ "name": "A", "template": "templates/none.json" })"),
                R"(content/scenes/Bad.json: objects[0]: content/templates/none.json: no such file)"},
        BadCase{"BadFieldInsideATemplate",
                {{"templates/castle.json", R"({ "name": "Castle", "children": [ { "name": "Gate", "components": [ { "type": "FxGate", "fields": { "open": 1 } } ] } ] })"}},
                Scene1(R"({ "name": "Castles/Player", "template": "templates/castle.json" })"),
                R"(content/scenes/Bad.json: objects[0]: content/templates/castle.json: object "Castle/Gate": component FxGate: field "open": expected true or false, got 1)"},
        BadCase{"BadOverride",
                {{"templates/castle.json", kCastleTemplate}},
                Scene1(R"({ "name": "Castles/Opponent", "template": "templates/castle.json", "fields": { "FxBuilding": { "hitPoints": "lots" } } })"),
                R"(content/scenes/Bad.json: object "Castles/Opponent": component FxBuilding: field "hitPoints": expected a number, got "lots")"},
        BadCase{"OverrideOfAMissingComponent",
                {{"templates/castle.json", kCastleTemplate}},
                Scene1(R"({ "name": "C", "template": "templates/castle.json", "fields": { "FxGate": { "open": true } } })"),
                R"(content/scenes/Bad.json: object "C": component FxGate: the template's root object has no FxGate component to override)"},
        BadCase{"FieldsWithoutATemplate",
                {},
                Scene1(R"({ "name": "C", "fields": { "FxGate": { "open": true } } })"),
                R"(content/scenes/Bad.json: object "C": "fields" overrides fields of a template and needs "template"; give a component its fields in "components")"},
        BadCase{"BadFieldInAReferencedAsset",
                {{"data/bad.json", R"({ "type": "FxCardData", "fields": { "CardID": "one" } })"}},
                Scene1(R"({ "name": "A", "components": [ { "type": "FxBuilding", "fields": { "_data": { "asset": "data/bad.json" } } } ] })"),
                R"(content/scenes/Bad.json: object "A": component FxBuilding: field "_data": content/data/bad.json: asset FxCardData: field "CardID": expected an integer, got "one")"},
        BadCase{"AssetOfAnUnknownType",
                {{"data/bad.json", R"({ "type": "CardDataZZ" })"}},
                Scene1(R"({ "name": "A", "components": [ { "type": "FxBuilding", "fields": { "_data": "data/bad.json" } } ] })"),
                R"(content/scenes/Bad.json: object "A": component FxBuilding: field "_data": content/data/bad.json: asset CardDataZZ: unknown data asset type)"},
        BadCase{"AssetReferringToASceneObject",
                {{"data/bad.json", R"({ "type": "FxCardData", "fields": { "prefab": { "template": "templates/x.json" } } })"},
                 {"templates/x.json", R"({ "name": "X", "components": [ { "type": "FxBuilding", "fields": { "target": { "object": "Y" } } } ] })"}},
                Scene1(R"({ "name": "A", "components": [ { "type": "FxBuilding", "fields": { "_data": "data/bad.json" } } ] })"),
                R"(content/scenes/Bad.json: object "A": component FxBuilding: field "_data": content/data/bad.json: asset FxCardData: field "prefab": content/templates/x.json: object "X": component FxBuilding: field "target": no object "Y" in the template)"},
        BadCase{"PathClimbingOutOfTheRoot",
                {},
                Scene1(R"({ "name": "A", "template": "templates/../../secret.json" })"),
                R"(content/scenes/Bad.json: objects[0]: "template": content path "templates/../../secret.json" climbs out with ".."; paths stay inside the content root)"},
        BadCase{"AbsolutePath",
                {},
                Scene1(R"({ "name": "A", "components": [ { "type": "FxBuilding", "fields": { "_data": "/etc/passwd" } } ] })"),
                R"(content/scenes/Bad.json: object "A": component FxBuilding: field "_data": content path "/etc/passwd" is absolute; paths are relative to the content root)"},
        BadCase{"TemplatePathForAnAsset",
                {{"templates/castle.json", kCastleTemplate}},
                Scene1(R"({ "name": "A", "components": [ { "type": "FxBuilding", "fields": { "_data": "templates/castle.json" } } ] })"),
                R"(content/scenes/Bad.json: object "A": component FxBuilding: field "_data": "templates/castle.json" is not a data asset path (data assets live under data/))"},
        BadCase{"TemplateCycle",
                {{"templates/a.json", R"({ "name": "A", "children": [ { "template": "templates/b.json" } ] })"},
                 {"templates/b.json", R"({ "name": "B", "children": [ { "template": "templates/a.json" } ] })"}},
                Scene1(R"({ "template": "templates/a.json" })"),
                R"(content/scenes/Bad.json: objects[0]: content/templates/a.json: object "A": children[0]: content/templates/b.json: object "B": children[0]: content/templates/a.json: template cycle: the template is still being built when an object instantiates it)"},
        BadCase{"ParentDefinedAfterItsChildren",
                {},
                Scene1(R"({ "name": "Castles/Player" }, { "name": "Castles" })"),
                R"(content/scenes/Bad.json: object "Castles": defined after objects placed under it; define it before them)"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST_F(Content, AnUnreadableFileFailsWithItsName) {
    // This makes a folder called Bad.json, so the path exists but cannot be read as a file. The
    // message must say so and not claim that the file is missing.
    fs::create_directories(root / "scenes" / "Bad.json");
    std::string error;
    EXPECT_FALSE(h.world.LoadSceneNow("Bad", LoadSceneMode::Single, &error));
    EXPECT_EQ(error, "content/scenes/Bad.json: is a directory, not a regular file");
}

TEST_F(Content, AFailedTemplateLoadIsReportedOnceCachesNothingAndLoadsOnceFixed) {
    // ok.json is valid and is reached only through this template, so the test can tell whether a
    // failure further up also drops the assets that loaded well.
    Write("templates/t.json", R"({ "name": "T", "components": [ { "type": "FxBuilding", "fields": {
        "_data": "data/ok.json", "level": "high" } } ] })");
    Write("data/ok.json", R"({ "type": "FxCardData" })");
    EXPECT_EQ(db->LoadTemplate("templates/t.json"), nullptr);
    // No scene is involved, so the logged text starts with the file and has no "Could not load
    // scene" in front.
    EXPECT_EQ(OnlyError(), R"(content/templates/t.json: object "T": component FxBuilding: field "level": expected an integer, got "high")");
    EXPECT_FALSE(db->IsLoaded("templates/t.json"));
    EXPECT_FALSE(db->IsLoaded("data/ok.json")) << "what a failed load brought in goes with it";

    // The corrected file takes the place of the old one at the same path. The failure was not
    // remembered, so the next load reads the disk again and succeeds in the same run.
    Write("templates/t.json", R"({ "name": "T", "components": [ { "type": "FxBuilding", "fields": { "level": 4 } } ] })");
    Template* t = db->LoadTemplate("templates/t.json");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->root().Get<FxBuilding>()->level, 4);
}

TEST_F(Content, DirectLoadsRejectPathsOutsideTheirFolder) {
    std::string error;
    // Neither file exists, yet the messages speak of the path: it is checked before the disk is
    // touched.
    EXPECT_EQ(db->LoadAsset("../x.json", &error), nullptr);
    EXPECT_EQ(error, R"(content path "../x.json" climbs out with ".."; paths stay inside the content root)");
    // This path lies inside the root but under the wrong folder. Templates and data assets each
    // have their own, and a direct load keeps to that just as a reference in content does.
    EXPECT_EQ(db->LoadTemplate("data/x.json", &error), nullptr);
    EXPECT_EQ(error, R"("data/x.json" is not a template path (templates live under templates/))");
    // Both failures are logged although the caller also asked for the error text, so passing a
    // string does not silence the log.
    EXPECT_EQ(h.log.Errors(), 2);
}

TEST_F(Content, LoadingByLabelIsAllOrNothing) {
    Write("data/a.json", R"({ "type": "FxCardData", "labels": ["Deck"] })");
    // The type and label are right and only CardID is wrong, so the file belongs to the requested
    // set and its fault fails the whole request.
    Write("data/b.json", R"({ "type": "FxCardData", "labels": ["Deck"], "fields": { "CardID": [] } })");
    std::vector<DataAsset*> out;
    EXPECT_FALSE(db->LoadAssets("FxCardData", "Deck", out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(OnlyError(), R"(content/data/b.json: asset FxCardData: field "CardID": expected an integer, got [])");
    // a.json is valid on its own, but it leaves the cache along with the failed set, and out gets
    // nothing either. A caller never has to deal with half a deck.
    EXPECT_EQ(db->AssetCount(), 0u);
}

TEST_F(Content, AnAsynchronousSceneLoadFailsItsOperationAndTheGameGoesOn) {
    Write("scenes/Bad.json", Scene1(R"({ "name": "A", "components": [ { "type": "FxGate", "fields": { "open": "yes" } } ] })"));
    // The call hands back an operation, and its outcome is read after the next step. A failed load
    // also counts as done, so code that waits must look at failed as well as isDone.
    auto op = h.world.LoadScene("Bad", LoadSceneMode::Single);
    h.world.Step();
    EXPECT_TRUE(op->isDone);
    EXPECT_TRUE(op->failed);
    // As with the immediate load, the operation's error is without the prefix that the world adds
    // in the log.
    EXPECT_EQ(op->error, R"(content/scenes/Bad.json: object "A": component FxGate: field "open": expected true or false, got "yes")");
    // No scene was loaded before, so zero shows that object A, whose field was wrong, did not stay
    // behind.
    EXPECT_EQ(h.world.LiveObjectCount(), 0u);
    EXPECT_EQ(g_creates, 0);
    h.world.StepFrames(3);
}

// ---- paths and roots --------------------------------------------------------------------

TEST(ContentPaths, NormalizeKeepsPathsInsideTheRoot) {
    struct Row {
        const char* in;
        const char* out;  // "" = rejected
    };
    // Single dots and doubled slashes are dropped. A ".." is refused even where the result would
    // stay inside, as in "data/../x.json", which would otherwise fold to "x.json". Absolute paths,
    // drive letters and backslashes are refused too, as is "./", which has nothing left once its
    // dot is dropped.
    const Row rows[] = {
        {"templates/castle.json", "templates/castle.json"}, {"templates/./a//b.json", "templates/a/b.json"},
        {"./data/x.json", "data/x.json"},                    {"../x.json", ""},
        {"data/../../x.json", ""},                           {"data/../x.json", ""},
        {"/etc/passwd", ""},                                 {"C:/x.json", ""},
        {"data\\x.json", ""},                                {"", ""},
        {"./", ""},
    };
    for (const Row& r : rows) {
        // The string is new for each row, so an error from one path cannot pass for an error of
        // the next.
        std::string error;
        EXPECT_EQ(ContentDatabase::NormalizePath(r.in, error), r.out) << r.in;
        // A path is either accepted with no error or rejected with one: error must be empty
        // exactly when the expected output is not.
        EXPECT_EQ(error.empty(), *r.out != '\0') << r.in << ": " << error;
    }
}

TEST(ContentPaths, TheRootComesFromTheEnvironmentWhenSet) {
    const char* old = std::getenv("BRIGHTKEEP_CONTENT");
    // The value is copied at once, because the pointer from getenv may become invalid when the
    // environment is changed below. After that, old serves only to tell whether the variable was
    // set.
    const std::string saved = old ? old : "";
    ::setenv("BRIGHTKEEP_CONTENT", "/somewhere/content", 1);
    EXPECT_EQ(ContentDatabase::DefaultRoot(), fs::path("/somewhere/content"));
    ::unsetenv("BRIGHTKEEP_CONTENT");
    // With the variable gone and no installed content near the test program, the folder fixed at
    // build time is used.
    EXPECT_EQ(ContentDatabase::DefaultRoot(), fs::path(BRIGHTKEEP_CONTENT_DIR));
    // The environment belongs to the whole process, so the earlier value is put back for later
    // tests. If there was none, the unsetenv above has already left things as they were found.
    if (old) ::setenv("BRIGHTKEEP_CONTENT", saved.c_str(), 1);
}

TEST(ContentPaths, AnInstalledExecutableFindsTheContentBesideItsPrefix) {
    Testing::TempDir dir;
    // The executable is only a path here and is never created. The content is sought from the
    // folder above bin, so usr/bin/brightkeep leads to usr/share/brightkeep/content.
    const fs::path exe = dir.path() / "usr" / "bin" / "brightkeep";
    const fs::path content = dir.path() / "usr" / "share" / "brightkeep" / "content";
    EXPECT_TRUE(ContentDatabase::InstalledRoot(exe).empty()) << "nothing installed yet";
    fs::create_directories(content);
    EXPECT_TRUE(ContentDatabase::InstalledRoot(exe).empty()) << "a folder without its catalogue is not content";
    // The temporary stream is closed at the end of this statement, so the catalogue is on disk
    // before the next lookup. Its presence is what makes the folder count as content.
    std::ofstream(content / "catalogue.json") << "{}";
    EXPECT_EQ(ContentDatabase::InstalledRoot(exe), content);
    // An empty executable path, as when the program's location is not known, gives an empty root
    // and not a guess.
    EXPECT_TRUE(ContentDatabase::InstalledRoot({}).empty());
    // A test program runs from the build tree, where no installed content lies: the source tree's is found.
    EXPECT_FALSE(ContentDatabase::RunningExecutable().empty());
}

TEST_F(Content, InstallingTwiceKeepsOneDatabase) {
    // A second install returns the database already in the world, so pointers that others hold to
    // it and to its cached content stay valid.
    EXPECT_EQ(&ContentDatabase::Install(h.world, root), db);
    EXPECT_EQ(ContentDatabase::Of(h.world), db);
    EXPECT_TRUE(!db->HasScene("Nope"));
    // The file is written after the database was installed and is still found, without the scene
    // being loaded.
    Write("scenes/Yes.json", "{}");
    EXPECT_TRUE(db->HasScene("Yes"));
    // Joined to the scenes folder, this name would lead back to the file just written, so it is
    // refused for its ".." and not because nothing is there.
    EXPECT_FALSE(db->HasScene("../scenes/Yes"));
}
