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

}  // namespace Engine
