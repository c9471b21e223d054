// The real executable on content a hostile or careless author made: each row
// copies the game's content to a folder named "mod", spoils one thing, and
// plays the test battle from it with --content. The run either ends with a
// message naming the file (and object, component and field where there are
// ones) or plays on with the error logged; it never dies of a signal, never
// hangs (a time limit stands guard) and never reads outside the folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Harness.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The three folders are siblings in one temporary directory, so a path that climbs out of "mod"
// can reach a file that really exists.
struct Place {
    fs::path content;  // the "mod" folder the run reads
    fs::path data;     // its --data-dir
    fs::path outside;  // a folder beside it that content must not reach
};

// Ends means exit status 1. The other two both mean status 0 and are told apart by the report's
// error count: at least 1 for PlaysOn, exactly 0 for PlaysClean.
enum class Outcome {
    Ends,      // exits non-zero, the message says why
    PlaysOn,   // plays to the end, with the error logged
    PlaysClean // plays to the end without an error (limits that are not reached)
};

// One row of the table. `spoil` runs after the content was copied and before the executable
// starts, so it may change any of the three folders.
struct Mutation {
    const char* name;
    std::function<void(const Place&)> spoil;
    Outcome outcome;
    // Each text is searched for on its own in stdout and stderr together, so their order does not
    // matter. An empty list checks nothing.
    std::vector<std::string> says;  // each appears in the run's output
    const char* scene = "TestBattle";  // the --scene of the run; "" boots as a player's run does
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Mutation. Without it a failing row would be printed as raw bytes.
void PrintTo(const Mutation& m, std::ostream* os) { *os << m.name; }

// A file that cannot be opened gives an empty string here, not an error.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Throws on malformed text, and on the empty text ReadText gives for a missing file, so a row
// built on a wrong path fails instead of passing unnoticed.
json ReadJson(const fs::path& file) { return json::parse(ReadText(file)); }

// Replaces the whole file and makes its folder first if needed. The temporary stream closes at the
// end of the statement, so the bytes are written before the run starts.
void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The file is rewritten only after `edit` returns; if `edit` throws, the file stays as it was.
void EditJson(const fs::path& file, const std::function<void(json&)>& edit) {
    json j = ReadJson(file);
    edit(j);
    WriteText(file, j.dump(1));
}

// The new object goes after the battle's own ones, which stay in place, so a row that plays on
// still has a battle to play.
void AddToBattle(const Place& p, json object) {
    EditJson(p.content / "scenes/TestBattle.json", [&](json& scene) { scene["objects"].push_back(std::move(object)); });
}

// A canvas with one label whose Text fields are `fields`.
json Hud(json fields) {
    // Set last, so it replaces any "text" a row passes in. The label sits below Hud, which is why
    // messages call it "Hud/Label".
    fields["text"] = "Wave 1";
    return {{"name", "Hud"},
            {"components", {{{"type", "UIRect"}}, {{"type", "Canvas"}}}},
            {"children",
             {{{"name", "Label"},
               {"components", {{{"type", "UIRect"}, {"fields", {{"sizeOffset", {300, 80}}}}},
                               {{"type", "Text"}, {"fields", fields}}}}}}}};
}

// Returns a reference into `scene`, so assigning through it edits the document itself. Names are
// compared whole and only at the top level: "Spawns/PlayerFighters" is one object's name here, not
// a path that is walked.
json& ComponentOf(json& scene, const std::string& object, const std::string& type) {
    for (json& o : scene["objects"])
        if (o["name"] == object)
            for (json& c : o["components"])
                if (c["type"] == type) return c;
    // If the content renames the object, the row fails here instead of running on content that was
    // never spoiled.
    throw std::runtime_error("the test battle has no " + object + " with " + type);
}

// mkfifo fails on a path that exists, so the old file goes first; removing a missing one, such as
// the settings file, is no error. Nobody ever writes to the FIFO, so a plain blocking open for
// reading would wait until the time limit.
void Fifo(const fs::path& file) {
    fs::remove(file);
    fs::create_directories(file.parent_path());
    if (::mkfifo(file.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + file.string());
}

// The zero device made at `file` inside the content (only root may).
void ZeroDevice(const fs::path& file) {
    // mknod, like mkfifo, refuses a path that already exists.
    fs::remove(file);
    fs::create_directories(file.parent_path());
    // GTEST_SKIP returns from this helper alone, not from the test, so the test body has to ask
    // IsSkipped() after `spoil`. Reading this device never reaches an end of file.
    if (::mknod(file.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0) GTEST_SKIP() << "making a device needs root";
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The expected paths start with "mod/" because that is the name of the copied content folder. Each
// row works on its own fresh copy, so rows cannot affect each other.
const Mutation kMutations[] = {
    {"FontNamedOutOfTheRoot",
     [](const Place& p) {
         // The file is really there: two steps up from mod/fonts is the temporary directory, and
         // outside/Secret.ttf lies below it. The refusal must therefore come from the path, not
         // from a missing file.
         WriteText(p.outside / "Secret.ttf", "not for the game");
         AddToBattle(p, Hud({{"font", "../../outside/Secret"}}));
     },
     Outcome::PlaysOn, {"UI: font \"../../outside/Secret\"", "climbs out"}},
    {"TruncatedFont",
     [](const Place& p) {
         // The first 3000 bytes stay, so the font still opens and the fault shows when its data is
         // looked up. The label names no font, and the expected message shows which file it then
         // uses.
         fs::resize_file(p.content / "fonts/DejaVuSans.ttf", 3000);
         AddToBattle(p, Hud({{"fontSize", 40}}));
     },
     Outcome::PlaysOn, {"mod/fonts/DejaVuSans.ttf:", "past the end of"}},
    {"ArraysNestedAHundredThousandDeep",
     [](const Place& p) {
         WriteText(p.content / "scenes/TestBattle.json",
                   "{\"scene\": \"TestBattle\", \"objects\": " + Repeat("[", 100000) + Repeat("]", 100000) + "}");
     },
     Outcome::Ends, {"mod/scenes/TestBattle.json: JSON nested deeper than 256 levels at line 1"}},
    {"ChildrenNestedAHundredThousandDeep",
     [](const Place& p) {
         // Each link opens an object and an array, two levels of JSON. The limit of 256 is thus
         // passed after fewer than 130 of the 100000 links.
         const std::string deep =
             Repeat("{\"name\": \"N\", \"children\": [", 100000) + "{\"name\": \"Leaf\"}" + Repeat("]}", 100000);
         // The scene is cut at its last ']' and closed again by hand: "...}]}" becomes "...},
         // <deep>]}". This needs "objects" to be the last array to close in the dumped text, and
         // not to be empty.
         const std::string text = ReadJson(p.content / "scenes/TestBattle.json").dump();
         WriteText(p.content / "scenes/TestBattle.json", text.substr(0, text.rfind(']')) + ", " + deep + "]}");
     },
     Outcome::Ends, {"mod/scenes/TestBattle.json: JSON nested deeper than 256 levels"}},
    {"TemplatesPlacedInsideEachOther300Deep",
     [](const Place& p) {
         // Every file is shallow on its own; chain0 places chain1 and so on up to chain299, which
         // places chain300. Only the depth of objects added up across files passes 256, which the
         // JSON limit cannot see.
         for (int i = 0; i < 300; ++i)
             WriteText(p.content / ("templates/chain" + std::to_string(i) + ".json"),
                       json{{"name", "Link"},
                            {"children", {{{"template", "templates/chain" + std::to_string(i + 1) + ".json"}}}}}
                           .dump());
         WriteText(p.content / "templates/chain300.json", R"({"name": "End"})");
         AddToBattle(p, {{"name", "Chain"}, {"template", "templates/chain0.json"}});
     },
     Outcome::Ends, {"mod/templates/chain", "objects are nested deeper than 256 levels"}},
    // Out of a field's range or outside an enumeration: refused at load, by name.
    {"CrowdOfHalfABillionAgents",
     [](const Place& p) {
         // 536870912 is 2 to the power 29 and fits a 32-bit integer, so the refusal comes from the
         // field's own limit of 4096 and not from reading the number.
         EditJson(p.content / "scenes/TestBattle.json",
                  [](json& s) { ComponentOf(s, "Field", "NavSurface")["fields"]["maxAgents"] = 536870912; });
     },
     Outcome::Ends,
     {R"(mod/scenes/TestBattle.json: object "Field": component NavSurface: field "maxAgents": 536870912 is above 4096)"}},
    {"BestFitUpToTheLargestInt",
     [](const Place& p) { AddToBattle(p, Hud({{"resizeTextForBestFit", true}, {"resizeTextMaxSize", 2147483647}})); },
     Outcome::Ends,
     {R"(object "Hud/Label": component Text: field "resizeTextMaxSize": 2147483647 is above 300 (canvas units))"}},
    {"AudioOutputNumber99",
     [](const Place& p) {
         AddToBattle(p, {{"name", "Speaker"}, {"components", {{{"type", "AudioSource"}, {"fields", {{"output", 99}}}}}}});
     },
     Outcome::Ends, {R"(object "Speaker": component AudioSource: field "output": 99 is not a value of the field)"}},
    {"FactionNumber99",
     [](const Place& p) {
         EditJson(p.content / "scenes/TestBattle.json", [](json& s) {
             ComponentOf(s, "Spawns/PlayerFighters", "CardUseTimer")["fields"]["faction"] = 99;
         });
     },
     Outcome::Ends,
     {R"(object "Spawns/PlayerFighters": component CardUseTimer: field "faction": 99 is not a value of the field)"}},
    {"ShotOfSpeedZero",
     [](const Place& p) {
         // The component is picked by position, so this relies on the Projectile being second in
         // arrow.json, as the expected message confirms.
         EditJson(p.content / "templates/arrow.json", [](json& t) { t["components"][1]["fields"]["speed"] = 0; });
     },
     Outcome::Ends, {R"(mod/templates/arrow.json: object "Arrow": component Projectile: field "speed": 0 is below 0.001)"}},
    {"AgentRadiusOf1e30",
     [](const Place& p) {
         // 1e30 is still a finite float (the largest is about 3.4e38), so the range check has to
         // catch it; a test for infinity would let it through.
         EditJson(p.content / "scenes/TestBattle.json",
                  [](json& s) { ComponentOf(s, "Field", "NavSurface")["fields"]["agentRadius"] = 1e30; });
     },
     Outcome::Ends, {R"(component NavSurface: field "agentRadius": 1e+30 is above 100)"}},
    {"SpawnIntervalOf1e30",
     [](const Place& p) {
         EditJson(p.content / "scenes/TestBattle.json", [](json& s) {
             ComponentOf(s, "Spawns/PlayerFighters", "CardUseTimer")["fields"]["interval"] = 1e30;
         });
     },
     Outcome::Ends, {R"(component CardUseTimer: field "interval": 1e+30 is above 3600 (seconds))"}},
    {"BrokenControllerInTheChosenRoot",
     [](const Place& p) { WriteText(p.content / "animation/warrior.json", "{ \"states\": [ nope"); },
     Outcome::PlaysOn, {"mod/animation/warrior.json: malformed JSON at line 1"}},
    {"TemplateIsAFifo", [](const Place& p) { Fifo(p.content / "templates/castle.json"); }, Outcome::Ends,
     {"mod/templates/castle.json: is a FIFO, not a regular file"}},
    {"DataAssetIsTheZeroDevice", [](const Place& p) { ZeroDevice(p.content / "data/gameplay.json"); }, Outcome::Ends,
     {"mod/data/gameplay.json: is a character device, not a regular file"}},
    {"SettingsFileIsAFifo", [](const Place& p) { Fifo(p.data / "settings.txt"); }, Outcome::PlaysOn,
     {"settings.txt\" cannot be read: it is a FIFO, not a regular file"}},
    {"SettingsFileIsTheZeroDevice",
     [](const Place& p) {
         // The data folder does not exist yet when `spoil` runs. A link to the device needs no
         // root, unlike ZeroDevice, and the message must name what the link leads to.
         fs::create_directories(p.data);
         fs::create_symlink("/dev/zero", p.data / "settings.txt");
     },
     Outcome::PlaysOn, {"settings.txt\" cannot be read: it is a character device, not a regular file"}},
    {"TwentyThousandObjectsUnderOneParent",
     [](const Place& p) {
         // All objects are written out in the scene itself, one level below Crowd. The limit of
         // 10000 in the next row does not stop these 20000, and the load has to finish within the
         // time limit.
         json crowd = {{"name", "Crowd"}, {"children", json::array()}};
         for (int i = 0; i < 20000; ++i) crowd["children"].push_back({{"name", "c" + std::to_string(i)}});
         AddToBattle(p, crowd);
     },
     Outcome::PlaysClean, {}},
    {"TemplatesThatMultiplyToAMillionObjects",
     [](const Place& p) {
         // Files bomb0 to bomb4 each place the next one ten times and bomb5 holds ten plain
         // objects, so six small files stand for 10^6 leaves. A bomb3 unfolds to about 1110
         // objects and a bomb2 to about 11110, so the limit is passed long before the million.
         for (int level = 0; level < 6; ++level) {
             json t = {{"name", "Bomb"}, {"children", json::array()}};
             for (int i = 0; i < 10; ++i)
                 t["children"].push_back(level == 5 ? json{{"name", "b" + std::to_string(i)}}
                                                    : json{{"name", "b" + std::to_string(i)},
                                                           {"template", "templates/bomb" + std::to_string(level + 1) + ".json"}});
             WriteText(p.content / ("templates/bomb" + std::to_string(level) + ".json"), t.dump());
         }
         AddToBattle(p, {{"name", "Bomb"}, {"template", "templates/bomb0.json"}});
     },
     Outcome::Ends, {"mod/templates/bomb", "holds more than 10000 objects"}},
    {"LabelsThatAreANumber",
     [](const Place& p) { EditJson(p.content / "data/cards/warrior.json", [](json& a) { a["labels"] = 7; }); },
     Outcome::Ends, {R"(mod/data/cards/warrior.json: asset CardDataSO: "labels": expected an array of texts, got 7)"}},
    {"KeyGivenTwice",
     [](const Place& p) {
         // Edited as text because a json object holds each key once and could not express the
         // repeat. "Other" goes in right after the first brace, so the file's own "scene" becomes
         // the second one.
         std::string text = ReadText(p.content / "scenes/TestBattle.json");
         text.insert(text.find('{') + 1, R"( "scene": "Other",)");
         WriteText(p.content / "scenes/TestBattle.json", text);
     },
     Outcome::Ends, {R"(mod/scenes/TestBattle.json: malformed JSON: the key "scene" appears twice in one object)"}},
    // The run's managers are needed by every scene: their failure ends the run, with --scene or without.
    {"BrokenGlobalManagersWithoutScene",
     [](const Place& p) {
         // The empty scene at the end of the row replaces the default "TestBattle", so the run is
         // started without --scene.
         EditJson(p.content / "scenes/GlobalManagers.json",
                  [](json& s) { s["objects"][0]["components"][0]["type"] = "NoSuchManager"; });
     },
     Outcome::Ends, {"mod/scenes/GlobalManagers.json", "NoSuchManager", "the global managers did not come up"}, ""},
    {"BrokenDeckWithoutScene",
     [](const Place& p) { EditJson(p.content / "data/cards/mage.json", [](json& a) { a["labels"] = {"PlayerDeck", 3}; }); },
     Outcome::Ends, {"mod/data/cards/mage.json", "\"labels\"", "the global managers did not come up"}, ""},
    {"FiveThousandCollidersOnOneObject",
     [](const Place& p) {
         json colliders = json::array();
         for (int i = 0; i < 5000; ++i) colliders.push_back({{"type", "BoxCollider"}});
         AddToBattle(p, {{"name", "Crate"}, {"components", colliders}});
     },
     Outcome::Ends, {R"(object "Crate": "components": the object holds more than 1000 components)"}},
    {"AThousandCollidersOnOneObject",
     [](const Place& p) {
         // Exactly 1000 is still allowed, since the message in the row above refuses "more than
         // 1000"; the two rows hold the limit from both sides.
         json colliders = json::array();
         for (int i = 0; i < 1000; ++i) colliders.push_back({{"type", "BoxCollider"}});
         AddToBattle(p, {{"name", "Crate"}, {"position", {30, 0, 30}}, {"components", colliders}});
     },
     Outcome::PlaysClean, {}},
    {"ColliderTenMillionUnitsOut",
     [](const Place& p) {
         AddToBattle(p, {{"name", "Far"}, {"position", {1e7, 0, 0}}, {"components", {{{"type", "BoxCollider"}}}}});
     },
     Outcome::Ends, {R"(object "Far": "position": 1e+07 is beyond 10000 world units)"}},
    {"ColliderAtTheEdgeOfTheFloats",
     [](const Place& p) {
         // 3e38 is just below the largest float, so it is finite as it stands, but squaring it for
         // a distance would overflow.
         AddToBattle(p, {{"name", "Far"}, {"position", {0, 0, 3e38}}, {"components", {{{"type", "SphereCollider"}}}}});
     },
     Outcome::Ends, {R"(object "Far": "position": 3e+38 is beyond 10000 world units)"}},
    {"LinkLeadingOutOfTheRoot",
     [](const Place& p) {
         // The target is an unchanged copy of the castle template, so nothing but its place
         // outside the folder can be the reason for the refusal. The original is removed first
         // because create_symlink fails on an existing path.
         fs::copy_file(p.content / "templates/castle.json", p.outside / "castle.json");
         fs::remove(p.content / "templates/castle.json");
         fs::create_symlink(p.outside / "castle.json", p.content / "templates/castle.json");
     },
     Outcome::Ends, {"mod/templates/castle.json: leads outside the folder through a symbolic link"}},
};

class HostileContent : public ::testing::TestWithParam<Mutation> {};

// The environment variable wins over the path fixed at build time.
std::string Exe() {
    const char* e = std::getenv("BRIGHTKEEP_EXE");
    return e ? e : BRIGHTKEEP_EXE_PATH;
}

// Copies the content, spoils it, runs the executable through the shell and judges the exit status
// first, then the output, then the report. The report is read only for rows that play on.
TEST_P(HostileContent, TheRunEndsWithAClearErrorOrPlaysOnWithItLogged) {
    const Mutation& m = GetParam();
    Testing::TempDir dir;
    // The data folder is only named here; it is left for the row or the run to create.
    const Place p{dir.path() / "mod", dir.path() / "data", dir.path() / "outside"};
    fs::create_directories(p.outside);
    fs::copy(BRIGHTKEEP_CONTENT_DIR, p.content, fs::copy_options::recursive);
    m.spoil(p);
    if (IsSkipped()) return;

    const fs::path report = dir.path() / "report.json";
    // The time limit turns a hang into a failure (status 124) instead of a stuck test.
    std::ostringstream cmd;
    // An empty scene drops both the flag and its value. Stderr is joined to stdout so that `says`
    // searches both, and stdin is /dev/null so the run cannot wait for input.
    cmd << "timeout 120 " << Exe() << " --headless" << (*m.scene ? " --scene " : "") << m.scene
        << " --seconds 5 --seed 1 --content " << p.content.string() << " --data-dir " << p.data.string() << " --report "
        << report.string() << " 2>&1 </dev/null";
    // The output is read to its end before pclose; a child blocked on a full pipe would otherwise
    // never exit.
    FILE* pipe = popen(cmd.str().c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    const int st = pclose(pipe);
    // A death by signal can show up in two ways: directly in the wait status, or as exit status
    // 128 plus the signal number when the shell passes it on, such as 139 for signal 11. This
    // check takes the first form, the one against 128 the second.
    ASSERT_TRUE(WIFEXITED(st)) << "ended by a signal\n" << out.substr(0, 4000);
    const int status = WEXITSTATUS(st);
    ASSERT_NE(status, 124) << "hung\n" << out.substr(0, 4000);
    ASSERT_LT(status, 128) << "died of signal " << status - 128 << "\n" << out.substr(0, 4000);
    for (const std::string& s : m.says) EXPECT_NE(out.find(s), std::string::npos) << "missing: " << s << "\n" << out.substr(0, 4000);
    if (m.outcome == Outcome::Ends) {
        // Exactly 1, not just non-zero: status 2 is what bad command line flags give.
        EXPECT_EQ(status, 1) << out.substr(0, 4000);
        return;
    }
    ASSERT_EQ(status, 0) << out.substr(0, 4000);
    // A run that exits with 0 but writes no report fails here, because ReadJson throws on the
    // empty text.
    const json r = ReadJson(report);
    if (*m.scene) {
        EXPECT_EQ(r["scenes"].back().get<std::string>(), std::string_view(m.scene));
    }
    // One mistake may be logged many times during a battle, so PlaysOn asks for at least one error
    // and not for a fixed number.
    if (m.outcome == Outcome::PlaysOn) EXPECT_GE(r["errorsLogged"].get<int>(), 1) << out.substr(0, 4000);
    else EXPECT_EQ(r["errorsLogged"].get<int>(), 0) << out.substr(0, 4000);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Mutations, HostileContent, ::testing::ValuesIn(kMutations),
                         [](const ::testing::TestParamInfo<Mutation>& info) { return std::string(info.param.name); });

}  // namespace
