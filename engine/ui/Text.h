// Text: a label drawn with a TrueType font (Font.h).
//
// Layout: the text is split into lines at '\n' and, with Wrap, at spaces so
// that no line is wider than the rectangle (a word wider than the rectangle
// breaks between characters). Lines stack from the top by the font's line
// height x lineSpacing and the block is aligned in the rectangle by
// `alignment`; with Truncate, lines that do not fit the height are dropped.
// `resizeTextForBestFit` picks the largest whole size in
// [resizeTextMinSize, resizeTextMaxSize] that fits.
//
// Rich text (when `richText`): <b>…</b> draws in the bold face,
// <color=#rrggbb[aa]>…</color> or <color=red>…</color> colours a span (the
// span's colour replaces the label colour's RGB and multiplies its alpha);
// <i>, <size=N> and their closing tags are accepted and ignored. A tag that
// is not one of these stays as literal text.
//
// The layout is cached and redone only when the text, style or rectangle size
// change.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/Graphic.h"

namespace Engine {

class Font;

enum class TextAnchor {
    UpperLeft = 0, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };
enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

struct TextLine {
    std::string text;    // the line's characters without tags (UTF-8)
    float width = 0;     // canvas units
    float baseline = 0;  // y of the baseline in the rectangle's local space
};

class Text final : public Behaviour<Text, Graphic> {
public:
    Text();

    std::string text;
    std::string font = "DejaVuSans";  // regular face; bold spans use "<font>-Bold"
    FontStyle fontStyle = FontStyle::Normal;  // Bold draws everything bold; italic is drawn upright
    static constexpr int kMaxFontSize = 300;  // canvas units per em; sizes outside 1..300 are held inside (and reported)
    int fontSize = 36;                // canvas units per em, 1..kMaxFontSize
    float lineSpacing = 1.0f;         // multiple of the font's line height
    bool richText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;

    // The text with rich-text tags removed.
    [[nodiscard]] std::string plainText() const;
    // Lines as laid out in the current rectangle.
    [[nodiscard]] const std::vector<TextLine>& lines() const;
    // Size used after best fit.
    [[nodiscard]] int appliedFontSize() const;
    // Width of the text on one line (no wrapping) and the height of all lines
    // when wrapped to the current width; canvas units.
    [[nodiscard]] float preferredWidth() const;
    [[nodiscard]] float preferredHeight() const;

    void Emit(UIDrawList& list, const RectFrameState& state) override;
    // Builds the glyph atlases this text draws with at `pixelsPerUnit` screen
    // pixels a canvas unit (its faces, at its size in its current rectangle),
    // so that showing it later builds none. With `onlyItsCharacters`, a
    // quick atlas of the characters it shows now (for a first frame), unless
    // its size has an atlas already.
    void PrepareGlyphs(float pixelsPerUnit, bool onlyItsCharacters = false) const;
    // Reads its fonts (once a run each), building no glyphs: a bad font is reported now.
    void ReadFonts() const;

    // Brings the cached layout up to date for a rectangle size (called by the
    // layout pass; lines() and the preferred sizes call it too).
    void UpdateLayout(Vector2 rectSize) const;

    struct PlacedGlyph {
        int slot;          // Font slot
        bool bold;
        bool hasColor;
        Color color;
        float x, baseline; // pen position, local units relative to the rectangle's min corner
    };
    struct Run {  // parsed text: one entry per character
        uint32_t codepoint;
        bool bold;
        bool hasColor;
        Color color;
    };

private:
    void ReportSizeOutOfRange(const char* field, int size) const;
    // The atlas size a text of `size` canvas units draws at.
    [[nodiscard]] static int AtlasPixelSize(int size, float pixelsPerUnit);
    // The regular and bold faces of `font` (looked up again when the name changes).
    void ResolveFonts() const;

    struct Key {
        std::string text, font;
        FontStyle style = FontStyle::Normal;
        int size = 0, minSize = 0, maxSize = 0;
        float spacing = 0;
        bool rich = false, bestFit = false;
        TextAnchor align = TextAnchor::UpperLeft;
        HorizontalWrapMode h = HorizontalWrapMode::Wrap;
        VerticalWrapMode v = VerticalWrapMode::Truncate;
        Vector2 rectSize{-1};
        bool operator==(const Key&) const = default;
    };
    void Parse() const;
    // Lays the parsed runs out at `size`; returns whether every line fits.
    bool LayoutAt(int size, Vector2 rectSize, bool keep) const;

    mutable Font* _regular = nullptr;
    mutable Font* _bold = nullptr;
    mutable std::string _resolvedFont;
    mutable Key _key;
    mutable bool _valid = false;
    mutable bool _reportedSize = false;  // a size outside 1..kMaxFontSize is said once
    mutable std::vector<Run> _runs;
    mutable std::vector<PlacedGlyph> _glyphs;
    mutable std::vector<TextLine> _lines;
    struct LineRange {
        size_t start, end;
        float width;
    };
    mutable std::vector<LineRange> _ranges;  // reused by every relayout
    mutable int _appliedSize = 0;
    mutable float _preferredWidth = 0, _preferredHeight = 0;
};

// Decodes UTF-8 into codepoints (invalid bytes become U+FFFD).
void DecodeUtf8(std::string_view s, std::vector<uint32_t>& out);
void AppendUtf8(std::string& out, uint32_t cp);

}  // namespace Engine
