#include "fuzz/FuzzEntries.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/assets/Catalogue.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Systems.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/Font.h"
#include "engine/ui/FontFile.h"

namespace Fuzzing {

namespace fs = std::filesystem;

namespace {

// Silent: a fuzzer runs millions of bad inputs, each reported by the loader.
class DropLines final : public Engine::LogSink {
public:
    void Write(Engine::LogLevel, std::string_view) override {}
};

void Quiet() {
    static DropLines sink;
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
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        root = folder / "content";
        fs::copy(Engine::ContentDatabase::DefaultRoot(), root, fs::copy_options::recursive | fs::copy_options::skip_symlinks);
    }
    ~ContentCopy() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

const fs::path& ContentRoot() {
    static const ContentCopy copy;
    return copy.root;
}

void WriteFile(const fs::path& file, const uint8_t* data, size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
}

std::string_view Text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

}  // namespace

void ContentFile(const uint8_t* data, size_t size) {
    Quiet();
    const fs::path& root = ContentRoot();
    WriteFile(root / "scenes/Fuzz.json", data, size);
    WriteFile(root / "templates/fuzz.json", data, size);
    WriteFile(root / "data/fuzz.json", data, size);
    Engine::World world;  // components made by the loader may look for the current world
    {
        Engine::ContentDatabase db(root);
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
    if (!Engine::SettingsStore::Parse(text, entries).empty()) return;
    Engine::SettingsStore::Entries again;
    const std::string problem = Engine::SettingsStore::Parse(Engine::SettingsStore::Serialize(entries), again);
    if (!problem.empty() || again != entries) {
        std::fprintf(stderr, "stored settings: a parsed store does not read back as itself (%s)\n", problem.c_str());
        std::abort();
    }
}
}  // namespace

void SettingsFile(const uint8_t* data, size_t size) {
    const std::string_view text = Text(data, size);
    ParseSettingsRoundTrip(text);
    // The input's lines sealed with a correct end line, so the fuzzer reaches
    // the key and value parsing that a checksum would otherwise guard.
    const size_t lastLine = text.rfind('\n');
    if (lastLine == std::string_view::npos) return;
    std::string sealed(text.substr(0, lastLine + 1));
    const size_t lines = static_cast<size_t>(std::count(sealed.begin(), sealed.end(), '\n'));
    char end[64];
    std::snprintf(end, sizeof end, "end %zu %08x\n", lines - 1, static_cast<unsigned>(Engine::SettingsStore::Checksum(sealed)));
    ParseSettingsRoundTrip(sealed + end);
}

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
            const uint8_t b = size ? data[(p * 31 + static_cast<size_t>(frame)) % size] : 0;
            const std::string& name = controller->parameters[p].name;
            switch (controller->parameters[p].type) {
                case Engine::AnimatorParameterType::Float: animator->SetFloat(name, static_cast<float>(b) - 64.0f); break;
                case Engine::AnimatorParameterType::Bool: animator->SetBool(name, (b & 1) != 0); break;
                case Engine::AnimatorParameterType::Trigger:
                    if (b & 1) animator->SetTrigger(name);
                    break;
            }
        }
        world.Step(frame % 7 == 0 ? 0.5f : 1.0f / 60.0f);
    }
}

void FontFile(const uint8_t* data, size_t size) {
    Quiet();
    std::string error;
    auto font = Engine::Font::FromBytes("fuzz", std::vector<unsigned char>(data, data + size), error);
    if (!font) return;
    float width = 0;
    for (uint32_t cp : Engine::Font::Codepoints()) width += font->Advance(font->Slot(cp), 10);
    (void)width;
    (void)font->HasGlyph(0x10FFFF);
    // The atlas as Font::Atlas draws it, without keeping a texture for the run.
    const std::vector<unsigned char> bytes(data, data + size);
    (void)Engine::PackGlyphs(bytes, Engine::Font::Codepoints(), 8);
}

Entry FindEntry(std::string_view corpusName) {
    if (corpusName == "content") return &ContentFile;
    if (corpusName == "settings") return &SettingsFile;
    if (corpusName == "catalogue") return &CatalogueFile;
    if (corpusName == "animation") return &AnimatorControllerFile;
    if (corpusName == "font") return &FontFile;
    return nullptr;
}

}  // namespace Fuzzing
