// Checking a TrueType file before the font parser sees it.
//
// The parser trusts every offset and count in the file: a truncated or
// crafted font makes it read far outside the bytes (or recurse for ever on a
// glyph made of itself). So a font file is walked first, with every read
// bounded: the table directory, the tables the parser uses (head, hhea, maxp,
// hmtx, loca, glyf, the character map it picks), each glyph's outline, and
// the components of composite glyphs (no cycles, at most kMaxGlyphNesting
// deep). Only a file that passes reaches the parser. TrueType outlines only:
// collections and CFF outlines are refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct stbtt_fontinfo;

namespace Engine {

inline constexpr int kMaxGlyphNesting = 8;  // composite glyphs inside composite glyphs

// Checks `data` and sets up `info` for it; false with `error` saying what is
// wrong ("table glyf runs past the end of the file"). `codepoints` must map to
// glyphs that exist (or to none).
bool OpenTrueType(const std::vector<unsigned char>& data, const std::vector<uint32_t>& codepoints, stbtt_fontinfo& info,
                  std::string& error);

// One glyph's place in an atlas (pixels) and its quad relative to the pen.
struct PackedGlyph {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float xoff = 0, yoff = 0, xoff2 = 0, yoff2 = 0;
};
struct GlyphPacking {
    int width = 0, height = 0;
    std::vector<unsigned char> coverage;  // width * height, one byte a pixel
    std::vector<PackedGlyph> glyphs;      // by codepoint, in the order given
};
// Draws `codepoints` at `pixelSize` into the smallest atlas from 256x256 up
// to 4096x4096 that holds them all (or as many as fit in the largest).
// `data` must have passed OpenTrueType.
GlyphPacking PackGlyphs(const std::vector<unsigned char>& data, const std::vector<uint32_t>& codepoints, int pixelSize);

}  // namespace Engine
