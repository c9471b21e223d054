/*
 * Turns a string with optional tags into positioned glyphs and then into textured quads. Parse
 * makes one run per character with its boldness and colour, LayoutAt breaks the runs into lines
 * and places them, and Emit looks the glyphs up in the font atlases. UpdateLayout guards the first
 * two steps with a key of all their inputs, so the getters and Emit can call it freely. The runs,
 * lines and glyphs are caches filled from const methods, and each new layout overwrites them.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Font.h"
#include "engine/ui/UIRect.h"

namespace Engine {

// Appends to `out` without clearing it. The lead byte's high bits give the sequence length, and
// each following byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
void DecodeUtf8(std::string_view s, std::vector<uint32_t>& out) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0;
        int extra = 0;
        if (c < 0x80) cp = c;
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
        else { out.push_back(0xFFFD); ++i; continue; }
        // Checked before any following byte is read, so a sequence cut off at the end of the
        // string is not read past it.
        bool ok = i + static_cast<size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Skips just one byte after a bad sequence, so a valid character right behind it is
            // still decoded.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
}

// The reverse of decoding: the lead byte carries the length and the top bits, the rest six bits
// each. 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// Reads #RRGGBB or #RRGGBBAA in either letter case; without the last pair alpha stays 1. #ff8000
// gives 1, 0.502, 0. `out` is written only on success, so the caller can go on to try a colour
// name.
bool ParseHexColor(std::string_view s, Color& out) {
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    float ch[4] = {0, 0, 0, 1};
    for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int hi = hex(s[i]), lo = hex(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        ch[k] = float(hi * 16 + lo) / 255.0f;
    }
    out = Color(ch[0], ch[1], ch[2], ch[3]);
    return true;
}

// Names must match exactly, in lower case, and the colour is fully opaque.
bool NamedColor(std::string_view n, Color& out) {
    struct Entry {
        const char* name;
        uint32_t rgb;
    };
    static const Entry table[] = {{"aqua", 0x00ffff},      {"black", 0x000000},  {"blue", 0x0000ff},   {"brown", 0xa52a2a},
                                  {"cyan", 0x00ffff},      {"darkblue", 0x0000a0}, {"fuchsia", 0xff00ff}, {"green", 0x008000},
                                  {"grey", 0x808080},      {"gray", 0x808080},   {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
                                  {"magenta", 0xff00ff},   {"maroon", 0x800000}, {"navy", 0x000080},   {"olive", 0x808000},
                                  {"orange", 0xffa500},    {"purple", 0x800080}, {"red", 0xff0000},    {"silver", 0xc0c0c0},
                                  {"teal", 0x008080},      {"white", 0xffffff},  {"yellow", 0xffff00}};
    for (const auto& e : table)
        if (n == e.name) {
            out = Color(float((e.rgb >> 16) & 0xff) / 255.0f, float((e.rgb >> 8) & 0xff) / 255.0f, float(e.rgb & 0xff) / 255.0f, 1);
            return true;
        }
    return false;
}

// Tries to read a rich-text tag at s[i] == '<'; returns its length or 0.
size_t ReadTag(std::string_view s, size_t i, bool& bold, int& boldDepth, std::vector<Color>& colors) {
    const size_t close = s.find('>', i);
    if (close == std::string_view::npos) return 0;
    std::string_view tag = s.substr(i + 1, close - i - 1);
    // Counts both brackets, so the caller can step over the whole tag: 3 for <b>.
    const size_t len = close - i + 1;
    if (tag == "b") { ++boldDepth; bold = true; return len; }
    // The depth keeps text bold until the outermost tag closes, and a surplus closing tag changes
    // nothing.
    if (tag == "/b") { if (boldDepth > 0) --boldDepth; bold = boldDepth > 0; return len; }
    // Italic and size tags are swallowed without effect, so they do not show up as text.
    if (tag == "i" || tag == "/i" || tag == "/size") return len;
    if (tag.size() > 5 && tag.substr(0, 5) == "size=") return len;
    // Popping brings back the colour of the enclosing tag, if there is one.
    if (tag == "/color") { if (!colors.empty()) colors.pop_back(); return len; }
    if (tag.size() > 6 && tag.substr(0, 6) == "color=") {
        std::string_view v = tag.substr(6);
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
        Color c;
        if (ParseHexColor(v, c) || NamedColor(v, c)) {
            colors.push_back(c);
            return len;
        }
    }
    // For an unknown tag or an unreadable colour, Parse shows the '<' and what follows as ordinary
    // text.
    return 0;
}

}  // namespace

Text::Text() { catchesPointer = true; }

void Text::ResolveFonts() const {
    // The font pointers are looked up again only when the font name changes.
    if (_regular && _resolvedFont == font) return;
    _resolvedFont = font;
    _regular = &Font::Get(font);
    // A font whose name already ends in -Bold serves as its own bold face, so no name with a
    // doubled suffix is requested. The length test also keeps the subtraction from wrapping round
    // on short names.
    const bool alreadyBold = font.size() > 5 && font.compare(font.size() - 5, 5, "-Bold") == 0;
    _bold = alreadyBold ? _regular : &Font::Get(font + "-Bold");
}

void Text::Parse() const {
    _runs.clear();
    const bool allBold = fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic;
    bool bold = false;
    int boldDepth = 0;
    std::vector<Color> colors;
    std::string_view s = text;
    size_t i = 0;
    while (i < s.size()) {
        if (richText && s[i] == '<') {
            if (size_t n = ReadTag(s, i, bold, boldDepth, colors)) {
                i += n;
                continue;
            }
        }
        // Decode one character (invalid bytes become U+FFFD).
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        // The mask strips the length bits from the lead byte: for n = 3, 0xFF >> 4 leaves the low
        // four bits.
        uint32_t cp = n == 1 ? (c < 0x80 ? c : 0xFFFD) : (c & (0xFF >> (n + 1)));
        bool ok = i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            cp = 0xFFFD;
            i += 1;
        } else {
            i += n;
        }
        // Dropping the carriage return leaves a Windows line ending as a single line break.
        if (cp == '\r') continue;
        _runs.push_back({cp, bold || allBold, !colors.empty(), colors.empty() ? Color(1) : colors.back()});
    }
}

std::string Text::plainText() const {
    // Laying out refreshes the runs if the text changed. Reusing the last rectangle keeps the
    // cached layout valid; a negative width in the key is replaced by a huge rectangle.
    UpdateLayout(_key.rectSize.x < 0 ? Vector2(1e9f) : _key.rectSize);
    std::string out;
    // Built from the runs rather than the lines, so line breaks and any truncated text are
    // included.
    for (const Run& r : _runs) AppendUtf8(out, r.codepoint);
    return out;
}

// Lays the runs out at one font size and returns whether they fit. With `keep` false it is a trial
// for the best-fit search: it overwrites the scratch `_ranges` but leaves the stored lines, glyphs
// and sizes alone.
bool Text::LayoutAt(int size, Vector2 rectSize, bool keep) const {
    ResolveFonts();
    Font& regular = *_regular;
    Font& boldFont = *_bold;
    const float fs = float(size);
    const float lineHeight = regular.LineHeight(fs) * lineSpacing;
    const float ascent = regular.Ascent(fs), descent = regular.Descent(fs);
    const bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    const float wrapWidth = wrap ? std::max(rectSize.x, 0.0f) : std::numeric_limits<float>::infinity();

    auto advance = [&](const Run& r) {
        if (r.codepoint == '\n') return 0.0f;
        Font& f = r.bold ? boldFont : regular;
        return f.Advance(f.Slot(r.codepoint), fs);
    };

    // Break into lines: [start, end) of _runs; spaces at a wrap are dropped.
    std::vector<LineRange>& ranges = _ranges;
    ranges.clear();
    bool charBreak = false;
    {
        size_t lineStart = 0;
        float width = 0;
        size_t lastSpace = std::string::npos;
        for (size_t i = 0; i < _runs.size(); ++i) {
            const Run& r = _runs[i];
            if (r.codepoint == '\n') {
                ranges.push_back({lineStart, i, width});
                lineStart = i + 1;
                width = 0;
                lastSpace = std::string::npos;
                continue;
            }
            const float adv = advance(r);
            // Spaces never start a wrap; they may hang over the edge and are trimmed later.
            // Requiring i > lineStart puts at least one character on each wrapped line, so even a
            // zero-width rectangle makes progress.
            if (wrap && r.codepoint != ' ' && i > lineStart && width + adv > wrapWidth + 1e-3f) {
                if (lastSpace != std::string::npos && lastSpace > lineStart) {
                    float w = 0;
                    // The line ends before the last space, and the characters already read after
                    // it move down. With advances of 10 and a width of 50, "ab cdef" overflows at
                    // e: the first line is "ab" with width 20, and the next starts with "cd", also
                    // 20, before e is added.
                    for (size_t k = lineStart; k < lastSpace; ++k) w += advance(_runs[k]);
                    ranges.push_back({lineStart, lastSpace, w});
                    lineStart = lastSpace + 1;
                    width = 0;
                    for (size_t k = lineStart; k < i; ++k) width += advance(_runs[k]);
                } else {
                    // A word with no space before it on the line is cut here. charBreak then
                    // reports a misfit, so best fit looks for a smaller size instead of splitting
                    // words.
                    ranges.push_back({lineStart, i, width});
                    lineStart = i;
                    width = 0;
                    charBreak = true;
                }
                lastSpace = std::string::npos;
            }
            if (r.codepoint == ' ') lastSpace = i;
            width += adv;
        }
        // Added even for empty text, so there is at least one range and the count - 1 below cannot
        // wrap round.
        ranges.push_back({lineStart, _runs.size(), width});
    }
    // Trailing spaces do not count for alignment.
    for (auto& lr : ranges)
        while (lr.end > lr.start && _runs[lr.end - 1].codepoint == ' ') {
            lr.width -= advance(_runs[lr.end - 1]);
            --lr.end;
        }

    size_t count = ranges.size();
    bool fits = !charBreak;
    const float blockFor1 = ascent - descent;
    if (verticalOverflow == VerticalWrapMode::Truncate) {
        // The first line takes ascent - descent, each further one lineHeight. With 20 and 24 in a
        // height of 70, three lines need 68 and fit, while a fourth would need 92. One line is
        // kept even if it is too tall, with half a unit of slack for rounding.
        size_t keepLines = 1;
        while (keepLines < count && blockFor1 + float(keepLines) * lineHeight <= rectSize.y + 0.5f) ++keepLines;
        if (keepLines < count) fits = false;
        if (blockFor1 > rectSize.y + 0.5f) fits = false;
        count = std::min(count, keepLines);
    } else if (blockFor1 + float(count - 1) * lineHeight > rectSize.y + 0.5f) {
        fits = false;
    }
    float maxWidth = 0;
    for (size_t l = 0; l < ranges.size(); ++l) maxWidth = std::max(maxWidth, ranges[l].width);
    if (wrap && maxWidth > rectSize.x + 1e-3f) fits = false;
    if (!keep) return fits;

    _appliedSize = size;
    _lines.clear();
    _glyphs.clear();
    const float blockHeight = blockFor1 + float(count > 0 ? count - 1 : 0) * lineHeight;
    // Alignment is read as row * 3 + column, counting from the top left. For a block of 40 in a
    // height of 100, the top lies at 100, 70 or 40 for rows 0, 1 and 2.
    const int col = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    float top = rectSize.y;  // from the rectangle's bottom
    if (row == 1) top = (rectSize.y + blockHeight) * 0.5f;
    else if (row == 2) top = blockHeight;
    for (size_t l = 0; l < count; ++l) {
        const LineRange& lr = ranges[l];
        float x = 0;
        if (col == 1) x = (rectSize.x - lr.width) * 0.5f;
        else if (col == 2) x = rectSize.x - lr.width;
        // y grows upwards, so each further line has a smaller baseline.
        const float baseline = top - ascent - float(l) * lineHeight;
        TextLine line;
        line.width = lr.width;
        line.baseline = baseline;
        for (size_t i = lr.start; i < lr.end; ++i) {
            const Run& r = _runs[i];
            AppendUtf8(line.text, r.codepoint);
            Font& f = r.bold ? boldFont : regular;
            const int slot = f.Slot(r.codepoint);
            // Spaces and no-break spaces move the pen but place no glyph, which saves Emit empty
            // quads.
            if (r.codepoint != ' ' && r.codepoint != 0xA0)
                _glyphs.push_back({slot, r.bold, r.hasColor, r.color, x, baseline});
            x += f.Advance(slot, fs);
        }
        _lines.push_back(std::move(line));
    }
    // Preferred sizes: one unwrapped line per paragraph; height of the wrapped block.
    float unwrapped = 0, current = 0;
    for (const Run& r : _runs) {
        if (r.codepoint == '\n') {
            unwrapped = std::max(unwrapped, current);
            current = 0;
            continue;
        }
        current += advance(r);
    }
    _preferredWidth = std::max(unwrapped, current);
    // Counts every wrapped line, including those Truncate left out, so it tells the height the
    // whole text wants.
    _preferredHeight = ranges.empty() ? 0 : blockFor1 + float(ranges.size() - 1) * lineHeight;
    return fits;
}

void Text::UpdateLayout(Vector2 rectSize) const {
    // Compared in place: an unchanged label costs a few comparisons and no allocation.
    const bool same = _valid && _key.text == text && _key.font == font && _key.style == fontStyle &&
                      _key.size == fontSize && _key.minSize == resizeTextMinSize && _key.maxSize == resizeTextMaxSize &&
                      _key.spacing == lineSpacing && _key.rich == richText && _key.bestFit == resizeTextForBestFit &&
                      _key.align == alignment && _key.h == horizontalOverflow && _key.v == verticalOverflow &&
                      _key.rectSize == rectSize;
    if (same) return;
    // Must be worked out before the key is overwritten. Parsing depends on these inputs alone, so
    // a resize or a new font reuses the runs. A new field that affects layout belongs both in the
    // comparison above and in the copies below, or changes to it will not show.
    const bool reparse = !_valid || _key.text != text || _key.rich != richText || _key.style != fontStyle;
    _key.text = text;
    _key.font = font;
    _key.style = fontStyle;
    _key.size = fontSize;
    _key.minSize = resizeTextMinSize;
    _key.maxSize = resizeTextMaxSize;
    _key.spacing = lineSpacing;
    _key.rich = richText;
    _key.bestFit = resizeTextForBestFit;
    _key.align = alignment;
    _key.h = horizontalOverflow;
    _key.v = verticalOverflow;
    _key.rectSize = rectSize;
    _valid = true;
    if (reparse) Parse();
    if (resizeTextForBestFit) {
        ReportSizeOutOfRange("resizeTextMinSize", resizeTextMinSize);
        ReportSizeOutOfRange("resizeTextMaxSize", resizeTextMaxSize);
        const int minSize = std::clamp(resizeTextMinSize, 1, kMaxFontSize), maxSize = std::clamp(resizeTextMaxSize, 1, kMaxFontSize);
        // Accepts the two limits in either order.
        int lo = std::min(minSize, maxSize), hi = std::max(minSize, maxSize);
        // If no size fits, the smallest is used.
        int best = lo;
        while (lo <= hi) {
            const int mid = lo + (hi - lo) / 2;
            // The binary search relies on smaller sizes fitting whenever a larger one does. If 27
            // is the largest fit in 10..40, it tries 25, 33, 29, 27 and 28.
            if (LayoutAt(mid, rectSize, false)) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        // The last trial need not have been the best size, and trials store nothing, so the winner
        // is laid out once more and kept.
        LayoutAt(best, rectSize, true);
    } else {
        ReportSizeOutOfRange("fontSize", fontSize);
        LayoutAt(std::clamp(fontSize, 1, kMaxFontSize), rectSize, true);
    }
}

void Text::ReportSizeOutOfRange(const char* field, int size) const {
    // Reports once per label, so a bad size does not fill the log each time the layout is redone.
    if ((size >= 1 && size <= kMaxFontSize) || _reportedSize) return;
    _reportedSize = true;
    Log::Error("Text on \"" + (gameObject() ? gameObject()->Path() : std::string("?")) + "\": field \"" + field + "\": " +
               std::to_string(size) + " is outside 1.." + std::to_string(kMaxFontSize) + "; the text is laid out within that range");
}

// Lays out first if anything changed, using a huge rectangle when there is no object. The returned
// reference is to the cache, so its contents change with the next layout.
const std::vector<TextLine>& Text::lines() const {
    UpdateLayout(gameObject() ? rectTransform().size() : Vector2(1e9f));
    return _lines;
}

int Text::appliedFontSize() const {
    UpdateLayout(gameObject() ? rectTransform().size() : Vector2(1e9f));
    return _appliedSize;
}

float Text::preferredWidth() const {
    UpdateLayout(gameObject() ? rectTransform().size() : Vector2(1e9f));
    return _preferredWidth;
}

float Text::preferredHeight() const {
    UpdateLayout(gameObject() ? rectTransform().size() : Vector2(1e9f));
    return _preferredHeight;
}

// Rounds to whole pixels and holds the result to 6..200: size 20 at 2.5 pixels per unit gives 50.
int Text::AtlasPixelSize(int size, float pixelsPerUnit) {
    return std::clamp(static_cast<int>(std::lround(float(size) * pixelsPerUnit)), 6, 200);
}

void Text::ReadFonts() const { ResolveFonts(); }

// Requests the glyphs before drawing needs them. It must choose faces and pixel size the way Emit
// does, or the work goes into atlases Emit does not use.
void Text::PrepareGlyphs(float pixelsPerUnit, bool onlyItsCharacters) const {
    const int size = appliedFontSize();  // lays the text out, parsing its bold spans
    ResolveFonts();
    if (!_regular->valid()) return;
    const int pixelSize = AtlasPixelSize(size, pixelsPerUnit);
    const bool bold = std::any_of(_runs.begin(), _runs.end(), [](const Run& r) { return r.bold; });
    const bool boldDrawn = bold && _bold->valid();
    // As Emit draws: a run drawn bold needs no regular glyphs.
    const bool regular = std::any_of(_runs.begin(), _runs.end(), [&](const Run& r) { return !r.bold || !boldDrawn; });
    if (onlyItsCharacters) {
        std::vector<int> regularSlots, boldSlots;
        for (const Run& r : _runs) {
            // When the font is its own bold face, all characters go into one list, so the face is
            // asked once and not twice.
            const bool inBold = r.bold && boldDrawn && _bold != _regular;
            (inBold ? boldSlots : regularSlots).push_back((inBold ? *_bold : *_regular).Slot(r.codepoint));
        }
        if (!regularSlots.empty()) (void)_regular->QuickAtlas(pixelSize, regularSlots);
        if (!boldSlots.empty()) (void)_bold->QuickAtlas(pixelSize, boldSlots);
        return;
    }
    // Text that is still empty prepares the regular face, since no run yet tells which one will be
    // needed.
    if (regular || _runs.empty()) (void)_regular->Atlas(pixelSize);
    if (boldDrawn) (void)_bold->Atlas(pixelSize);
}

void Text::Emit(UIDrawList& list, const RectFrameState& state) {
    // Uses the rectangle being drawn, so the glyphs match this frame even if nothing asked for the
    // layout before.
    UpdateLayout(state.rect.size());
    if (_glyphs.empty()) return;
    const Color col = DrawColor(state.alpha);
    if (col.w <= 0.0f) return;
    ResolveFonts();
    Font& regular = *_regular;
    if (!regular.valid()) return;
    Font& boldFont = *_bold;
    // Screen pixels per canvas unit (overlay), or one pixel per unit (world space).
    const bool worldSpace = state.rootCanvas && state.rootCanvas->renderMode == RenderMode::WorldSpace;
    // The length of the matrix's first column is the scale along x, so text on an enlarged canvas
    // is rasterised larger and stays sharp.
    const float ppu = worldSpace ? 1.0f : glm::length(Vector3(state.world[0]));
    const int pixelSize = AtlasPixelSize(_appliedSize, ppu);
    // Each face's atlas only when a glyph is drawn with it (a bold title builds no regular one).
    const GlyphAtlas* ra = nullptr;
    const GlyphAtlas* ba = nullptr;
    // Brings atlas pixels back to layout units: size 20 drawn from a 50 pixel atlas gives 0.4. The
    // text therefore keeps its size even when AtlasPixelSize clamps.
    const float unit = float(_appliedSize) / float(pixelSize);  // local units per atlas pixel
    const Vector2 origin = state.rect.min();
    const Matrix4& w = state.world;
    for (const PlacedGlyph& pg : _glyphs) {
        const GlyphAtlas* atlas = nullptr;
        if (pg.bold && boldFont.valid()) {
            if (!ba) ba = &boldFont.Atlas(pixelSize);
            // An atlas may hold only some of the characters. On the first missing glyph the whole
            // one takes over for the rest of the loop, so quads of one label can refer to
            // different textures.
            if (!ba->Holds(pg.slot)) ba = &boldFont.WholeAtlas(pixelSize);
            atlas = ba;
        } else {
            if (!ra) ra = &regular.Atlas(pixelSize);
            if (!ra->Holds(pg.slot)) ra = &regular.WholeAtlas(pixelSize);
            atlas = ra;
        }
        const Glyph& g = atlas->glyphs[static_cast<size_t>(pg.slot)];
        // Glyphs without any area have nothing to draw.
        if (g.x1 <= g.x0 || g.y1 <= g.y0) continue;
        const float x0 = origin.x + pg.x + g.x0 * unit, x1 = origin.x + pg.x + g.x1 * unit;
        // Glyph boxes measure y downwards from the baseline while the layout measures upwards,
        // hence the subtraction.
        const float yTop = origin.y + pg.baseline - g.y0 * unit, yBottom = origin.y + pg.baseline - g.y1 * unit;
        UIQuad& q = list.quads.emplace_back();
        // Corners run bottom left, top left, top right, bottom right; the uv entries below must
        // keep the same order, with v0 at the top.
        q.corners[0] = AffinePoint(w, x0, yBottom);
        q.corners[1] = AffinePoint(w, x0, yTop);
        q.corners[2] = AffinePoint(w, x1, yTop);
        q.corners[3] = AffinePoint(w, x1, yBottom);
        q.uv[0] = {g.u0, g.v1};
        q.uv[1] = {g.u0, g.v0};
        q.uv[2] = {g.u1, g.v0};
        q.uv[3] = {g.u1, g.v1};
        // A colour tag replaces the label's own colour but is still multiplied by the tint, and
        // its alpha by the label's, so pressed states and fades reach tagged text too.
        q.color = pg.hasColor ? Color(Vector3(pg.color) * Vector3(tint()), pg.color.w * col.w) : col;
        q.texture = atlas->texture;
        q.source = this;
    }
}

}  // namespace Engine
