/*
 * Loads TrueType fonts, measures them in ems and builds their glyph atlases on demand. Get keeps
 * one font per content root and name; Load fills the metrics, and Build draws an atlas the first
 * time a pixel size is asked for. Slots tie it together: a character's index in Codepoints() is
 * also its index in the advances, in an atlas's glyphs and in its holds flags. A font that fails
 * to load stays usable, with fixed advances and empty glyphs.
 */
#include "engine/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <stb_truetype.h>

#include "engine/content/ContentDatabase.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/ui/FontFile.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/UITextures.h"

namespace Engine {

struct FontInfoHolder {
    stbtt_fontinfo info;
};

namespace {

std::filesystem::path& ChosenRoot() {
    static std::filesystem::path root;
    return root;
}

std::filesystem::path ContentRoot() { return ChosenRoot().empty() ? ContentDatabase::CurrentRoot() : ChosenRoot(); }

int g_atlasBuilds = 0;

// Fonts are held by pointer and not removed here, so the references Get hands out stay good as the
// map grows.
std::map<std::string, std::unique_ptr<Font>, std::less<>>& FontStore() {
    static std::map<std::string, std::unique_ptr<Font>, std::less<>> fonts;
    return fonts;
}

// Codepoint → slot for everything outside 0..255.
const std::unordered_map<uint32_t, int>& HighSlots();
std::array<int, 256>& LowSlots();

}  // namespace

// The order of pushing sets the slot numbers: ASCII takes 0 to 94, so 'A' is slot 33, Latin-1
// takes 95 to 190, and the symbols follow from 191. The slot tables are built from this list once,
// so it must not change afterwards.
const std::vector<uint32_t>& Font::Codepoints() {
    static const std::vector<uint32_t> cps = [] {
        std::vector<uint32_t> v;
        for (uint32_t c = 0x20; c <= 0x7E; ++c) v.push_back(c);
        for (uint32_t c = 0xA0; c <= 0xFF; ++c) v.push_back(c);
        const uint32_t symbols[] = {
            0x2010, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x2030, 0x20AC, 0x2122,
            0x2190, 0x2191, 0x2192, 0x2193, 0x2194, 0x2195, 0x2212, 0x221E, 0x2248, 0x2260, 0x2264, 0x2265,
            0x25A0, 0x25A1, 0x25B2, 0x25B6, 0x25BA, 0x25BC, 0x25C0, 0x25C4, 0x25CB, 0x25CF, 0x2605, 0x2606,
            0x2660, 0x2663, 0x2665, 0x2666, 0x2713, 0x2714, 0x2715, 0x2716, 0x2717, 0x2718, 0xFFFD};
        v.insert(v.end(), std::begin(symbols), std::end(symbols));
        return v;
    }();
    return cps;
}

namespace {
const std::unordered_map<uint32_t, int>& HighSlots() {
    static const std::unordered_map<uint32_t, int> m = [] {
        std::unordered_map<uint32_t, int> r;
        const auto& cps = Font::Codepoints();
        for (size_t i = 0; i < cps.size(); ++i)
            if (cps[i] > 0xFF) r[cps[i]] = static_cast<int>(i);
        return r;
    }();
    return m;
}
std::array<int, 256>& LowSlots() {
    static std::array<int, 256> a = [] {
        std::array<int, 256> r{};
        // Codes below 256 that are not in the set, such as the control characters, keep -1, which
        // Slot turns into '?'.
        r.fill(-1);
        const auto& cps = Font::Codepoints();
        for (size_t i = 0; i < cps.size(); ++i)
            if (cps[i] <= 0xFF) r[cps[i]] = static_cast<int>(i);
        return r;
    }();
    return a;
}
}  // namespace

// Defined here because unique_ptr needs the whole FontInfoHolder to delete it, and the header only
// declares it.
Font::~Font() = default;

void Font::SetContentRoot(std::filesystem::path root) { ChosenRoot() = std::move(root); }

int Font::AtlasBuildCount() noexcept { return g_atlasBuilds; }

Font& Font::Get(std::string_view name) {
    const std::filesystem::path root = ContentRoot();
    // One font per root and name: another --content root reads its own fonts.
    const std::string key = root.string() + '\n' + std::string(name);
    auto& store = FontStore();
    if (auto it = store.find(key); it != store.end()) return *it->second;
    std::unique_ptr<Font> f(new Font());
    f->_name = std::string(name);
    // Half an em per slot, set before anything can fail, so that Advance has a value for each slot
    // even when Load is never reached.
    f->_advance.assign(Codepoints().size(), 0.5f);
    std::string problem;
    const std::string path = ContentDatabase::NormalizePath("fonts/" + f->_name + ".ttf", problem);
    const std::string shown = ContentDatabase::RootName(root) + "/" + (path.empty() ? "fonts/" + f->_name + ".ttf" : path);
    if (!path.empty()) {
        const std::filesystem::path full = Files::ResolveUnderRoot(root, path, problem);
        std::string bytes;
        if (!full.empty()) {
            switch (Files::ReadRegularFile(full, Files::kMaxFontFileBytes, bytes, problem)) {
                case Files::ReadStatus::Ok:
                    (void)f->Load(std::vector<unsigned char>(bytes.begin(), bytes.end()), problem);
                    break;
                case Files::ReadStatus::NotFound: problem = "no such file"; break;
                case Files::ReadStatus::Refused: break;
            }
        }
    }
    if (!f->valid())
        Log::Error("UI: font \"" + f->_name + "\": " + shown + ": " + problem +
                   " (labels measure with a fixed width and draw nothing; put a TrueType font at " + shown + ")");
    Font& ref = *f;
    // A font that failed is stored too: later calls return it without reading the file or logging
    // again.
    store.emplace(key, std::move(f));
    return ref;
}

std::unique_ptr<Font> Font::FromBytes(std::string name, std::vector<unsigned char> data, std::string& error) {
    std::unique_ptr<Font> f(new Font());
    f->_name = std::move(name);
    if (!f->Load(std::move(data), error)) return nullptr;
    return f;
}

bool Font::Load(std::vector<unsigned char> data, std::string& error) {
    const size_t slots = Codepoints().size();
    _advance.assign(slots, 0.5f);
    // valid() looks only at _data, so the font counts as empty until the checks below have passed.
    _data.clear();
    _info = std::make_unique<FontInfoHolder>();
    if (!OpenTrueType(data, Codepoints(), _info->info, error)) return false;
    _data = std::move(data);
    _info->info.data = _data.data();  // the parser keeps a pointer into the bytes, which moved here
    const stbtt_fontinfo& info = _info->info;
    // With 2048 units to the em, an advance of 1024 becomes 0.5, which Advance turns into 20 at
    // size 40.
    const float em = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);  // font units → ems
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    _ascent = float(ascent) * em;
    _descent = float(descent) * em;
    _lineGap = float(gap) * em;
    const auto& cps = Codepoints();
    for (size_t i = 0; i < slots; ++i) {
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&info, static_cast<int>(cps[i]), &adv, &lsb);
        _advance[i] = float(adv) * em;
    }
    return true;
}

int Font::Slot(uint32_t cp) const {
    if (cp <= 0xFF) {
        const int s = LowSlots()[cp];
        if (s >= 0) return s;
    } else {
        auto it = HighSlots().find(cp);
        if (it != HighSlots().end()) return it->second;
    }
    // '?' is in the set, so the result is a usable index for any codepoint.
    return LowSlots()['?'];
}

// Glyph index 0 is the font's missing-glyph entry. valid() must come first, since _info is unset
// or not ready in a font that failed to load.
bool Font::HasGlyph(uint32_t cp) const { return valid() && stbtt_FindGlyphIndex(&_info->info, static_cast<int>(cp)) != 0; }

const GlyphAtlas& Font::Atlas(int pixelSize) {
    // Clamped before the lookup, so that requests for 3 and for 6 share one atlas.
    pixelSize = std::clamp(pixelSize, 6, 200);
    auto it = _atlases.find(pixelSize);
    if (it != _atlases.end()) return *it->second;
    return *(_atlases[pixelSize] = Build(pixelSize, nullptr));
}

const GlyphAtlas& Font::QuickAtlas(int pixelSize, const std::vector<int>& slots) {
    pixelSize = std::clamp(pixelSize, 6, 200);
    auto it = _atlases.find(pixelSize);
    if (it != _atlases.end()) return *it->second;
    // Stored under the same key as a whole atlas, so Atlas returns this partial one for the size
    // until WholeAtlas replaces it.
    return *(_atlases[pixelSize] = Build(pixelSize, &slots));
}

const GlyphAtlas& Font::WholeAtlas(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 6, 200);
    auto it = _atlases.find(pixelSize);
    if (it == _atlases.end()) return Atlas(pixelSize);
    // Moves the new contents into the existing object, so references to the atlas stay good. Its
    // texture id and UVs are replaced, so values copied from it earlier belong to the quick atlas.
    if (!it->second->holds.empty()) *it->second = std::move(*Build(pixelSize, nullptr));
    return *it->second;
}

std::unique_ptr<GlyphAtlas> Font::Build(int pixelSize, const std::vector<int>* slots) {
    (void)Sprites::AtlasTexture();  // the sprite atlas keeps id 0
    auto atlas = std::make_unique<GlyphAtlas>();
    atlas->pixelSize = pixelSize;
    const auto& all = Codepoints();
    atlas->glyphs.assign(all.size(), Glyph{});
    ++g_atlasBuilds;
    if (!valid()) {
        // The glyphs stay zero-sized and holds stays empty, so Holds accepts any slot and
        // WholeAtlas has nothing to rebuild.
        atlas->texture = Sprites::AtlasTexture();
        return atlas;
    }
    // The slots packed, and their codepoints.
    std::vector<int> packed;
    std::vector<uint32_t> cps;
    if (slots) {
        // Sizing holds is also what marks the atlas as quick. It filters the request too: slots 5,
        // 5 and -1 pack slot 5 once.
        atlas->holds.assign(all.size(), false);
        for (int slot : *slots)
            if (slot >= 0 && static_cast<size_t>(slot) < all.size() && !atlas->holds[static_cast<size_t>(slot)]) {
                atlas->holds[static_cast<size_t>(slot)] = true;
                packed.push_back(slot);
                cps.push_back(all[static_cast<size_t>(slot)]);
            }
    } else {
        for (size_t i = 0; i < all.size(); ++i) packed.push_back(static_cast<int>(i));
        cps = all;
    }
    const GlyphPacking packing = PackGlyphs(_data, cps, pixelSize);
    const int w = packing.width, h = packing.height;
    // The suffix gives the quick and the whole atlas of one size different texture names.
    UITexture& tex = UITextures::Create(_name + "@" + std::to_string(pixelSize) + (slots ? "-quick" : ""), w, h);
    for (size_t i = 0; i < packing.coverage.size(); ++i) {
        uint8_t* px = &tex.pixels[i * 4];
        // White with the coverage as alpha: multiplied by the quad's colour, it gives text in that
        // colour with smooth edges.
        px[0] = px[1] = px[2] = 255;
        px[3] = packing.coverage[i];
    }
    atlas->texture = tex.id;
    for (size_t i = 0; i < packed.size(); ++i) {
        const PackedGlyph& p = packing.glyphs[i];
        // Packed glyphs come in the order of cps, so packed[i] leads back to the slot: for slots
        // 40 and 7, the first result goes to glyphs[40]. Slots left out keep an empty quad.
        Glyph& g = atlas->glyphs[static_cast<size_t>(packed[i])];
        g.x0 = p.xoff;
        g.y0 = p.yoff;
        g.x1 = p.xoff2;
        g.y1 = p.yoff2;
        // Pixels become fractions of the atlas: x 64 in a width of 256 is u 0.25.
        g.u0 = float(p.x0) / float(w);
        g.v0 = float(p.y0) / float(h);
        g.u1 = float(p.x1) / float(w);
        g.v1 = float(p.y1) / float(h);
    }
    return atlas;
}

}  // namespace Engine
