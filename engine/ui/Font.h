// Fonts for UI text: TrueType files from content/fonts read with
// stb_truetype, measured exactly in font units and drawn from glyph atlases.
//
// Layout never depends on the screen: advances and line heights are the
// font's own metrics scaled to the label's size in canvas units. Drawing
// uses a glyph atlas at the size in screen pixels, built once per font and
// pixel size for the run and never per frame (sizes are whole pixels,
// 6..200). The atlas holds printable ASCII, Latin-1 and the symbols the game
// shows (dashes, bullet, ellipsis, arrows, stars, hearts, check marks and
// crosses, triangles, the euro sign, infinity); any other character draws
// as '?'.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Engine {

struct Glyph {
    // Quad relative to the pen on the baseline, in atlas pixels, y down.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas UVs (v = 0 is the first row)
};

struct GlyphAtlas {
    int texture = 0;     // UITextures id
    int pixelSize = 0;   // em size in pixels
    std::vector<Glyph> glyphs;  // by glyph slot (Font::Slot)
    // A quick atlas (Font::QuickAtlas) holds only some slots; empty = every one.
    std::vector<bool> holds;
    [[nodiscard]] bool Holds(int slot) const {
        return holds.empty() || (slot >= 0 && static_cast<size_t>(slot) < holds.size() && holds[static_cast<size_t>(slot)]);
    }
};

class Font {
public:
    ~Font();
    // The font of that name ("DejaVuSans", "DejaVuSans-Bold"), loaded once per
    // content root from <content>/fonts/<name>.ttf. A name that leaves fonts/,
    // a missing, special or malformed file is reported once and gives a font
    // that measures with a fixed advance and draws nothing.
    [[nodiscard]] static Font& Get(std::string_view name);
    // The content root fonts are read from; empty (the default) = the current
    // world's content database, else ContentDatabase::DefaultRoot().
    static void SetContentRoot(std::filesystem::path root);
    // A font from a file's bytes (checked as Get checks a file); nullptr with
    // `error` set when they are not a sound TrueType font.
    [[nodiscard]] static std::unique_ptr<Font> FromBytes(std::string name, std::vector<unsigned char> data, std::string& error);
    // Atlases built so far, all fonts (a test checks they are not rebuilt).
    [[nodiscard]] static int AtlasBuildCount() noexcept;

    [[nodiscard]] const std::string& name() const noexcept { return _name; }
    [[nodiscard]] bool valid() const noexcept { return !_data.empty(); }

    // Slot of a codepoint in the atlas ('?' for characters outside the set).
    [[nodiscard]] int Slot(uint32_t codepoint) const;
    // Advance of a slot at font size `size` (canvas units per em).
    [[nodiscard]] float Advance(int slot, float size) const noexcept { return _advance[static_cast<size_t>(slot)] * size; }
    [[nodiscard]] float Ascent(float size) const noexcept { return _ascent * size; }
    [[nodiscard]] float Descent(float size) const noexcept { return _descent * size; }  // negative
    [[nodiscard]] float LineHeight(float size) const noexcept { return (_ascent - _descent + _lineGap) * size; }
    [[nodiscard]] bool HasGlyph(uint32_t codepoint) const;

    // The atlas for a pixel size (clamped to 6..200), built on first request;
    // it may be a quick one (check Holds, and ask WholeAtlas for the rest).
    [[nodiscard]] const GlyphAtlas& Atlas(int pixelSize);
    // For a frame that cannot wait for the whole set (a window's first): an
    // atlas of only these slots, unless one of that size exists already.
    [[nodiscard]] const GlyphAtlas& QuickAtlas(int pixelSize, const std::vector<int>& slots);
    // The atlas of every slot, built in place of a quick one (same address).
    [[nodiscard]] const GlyphAtlas& WholeAtlas(int pixelSize);

    // The set of codepoints in every atlas, in slot order.
    [[nodiscard]] static const std::vector<uint32_t>& Codepoints();

private:
    Font() = default;
    // Takes the file's bytes; false (the font stays empty) when they do not check out.
    bool Load(std::vector<unsigned char> data, std::string& error);
    // Packs the slots (nullptr: every one) at a clamped pixel size.
    [[nodiscard]] std::unique_ptr<GlyphAtlas> Build(int pixelSize, const std::vector<int>* slots);

    std::string _name;
    std::vector<unsigned char> _data;
    std::unique_ptr<struct FontInfoHolder> _info;
    std::vector<float> _advance;  // per slot, ems
    float _ascent = 0.8f, _descent = -0.2f, _lineGap = 0.0f;  // ems
    std::unordered_map<int, std::unique_ptr<GlyphAtlas>> _atlases;
};

}  // namespace Engine
