/*
 * Proves that the offsets and counts in a TrueType file stay within its bytes, then draws a set of
 * its characters into one coverage atlas. OpenTrueType runs a Checker over the directory, metrics,
 * glyph offsets and character map records, lets stb_truetype pick a map, checks that map, and
 * walks the glyph of each codepoint with its components. Each step relies on fields filled and
 * bounds proved by the steps before it, so their order matters. PackGlyphs works on the same bytes
 * and makes no checks of its own.
 */
#include "engine/ui/FontFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <stb_truetype.h>

namespace Engine {

namespace {

// Points one glyph may expand to, components included; real glyphs have a few hundred.
constexpr uint64_t kMaxGlyphPoints = 1u << 16;
// The widest or tallest a glyph may be; real ones are within two or three.
constexpr int kMaxGlyphEms = 16;

// Bounded big-endian reads: a read past the end reports failure, never reads.
struct Bytes {
    const unsigned char* data;
    size_t size;

    // Comparing length with what is left after offset, instead of adding the two, cannot wrap.
    // With size 100 and offset 90, length 10 passes and 11 fails.
    [[nodiscard]] bool Has(uint64_t offset, uint64_t length) const { return offset <= size && length <= size - offset; }
    // Neither reader checks its range: callers must first show that 2 or 4 bytes exist at the
    // offset.
    [[nodiscard]] uint16_t U16(size_t at) const { return static_cast<uint16_t>((data[at] << 8) | data[at + 1]); }
    [[nodiscard]] uint32_t U32(size_t at) const {
        return (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) | (uint32_t(data[at + 2]) << 8) | data[at + 3];
    }
};

struct Table {
    uint32_t offset = 0, length = 0;
    bool found = false;
};

// Working state for one font. A failed check ends the whole run, so a glyph may then stay marked
// as being walked.
struct Checker {
    Bytes b;
    std::string error;
    Table cmap, head, hhea, hmtx, maxp, loca, glyf;
    uint32_t numGlyphs = 0, unitsPerEm = 0;
    bool longOffsets = false;
    std::vector<uint32_t> glyphStart;        // numGlyphs + 1 offsets into the file
    std::vector<int8_t> state;               // per glyph: 0 unvisited, 1 being walked, 2 done
    std::vector<uint64_t> points;            // per glyph, once done: points it expands to

    // Keeps the first reason, and returns false so that a check can report and leave in one
    // statement.
    bool Fail(std::string what) {
        if (error.empty()) error = std::move(what);
        return false;
    }

    bool Directory() {
        if (!b.Has(0, 12)) return Fail("shorter than a font header");
        const uint32_t tag = b.U32(0);
        if (tag == 0x74746366) return Fail("is a font collection; give one TrueType font");  // 'ttcf'
        if (tag == 0x4F54544F) return Fail("has CFF outlines; only TrueType outlines are supported");  // 'OTTO'
        if (tag != 0x00010000 && tag != 0x74727565) return Fail("is not a TrueType font");  // 'true'
        const uint32_t count = b.U16(4);
        if (!b.Has(12, uint64_t(count) * 16)) return Fail("the table directory runs past the end of the file");
        struct Want {
            const char* tag;
            Table* table;
        } wants[] = {{"cmap", &cmap}, {"head", &head}, {"hhea", &hhea}, {"hmtx", &hmtx},
                     {"maxp", &maxp}, {"loca", &loca}, {"glyf", &glyf}};
        for (uint32_t i = 0; i < count; ++i) {
            const size_t rec = 12 + size_t(i) * 16;
            const uint32_t offset = b.U32(rec + 8), length = b.U32(rec + 12);
            // Checked for every record, wanted or not. Later checks compare only with a table's
            // length, which is enough because the whole table is known to lie in the file.
            if (!b.Has(offset, length))
                return Fail("table " + std::string(reinterpret_cast<const char*>(b.data + rec), 4) +
                            " runs past the end of the file");
            // The first record of a tag wins, as in stb_truetype's own search, so both look at the
            // same table.
            for (Want& w : wants)
                if (std::memcmp(b.data + rec, w.tag, 4) == 0 && !w.table->found) *w.table = {offset, length, true};
        }
        for (const Want& w : wants)
            if (!w.table->found) return Fail(std::string("has no ") + w.tag + " table");
        return true;
    }

    bool Metrics() {
        if (head.length < 54) return Fail("table head is too short");
        if (hhea.length < 36) return Fail("table hhea is too short");
        if (maxp.length < 6) return Fail("table maxp is too short");
        unitsPerEm = b.U16(head.offset + 18);
        if (unitsPerEm < 16 || unitsPerEm > 16384) return Fail("table head gives " + std::to_string(unitsPerEm) + " units per em (16..16384)");
        const uint16_t locFormat = b.U16(head.offset + 50);
        if (locFormat > 1) return Fail("table head names an unknown glyph offset format");
        longOffsets = locFormat == 1;
        numGlyphs = b.U16(maxp.offset + 4);
        if (numGlyphs == 0) return Fail("has no glyphs");
        const uint32_t numLong = b.U16(hhea.offset + 34);
        if (numLong == 0) return Fail("table hhea gives no horizontal metrics");
        // The first numLong glyphs take 4 bytes each (advance and bearing), the rest a 2-byte
        // bearing: 5 glyphs with 3 long entries need 3 * 4 + 2 * 2 = 16 bytes.
        const uint64_t need = uint64_t(numLong) * 4 + (numGlyphs > numLong ? uint64_t(numGlyphs - numLong) * 2 : 0);
        if (hmtx.length < need) return Fail("table hmtx is shorter than its glyph count needs");
        return true;
    }

    bool GlyphOffsets() {
        const uint64_t entry = longOffsets ? 4 : 2;
        // Glyph g runs from entry g to entry g + 1, so one extra entry ends the last glyph.
        if (loca.length < (uint64_t(numGlyphs) + 1) * entry) return Fail("table loca is shorter than its glyph count needs");
        glyphStart.resize(numGlyphs + 1);
        for (uint32_t g = 0; g <= numGlyphs; ++g) {
            const uint64_t at = loca.offset + g * entry;
            // The short format stores half the offset: 50 means byte 100.
            const uint64_t off = longOffsets ? b.U32(static_cast<size_t>(at)) : uint64_t(b.U16(static_cast<size_t>(at))) * 2;
            if (off > glyf.length) return Fail("glyph " + std::to_string(g) + " starts past the end of table glyf");
            // Equal neighbours mean a glyph with no outline and pass; no glyph may end before its
            // start.
            if (g > 0 && off < glyphStart[g - 1] - glyf.offset) return Fail("glyph offsets in table loca go backwards");
            glyphStart[g] = glyf.offset + static_cast<uint32_t>(off);
        }
        return true;
    }

    // Runs before stbtt_InitFont, which reads these 8-byte records to choose a map.
    bool MapRecords() {
        if (cmap.length < 4) return Fail("table cmap is too short");
        if (uint64_t(b.U16(cmap.offset + 2)) * 8 + 4 > cmap.length) return Fail("table cmap lists more subtables than it holds");
        return true;
    }

    // The character map the parser picked.
    bool CharacterMap(uint32_t chosen) {
        const uint32_t records = b.U16(cmap.offset + 2);
        for (uint32_t i = 0; i < records; ++i) {
            const uint32_t sub = b.U32(cmap.offset + 4 + i * 8 + 4);
            // The parser's position counts from the start of the file, a record's offset from the
            // start of cmap.
            if (cmap.offset + uint64_t(sub) == chosen) return Subtable(sub);
        }
        return Fail("table cmap has no Unicode character map");
    }

    bool Subtable(uint32_t sub) {
        if (uint64_t(sub) + 4 > cmap.length) return Fail("the character map starts past the end of table cmap");
        const size_t at = cmap.offset + sub;
        const uint64_t room = cmap.length - sub;  // bytes from the subtable to the end of cmap
        switch (b.U16(at)) {
            case 0:
                if (room < 6 || b.U16(at + 2) > room) return Fail("the character map (format 0) runs past table cmap");
                return true;
            case 6: {
                if (room < 10) return Fail("the character map (format 6) runs past table cmap");
                if (10 + uint64_t(b.U16(at + 8)) * 2 > room) return Fail("the character map (format 6) runs past table cmap");
                return true;
            }
            case 4: return Format4(at, room);
            case 12:
            case 13: {
                if (room < 16) return Fail("the character map (format 12) runs past table cmap");
                // A 16-byte header, then 12 bytes a group. The count has 32 bits, so the product
                // is taken in 64 to keep it from wrapping.
                if (16 + uint64_t(b.U32(at + 12)) * 12 > room) return Fail("the character map (format 12) runs past table cmap");
                return true;
            }
            default: return Fail("the character map has format " + std::to_string(b.U16(at)) + ", which is not supported");
        }
    }

    bool Format4(size_t at, uint64_t room) {
        if (room < 14) return Fail("the character map (format 4) runs past table cmap");
        const uint32_t segX2 = b.U16(at + 6), searchRange = b.U16(at + 8), selector = b.U16(at + 10), shift = b.U16(at + 12);
        const uint32_t segments = segX2 / 2;
        if (segments == 0 || segX2 % 2) return Fail("the character map (format 4) has no segments");
        // A 14-byte header, a 2-byte pad and four arrays of 2 bytes a segment.
        if (16 + uint64_t(segments) * 8 > room) return Fail("the character map (format 4) runs past table cmap");
        // The parser's binary search trusts these three: they must be the ones the segment count gives.
        uint32_t power = 1, log = 0;
        // Finds the largest power of two not above the segment count. For 39 segments power ends
        // at 32 and log at 5, so the header must hold searchRange 64, selector 5 and shift 78 - 64
        // = 14.
        while (power * 2 <= segments) {
            power *= 2;
            ++log;
        }
        if (searchRange != power * 2 || selector != log || shift != segX2 - searchRange)
            return Fail("the character map (format 4) has a wrong search header");
        const size_t ends = at + 14, starts = ends + segX2 + 2, rangeOffsets = starts + segX2 * 2;
        for (uint32_t i = 0; i < segments; ++i) {
            const uint32_t end = b.U16(ends + i * 2), start = b.U16(starts + i * 2), ro = b.U16(rangeOffsets + i * 2);
            // A zero range offset means the glyph comes from the segment's delta, with no array
            // entry to bound.
            if (ro == 0 || start > end) continue;
            // The glyph array entry of the segment's last character lies inside the table.
            const uint64_t last = rangeOffsets + i * 2 + ro + uint64_t(end - start) * 2 + 2;
            // The range offset counts from its own slot. A slot at byte 100 with ro 8 and
            // characters 65 to 90 gives 100 + 8 + 50 + 2 = 160, the first byte after the last
            // entry.
            if (last > cmap.offset + uint64_t(cmap.length)) return Fail("the character map (format 4) points past table cmap");
        }
        return true;
    }

    // Walks glyph `g` with every read bounded by its own bytes; composite
    // glyphs recurse into their components, which may not contain themselves.
    bool Glyph(uint32_t g, int depth) {
        // A finished glyph shared by several characters or composites is not walked again; meeting
        // one still being walked means a cycle.
        if (state[g] == 2) return true;
        if (state[g] == 1) return Fail("glyph " + std::to_string(g) + " is made of itself");
        if (depth > kMaxGlyphNesting) return Fail("glyph " + std::to_string(g) + " nests components too deeply");
        state[g] = 1;
        const size_t start = glyphStart[g], end = glyphStart[g + 1];
        uint64_t count = 0;
        if (end > start) {
            if (end - start < 10) return Fail("glyph " + std::to_string(g) + " is shorter than its header");
            const auto contours = static_cast<int16_t>(b.U16(start));
            // The packer sizes each glyph's cell from this box: an inverted or
            // enormous one breaks it.
            const int xMin = static_cast<int16_t>(b.U16(start + 2)), yMin = static_cast<int16_t>(b.U16(start + 4));
            const int xMax = static_cast<int16_t>(b.U16(start + 6)), yMax = static_cast<int16_t>(b.U16(start + 8));
            // At 1000 units per em the limit is 16000 font units.
            const int64_t largest = int64_t(kMaxGlyphEms) * unitsPerEm;
            if (xMin > xMax || yMin > yMax || xMax - xMin > largest || yMax - yMin > largest)
                return Fail("glyph " + std::to_string(g) + " has a bounding box that is inverted or wider than " +
                            std::to_string(kMaxGlyphEms) + " ems");
            if (contours > 0 && !SimpleGlyph(g, start, end, contours, count)) return false;
            if (contours < 0 && !CompositeGlyph(g, start, end, depth, count)) return false;
        }
        // Kept for CompositeGlyph, which adds it for each use of this glyph as a component.
        points[g] = count;
        state[g] = 2;
        return true;
    }

    // Expects contours > 0. Contour ends, instructions, flags and coordinates follow one another,
    // and where each starts depends on the lengths before it, so `at` moves through them in turn.
    bool SimpleGlyph(uint32_t g, size_t start, size_t end, int contours, uint64_t& count) {
        const std::string name = "glyph " + std::to_string(g);
        size_t at = start + 10;
        if (at + size_t(contours) * 2 + 2 > end) return Fail(name + ": its contours run past its end");
        uint32_t previous = 0;
        for (int c = 0; c < contours; ++c) {
            const uint32_t last = b.U16(at + size_t(c) * 2);
            if (c > 0 && last <= previous) return Fail(name + ": its contour ends go backwards");
            previous = last;
        }
        // Ends are point indices in rising order, so the last gives the count: ends 3 and 7 mean 8
        // points.
        const uint32_t n = previous + 1;
        at += size_t(contours) * 2;
        at += 2 + b.U16(at);  // instructions
        if (at > end) return Fail(name + ": its instructions run past its end");
        uint64_t xBytes = 0, yBytes = 0;
        for (uint32_t i = 0; i < n;) {
            if (at >= end) return Fail(name + ": its point flags run past its end");
            const uint8_t flag = b.data[at++];
            uint32_t times = 1;
            // This bit says that the next byte counts further points sharing the flag.
            if (flag & 8) {
                if (at >= end) return Fail(name + ": its point flags run past its end");
                times += b.data[at++];
            }
            // A repeat is cut to the points left: with n 10, i 8 and times 5, take is 2.
            const uint64_t take = std::min<uint64_t>(times, n - i);
            // A coordinate takes 1 byte when its short bit is set, none when it repeats the
            // previous value, else 2. Flag 0x12 adds one byte for x and two for y.
            xBytes += take * ((flag & 2) ? 1 : (flag & 16) ? 0 : 2);
            yBytes += take * ((flag & 4) ? 1 : (flag & 32) ? 0 : 2);
            i += static_cast<uint32_t>(take);
        }
        if (at + xBytes + yBytes > end) return Fail(name + ": its coordinates run past its end");
        count = n;
        return true;
    }

    // Component records come without a count: the flags of each tell its length and whether
    // another follows.
    bool CompositeGlyph(uint32_t g, size_t start, size_t end, int depth, uint64_t& count) {
        const std::string name = "glyph " + std::to_string(g);
        size_t at = start + 10;
        for (bool more = true; more;) {
            if (at + 4 > end) return Fail(name + ": its components run past its end");
            const uint16_t flags = b.U16(at), part = b.U16(at + 2);
            at += 4;
            if (!(flags & 2)) return Fail(name + ": a component placed by matching points is not supported");
            // Two arguments of 2 bytes or 1 byte each, then an optional scale: one factor, two
            // factors or a 2x2 matrix.
            at += (flags & 1) ? 4 : 2;
            if (flags & (1 << 3)) at += 2;
            else if (flags & (1 << 6)) at += 4;
            else if (flags & (1 << 7)) at += 8;
            if (at > end) return Fail(name + ": its components run past its end");
            // The recursive call indexes the per-glyph arrays with part, so this test comes first.
            if (part >= numGlyphs) return Fail(name + ": a component names glyph " + std::to_string(part) + ", which does not exist");
            if (!Glyph(part, depth + 1)) return false;
            count += points[part];
            // Nesting multiplies: ten components at each of eight levels would make 100 million
            // copies from a small file. Testing after each component keeps the sum small at every
            // level.
            if (count > kMaxGlyphPoints) return Fail(name + ": its components expand to more than 65536 points");
            more = (flags & (1 << 5)) != 0;
        }
        return true;
    }
};

}  // namespace

// info keeps a pointer into data, so data must stay alive and unmoved while info is used. Only
// glyphs reached from codepoints are walked, so characters drawn later have to come from that set.
bool OpenTrueType(const std::vector<unsigned char>& data, const std::vector<uint32_t>& codepoints, stbtt_fontinfo& info,
                  std::string& error) {
    // Filled by position: a field inserted into Checker shifts the values after it.
    Checker c{{data.data(), data.size()}, {}, {}, {}, {}, {}, {}, {}, {}, 0, 0, false, {}, {}, {}};
    if (!c.Directory() || !c.Metrics() || !c.GlyphOffsets() || !c.MapRecords()) {
        error = c.error;
        return false;
    }
    // The directory and the tables it reads are sound: the parser may read them now.
    if (!stbtt_InitFont(&info, data.data(), 0)) {
        error = "has no Unicode character map";
        return false;
    }
    // Needs the parser's choice of map, and must come before stbtt_FindGlyphIndex reads that map.
    if (!c.CharacterMap(static_cast<uint32_t>(info.index_map))) {
        error = c.error;
        return false;
    }
    c.state.assign(c.numGlyphs, 0);
    c.points.assign(c.numGlyphs, 0);
    for (uint32_t cp : codepoints) {
        // A codepoint the map lacks gives glyph 0, which is walked like the others.
        const int g = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        if (g < 0 || static_cast<uint32_t>(g) >= c.numGlyphs) {
            error = "its character map sends U+" + std::to_string(cp) + " to glyph " + std::to_string(g) + ", which does not exist";
            return false;
        }
        if (!c.Glyph(static_cast<uint32_t>(g), 0)) {
            error = c.error;
            return false;
        }
    }
    return true;
}

GlyphPacking PackGlyphs(const std::vector<unsigned char>& data, const std::vector<uint32_t>& codepoints, int pixelSize) {
    GlyphPacking out;
    std::vector<int> cpInts(codepoints.begin(), codepoints.end());
    std::vector<stbtt_packedchar> packed(codepoints.size());
    int w = 256, h = 256;
    for (;;) {
        // Resized and cleared for each try, before stbtt_PackBegin takes its address.
        out.coverage.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        stbtt_pack_context pc;
        // Stride 0 means rows of w bytes with no gap; the 1 is the padding between glyphs in
        // pixels.
        stbtt_PackBegin(&pc, out.coverage.data(), w, h, 0, 1, nullptr);
        stbtt_PackSetOversampling(&pc, 1, 1);
        stbtt_pack_range range{};
        // The macro makes the size mean pixels per em. A plain positive size would mean ascent to
        // descent, and the glyphs would not match advances measured in ems.
        range.font_size = STBTT_POINT_SIZE(float(pixelSize));
        range.array_of_unicode_codepoints = cpInts.data();
        range.num_chars = static_cast<int>(cpInts.size());
        range.chardata_for_range = packed.data();
        const int ok = stbtt_PackFontRanges(&pc, data.data(), 0, &range, 1);
        stbtt_PackEnd(&pc);
        if (ok || w >= 4096) break;
        // Width and height double in turn: 256x256, 512x256, 512x512, 1024x512.
        if (w == h) w *= 2;
        else h *= 2;
    }
    out.width = w;
    out.height = h;
    out.glyphs.reserve(packed.size());
    // Entry i belongs to codepoints[i], so callers can index glyphs by position in their list.
    for (const stbtt_packedchar& p : packed)
        out.glyphs.push_back({p.x0, p.y0, p.x1, p.y1, p.xoff, p.yoff, p.xoff2, p.yoff2});
    return out;
}

}  // namespace Engine
