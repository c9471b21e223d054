// The procedural sprite atlas. Every sprite is a function of the point in its
// unit square (y up) giving coverage and a grey level; shapes are signed
// distance fields, so edges are anti-aliased at any size.
#include "engine/ui/Sprites.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <functional>
#include <map>

#include "engine/ui/UITextures.h"

namespace Engine {

namespace {

using V = Vector2;
constexpr float kPi = 3.14159265358979f;

// ---- signed distances in unit coordinates (negative inside) ----------------------
float Circle(V p, V c, float r) { return glm::length(p - c) - r; }
// half includes the rounding: the box is shrunk by r and grown back by it, so r should not exceed
// the smaller half. With half 0.5 and r 1/3, the middle of a side gives 0 and the corner about
// 0.14, outside.
float Box(V p, V c, V half, float r = 0) {
    V d = glm::abs(p - c) - half + V(r);
    return glm::length(glm::max(d, V(0))) + std::min(std::max(d.x, d.y), 0.0f) - r;
}
// A line with round ends of radius r. h is the nearest point along a..b, held to 0..1; a and b
// must differ, as their squared distance is the divisor.
float Segment(V p, V a, V b, float r) {
    V pa = p - a, ba = b - a;
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}
// r is the middle of the band: r 0.43 with thickness 0.11 covers 0.375 to 0.485.
float Ring(V p, V c, float r, float thickness) { return std::fabs(glm::length(p - c) - r) - thickness * 0.5f; }
// Keeps the smallest squared distance to an edge and takes one square root at the end. j starts at
// the last point, so the outline closes itself. Neighbouring points must differ, because the
// squared edge length is a divisor.
float Polygon(V p, const std::vector<V>& v) {
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        V e = v[j] - v[i], w = p - v[i];
        V b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        // A flip means a horizontal ray from p crosses this edge. The y test is half-open, so a
        // vertex shared by two edges is not counted twice. An odd number of crossings leaves s at
        // -1, inside.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}
// Negative means inside, so min joins two shapes and max keeps their overlap; negating b swaps its
// inside and outside, which makes Sub a cut.
float Union(float a, float b) { return std::min(a, b); }
float Sub(float a, float b) { return std::max(a, -b); }
float Inter(float a, float b) { return std::max(a, b); }
// Turns the point anticlockwise, so a shape evaluated at the result appears turned clockwise by
// the same angle.
V Rotate(V p, V c, float degrees) {
    float r = degrees * kPi / 180.0f, cs = std::cos(r), sn = std::sin(r);
    V q = p - c;
    return c + V(q.x * cs - q.y * sn, q.x * sn + q.y * cs);
}

struct Pixel {
    float alpha;
    float shade;  // grey level of RGB
};
using SpriteFn = std::function<Pixel(V p, float pixelsPerUnit)>;

// Coverage of a distance field at a pixel (d in units).
float Cover(float d, float ppu) { return std::clamp(0.5f - d * ppu, 0.0f, 1.0f); }
// The alpha ramp is one pixel wide and centred on the outline: at 128 pixels per unit, d = 0 gives
// 0.5 and d = 1/256 gives 0.
SpriteFn Shape(std::function<float(V)> sdf) {
    return [sdf](V p, float ppu) { return Pixel{Cover(sdf(p), ppu), 1.0f}; };
}
// A shape with darker detail where `detail` is inside.
SpriteFn ShapeWithDetail(std::function<float(V)> sdf, std::function<float(V)> detail, float grey) {
    return [sdf, detail, grey](V p, float ppu) {
        float a = Cover(sdf(p), ppu);
        float k = Cover(detail(p), ppu);
        // Full detail gives grey, none gives 1, and half coverage with grey 0.7 gives 0.85. Detail
        // outside the shape stays invisible, as alpha comes from sdf alone.
        return Pixel{a, 1.0f + (grey - 1.0f) * k};
    };
}

// One atlas entry. The name is the lookup key and must be unique, because a later entry replaces
// an earlier one of the same name in the sprite map.
struct Def {
    std::string name;
    int width, height;
    Vector4 border;  // left, bottom, right, top, pixels
    SpriteFn fn;
};

std::vector<V> Star(V c, float outer, float inner) {
    std::vector<V> pts;
    // Ten points 36 degrees apart, starting straight up and alternating between outer and inner
    // radius, give five tips.
    for (int i = 0; i < 10; ++i) {
        float a = (90.0f + 36.0f * float(i)) * kPi / 180.0f;
        float r = (i % 2 == 0) ? outer : inner;
        pts.push_back(c + V(std::cos(a), std::sin(a)) * r);
    }
    return pts;
}

std::vector<V> ArrowRight() {
    return {{0.10f, 0.40f}, {0.52f, 0.40f}, {0.52f, 0.20f}, {0.92f, 0.5f}, {0.52f, 0.80f}, {0.52f, 0.60f}, {0.10f, 0.60f}};
}

// Builds a new list on each call. Build and Paint both call it and match entries by index, so
// order and sizes have to be the same each time.
std::vector<Def> Definitions() {
    std::vector<Def> d;
    const V c(0.5f);
    // ---- shapes ----
    d.push_back({"White", 8, 8, {}, [](V, float) { return Pixel{1, 1}; }});
    // The radius matches the border: 1/3 of 96 is 32 pixels, so the curves stay whole inside the
    // corner slices. The small one does the same with 0.25 of 48 = 12.
    d.push_back({"RoundedRect", 96, 96, {32, 32, 32, 32}, Shape([](V p) { return Box(p, V(0.5f), V(0.5f), 1.0f / 3.0f); })});
    d.push_back({"RoundedRectSmall", 48, 48, {12, 12, 12, 12}, Shape([](V p) { return Box(p, V(0.5f), V(0.5f), 0.25f); })});
    d.push_back({"Circle", 128, 128, {}, Shape([c](V p) { return Circle(p, c, 0.49f); })});
    d.push_back({"Ring", 128, 128, {}, Shape([c](V p) { return Ring(p, c, 0.43f, 0.11f); })});
    d.push_back({"Glow", 128, 128, {}, [c](V p, float) {
                     float r = std::clamp(glm::length(p - c) / 0.5f, 0.0f, 1.0f);
                     // Fades with the square: full at the centre, 0.25 halfway out, 0 at radius
                     // 0.5. There is no outline to smooth, so the pixels-per-unit argument is
                     // unused.
                     float a = (1 - r) * (1 - r);
                     return Pixel{a, 1};
                 }});
    // ---- icons (unit square, y up) ----
    auto sword = [](V p) {
        // The sword is drawn upright; turning the point by 45 tilts it to the upper right.
        p = Rotate(p, V(0.5f), 45.0f);
        float blade = Polygon(p, {{0.44f, 0.36f}, {0.56f, 0.36f}, {0.56f, 0.84f}, {0.5f, 0.96f}, {0.44f, 0.84f}});
        float guard = Box(p, {0.5f, 0.33f}, {0.19f, 0.035f}, 0.02f);
        float grip = Box(p, {0.5f, 0.2f}, {0.035f, 0.1f});
        float pommel = Circle(p, {0.5f, 0.08f}, 0.055f);
        return Union(Union(blade, guard), Union(grip, pommel));
    };
    auto swordRidge = [](V p) {
        // Same turn as the sword, or the ridge would not lie along the blade.
        p = Rotate(p, V(0.5f), 45.0f);
        return Segment(p, {0.5f, 0.38f}, {0.5f, 0.86f}, 0.012f);
    };
    d.push_back({"Sword", 128, 128, {}, ShapeWithDetail(sword, swordRidge, 0.7f)});
    d.push_back({"Bow", 128, 128, {}, Shape([](V p) {
                     // The half-plane term is negative for x > 0.30 and keeps the right half of
                     // the ring, whose ends meet the string.
                     float arc = Inter(Ring(p, {0.30f, 0.5f}, 0.42f, 0.07f), -(p.x - 0.30f));
                     float string = Segment(p, {0.30f, 0.09f}, {0.30f, 0.91f}, 0.013f);
                     float shaft = Segment(p, {0.10f, 0.5f}, {0.82f, 0.5f}, 0.018f);
                     float head = Polygon(p, {{0.80f, 0.44f}, {0.95f, 0.5f}, {0.80f, 0.56f}});
                     float fletch = Polygon(p, {{0.08f, 0.44f}, {0.18f, 0.5f}, {0.08f, 0.56f}, {0.13f, 0.5f}});
                     return Union(Union(arc, string), Union(Union(shaft, head), fletch));
                 })});
    d.push_back({"Staff", 128, 128, {}, ShapeWithDetail(
                     [](V p) {
                         float pole = Segment(p, {0.28f, 0.06f}, {0.62f, 0.74f}, 0.035f);
                         float orb = Circle(p, {0.68f, 0.84f}, 0.12f);
                         float claw = Ring(p, {0.68f, 0.84f}, 0.15f, 0.035f);
                         claw = Inter(claw, -(p.y - 0.86f));
                         float spark1 = Circle(p, {0.9f, 0.62f}, 0.03f), spark2 = Circle(p, {0.44f, 0.92f}, 0.025f);
                         return Union(Union(pole, orb), Union(claw, Union(spark1, spark2)));
                     },
                     [](V p) { return Circle(p, {0.64f, 0.88f}, 0.045f); }, 0.75f)});
    d.push_back({"Horse", 128, 128, {}, Shape([](V p) {
                     float head = Polygon(p, {{0.22f, 0.08f}, {0.80f, 0.08f}, {0.80f, 0.16f}, {0.70f, 0.19f}, {0.73f, 0.40f},
                                              {0.79f, 0.62f}, {0.75f, 0.80f}, {0.63f, 0.93f}, {0.57f, 0.85f}, {0.45f, 0.84f},
                                              {0.23f, 0.67f}, {0.13f, 0.53f}, {0.19f, 0.44f}, {0.33f, 0.49f}, {0.46f, 0.52f},
                                              {0.36f, 0.31f}, {0.30f, 0.19f}, {0.22f, 0.16f}});
                     return Sub(head, Circle(p, {0.47f, 0.70f}, 0.035f));
                 })});
    d.push_back({"Castle", 128, 128, {}, Shape([](V p) {
                     float body = Box(p, {0.5f, 0.33f}, {0.36f, 0.25f});
                     float left = Box(p, {0.24f, 0.43f}, {0.12f, 0.35f});
                     float right = Box(p, {0.76f, 0.43f}, {0.12f, 0.35f});
                     float s = Union(body, Union(left, right));
                     for (float x : {0.16f, 0.32f, 0.68f, 0.84f}) s = Union(s, Box(p, {x, 0.82f}, {0.04f, 0.05f}));
                     for (float x : {0.43f, 0.57f}) s = Union(s, Box(p, {x, 0.62f}, {0.035f, 0.05f}));
                     // The circle's radius equals the box's half-width and its centre lies on the
                     // box's top edge, which forms a round arch.
                     float door = Union(Box(p, {0.5f, 0.17f}, {0.09f, 0.11f}), Circle(p, {0.5f, 0.28f}, 0.09f));
                     s = Sub(s, door);
                     s = Sub(s, Box(p, {0.24f, 0.55f}, {0.03f, 0.06f}));
                     s = Sub(s, Box(p, {0.76f, 0.55f}, {0.03f, 0.06f}));
                     return s;
                 })});
    d.push_back({"Coin", 128, 128, {}, ShapeWithDetail([c](V p) { return Circle(p, c, 0.44f); },
                                                      [c](V p) { return Ring(p, c, 0.33f, 0.05f); }, 0.72f)});
    d.push_back({"Gem", 128, 128, {}, ShapeWithDetail(
                     [](V p) { return Polygon(p, {{0.28f, 0.80f}, {0.72f, 0.80f}, {0.92f, 0.58f}, {0.5f, 0.07f}, {0.08f, 0.58f}}); },
                     [](V p) {
                         // Lines end on corners of the outline or on this line at y = 0.58, so the
                         // facets join up.
                         float l = Segment(p, {0.08f, 0.58f}, {0.92f, 0.58f}, 0.014f);
                         l = Union(l, Segment(p, {0.36f, 0.58f}, {0.5f, 0.07f}, 0.014f));
                         l = Union(l, Segment(p, {0.64f, 0.58f}, {0.5f, 0.07f}, 0.014f));
                         l = Union(l, Segment(p, {0.28f, 0.80f}, {0.36f, 0.58f}, 0.014f));
                         l = Union(l, Segment(p, {0.72f, 0.80f}, {0.64f, 0.58f}, 0.014f));
                         return l;
                     },
                     0.7f)});
    d.push_back({"Lock", 128, 128, {}, Shape([](V p) {
                     float body = Box(p, {0.5f, 0.32f}, {0.32f, 0.24f}, 0.06f);
                     // The ring is kept above y = 0.5; the body reaches up to 0.56 and hides the
                     // cut ends.
                     float shackle = Inter(Ring(p, {0.5f, 0.60f}, 0.2f, 0.08f), -(p.y - 0.5f));
                     float key = Union(Circle(p, {0.5f, 0.37f}, 0.065f), Box(p, {0.5f, 0.25f}, {0.027f, 0.08f}));
                     return Sub(Union(body, shackle), key);
                 })});
    d.push_back({"Star", 128, 128, {}, Shape([](V p) { return Polygon(p, Star({0.5f, 0.47f}, 0.47f, 0.19f)); })});
    d.push_back({"Heart", 128, 128, {}, Shape([](V p) {
                     float a = Circle(p, {0.33f, 0.63f}, 0.21f), b = Circle(p, {0.67f, 0.63f}, 0.21f);
                     float t = Polygon(p, {{0.14f, 0.56f}, {0.86f, 0.56f}, {0.5f, 0.1f}});
                     return Union(Union(a, b), t);
                 })});
    d.push_back({"Pause", 128, 128, {}, Shape([](V p) {
                     return Union(Box(p, {0.34f, 0.5f}, {0.1f, 0.33f}, 0.04f), Box(p, {0.66f, 0.5f}, {0.1f, 0.33f}, 0.04f));
                 })});
    d.push_back({"Play", 128, 128, {}, Shape([](V p) { return Polygon(p, {{0.28f, 0.14f}, {0.28f, 0.86f}, {0.86f, 0.5f}}); })});
    d.push_back({"ArrowRight", 128, 128, {}, Shape([](V p) { return Polygon(p, ArrowRight()); })});
    d.push_back({"ArrowLeft", 128, 128, {}, Shape([](V p) { return Polygon(Rotate(p, V(0.5f), 180), ArrowRight()); })});
    // The point turns the opposite way to the arrow, so -90 makes it point up and 90 makes it
    // point down.
    d.push_back({"ArrowUp", 128, 128, {}, Shape([](V p) { return Polygon(Rotate(p, V(0.5f), -90), ArrowRight()); })});
    d.push_back({"ArrowDown", 128, 128, {}, Shape([](V p) { return Polygon(Rotate(p, V(0.5f), 90), ArrowRight()); })});
    auto hand = [](V p) {
        float s = Segment(p, {0.44f, 0.52f}, {0.44f, 0.88f}, 0.085f);
        s = Union(s, Box(p, {0.55f, 0.33f}, {0.21f, 0.2f}, 0.09f));
        s = Union(s, Segment(p, {0.59f, 0.47f}, {0.59f, 0.55f}, 0.075f));
        s = Union(s, Segment(p, {0.72f, 0.44f}, {0.72f, 0.5f}, 0.07f));
        s = Union(s, Segment(p, {0.36f, 0.36f}, {0.24f, 0.50f}, 0.075f));
        s = Union(s, Box(p, {0.56f, 0.08f}, {0.18f, 0.07f}, 0.02f));
        return s;
    };
    d.push_back({"Hand", 128, 128, {}, [hand](V p, float ppu) {
                     float dist = hand(p);
                     float a = Cover(dist, ppu);
                     // Reaches 1 in a band 0.035 units deep along the outline, about 4.5 pixels at
                     // 128, where the shade drops to 0.45.
                     float edge = Cover(-(dist + 0.035f), ppu);  // 1 near the outline
                     return Pixel{a, 1.0f - 0.55f * edge};
                 }});
    d.push_back({"Gear", 128, 128, {}, Shape([c](V p) {
                     float s = Circle(p, c, 0.31f);
                     // One tooth at the top is repeated by turning the point in steps of 45
                     // degrees. It starts at 0.73, below the disc's edge at 0.81, so tooth and
                     // disc overlap.
                     for (int k = 0; k < 8; ++k) s = Union(s, Box(Rotate(p, c, -45.0f * float(k)), {0.5f, 0.83f}, {0.075f, 0.1f}, 0.02f));
                     return Sub(s, Circle(p, c, 0.12f));
                 })});
    d.push_back({"Check", 128, 128, {}, Shape([](V p) {
                     return Union(Segment(p, {0.18f, 0.52f}, {0.42f, 0.26f}, 0.075f), Segment(p, {0.42f, 0.26f}, {0.84f, 0.78f}, 0.075f));
                 })});
    d.push_back({"Cross", 128, 128, {}, Shape([](V p) {
                     return Union(Segment(p, {0.2f, 0.2f}, {0.8f, 0.8f}, 0.075f), Segment(p, {0.2f, 0.8f}, {0.8f, 0.2f}, 0.075f));
                 })});
    d.push_back({"Shield", 128, 128, {}, ShapeWithDetail(
                     [](V p) { return Polygon(p, {{0.14f, 0.86f}, {0.5f, 0.94f}, {0.86f, 0.86f}, {0.86f, 0.50f}, {0.5f, 0.06f}, {0.14f, 0.50f}}); },
                     [](V p) { return Segment(p, {0.5f, 0.16f}, {0.5f, 0.86f}, 0.02f); }, 0.7f)});
    d.push_back({"Lightning", 128, 128, {}, Shape([](V p) {
                     return Polygon(p, {{0.60f, 0.95f}, {0.22f, 0.45f}, {0.47f, 0.45f}, {0.36f, 0.05f}, {0.80f, 0.58f}, {0.54f, 0.58f}, {0.72f, 0.95f}});
                 })});
    d.push_back({"Plus", 128, 128, {}, Shape([c](V p) { return Union(Box(p, c, {0.38f, 0.09f}, 0.03f), Box(p, c, {0.09f, 0.38f}, 0.03f)); })});
    d.push_back({"Minus", 128, 128, {}, Shape([c](V p) { return Box(p, c, {0.38f, 0.09f}, 0.03f); })});
    d.push_back({"Trophy", 128, 128, {}, Shape([](V p) {
                     // A lower half disc under a box of the same half-width, 0.28, overlapping it
                     // between y = 0.60 and 0.62.
                     float cup = Union(Inter(Circle(p, {0.5f, 0.62f}, 0.28f), p.y - 0.62f), Box(p, {0.5f, 0.74f}, {0.28f, 0.14f}));
                     // The outer halves of the rings remain, as handles at the cup's sides, x =
                     // 0.22 and 0.78.
                     float handles = Union(Inter(Ring(p, {0.22f, 0.70f}, 0.1f, 0.045f), p.x - 0.22f),
                                           Inter(Ring(p, {0.78f, 0.70f}, 0.1f, 0.045f), 0.78f - p.x));
                     float stem = Box(p, {0.5f, 0.27f}, {0.05f, 0.09f});
                     float base = Box(p, {0.5f, 0.13f}, {0.2f, 0.05f}, 0.02f);
                     return Union(Union(cup, handles), Union(stem, base));
                 })});
    d.push_back({"Skull", 128, 128, {}, Shape([](V p) {
                     float s = Union(Circle(p, {0.5f, 0.58f}, 0.32f), Box(p, {0.5f, 0.28f}, {0.18f, 0.13f}, 0.05f));
                     s = Sub(s, Circle(p, {0.38f, 0.57f}, 0.08f));
                     s = Sub(s, Circle(p, {0.62f, 0.57f}, 0.08f));
                     s = Sub(s, Polygon(p, {{0.46f, 0.38f}, {0.54f, 0.38f}, {0.5f, 0.46f}}));
                     for (float x : {0.42f, 0.5f, 0.58f}) s = Sub(s, Box(p, {x, 0.2f}, {0.015f, 0.06f}));
                     return s;
                 })});
    return d;
}

// Build uses this for packing and uvs, Paint for the row stride, so both have to share one value.
constexpr int kAtlasSize = 1024;

struct Atlas {
    int texture = -1;
    std::map<std::string, SpriteInfo, std::less<>> sprites;
    SpriteInfo white;
    std::vector<std::pair<int, int>> origins;  // top-left pixel of each definition
    bool painted = false;
};

// Where every sprite lies: cheap, and all that layout needs. The pixels are
// painted apart (Paint), for whoever draws them.
Atlas& Build() {
    static Atlas atlas;
    if (atlas.texture >= 0) return atlas;
    constexpr int kSize = kAtlasSize, kPad = 2;
    UITexture& tex = UITextures::Create("sprites", kSize, kSize);
    atlas.texture = tex.id;
    int x = kPad, y = kPad, rowHeight = 0;
    for (const Def& def : Definitions()) {
        // Packs in rows from left to right. A 128-pixel sprite needs x <= 894 to leave its
        // padding; after the first row, 128 high, the next starts at y = 132.
        if (x + def.width + kPad > kSize) {
            x = kPad;
            y += rowHeight + kPad;
            rowHeight = 0;
        }
        assert(y + def.height + kPad <= kSize && "sprite atlas full: make it larger");
        // Pushed in definition order, which is how Paint finds the place of entry d.
        atlas.origins.emplace_back(x, y);
        SpriteInfo info;
        info.name = def.name;
        info.width = def.width;
        info.height = def.height;
        info.border = def.border;
        // Half-texel inset so neighbours never bleed in when sampled bilinearly.
        const float inset = def.name == "White" ? 2.0f : 0.5f;
        // White sits at x = 2 with width 8 and inset 2, so u runs from 4/1024 to 8/1024, well
        // within solid texels. The smaller v is the sprite's top, since Paint fills rows
        // downwards.
        info.uvMin = {(float(x) + inset) / kSize, (float(y) + inset) / kSize};
        info.uvMax = {(float(x + def.width) - inset) / kSize, (float(y + def.height) - inset) / kSize};
        atlas.sprites[def.name] = info;
        x += def.width + kPad;
        rowHeight = std::max(rowHeight, def.height);
    }
    atlas.white = atlas.sprites["White"];
    return atlas;
}

}  // namespace

// An empty name gives the white sprite, an unknown one null. Returned pointers stay valid, because
// the atlas is static and its map does not change after Build.
const SpriteInfo* Sprites::Find(std::string_view name) {
    Atlas& a = Build();
    if (name.empty()) return &a.white;
    auto it = a.sprites.find(name);
    return it == a.sprites.end() ? nullptr : &it->second;
}

const SpriteInfo& Sprites::White() { return Build().white; }

void Sprites::Paint() {
    Atlas& atlas = Build();
    if (atlas.painted) return;
    atlas.painted = true;
    UITexture& tex = *UITextures::Edit(atlas.texture);
    // The reference keeps the temporary list alive until the end of the function.
    const std::vector<Def>& defs = Definitions();
    for (size_t d = 0; d < defs.size(); ++d) {
        const Def& def = defs[d];
        const auto [x, y] = atlas.origins[d];
        // Sets the width of the soft edges: for a 128-pixel icon, one pixel is 1/128 unit.
        const float ppu = float(std::max(def.width, def.height));
        for (int py = 0; py < def.height; ++py)
            for (int px = 0; px < def.width; ++px) {
                // Unit coordinates, y up; non-square sprites keep square units.
                V p((float(px) + 0.5f) / float(def.width), 1.0f - (float(py) + 0.5f) / float(def.height));
                // The sample is the pixel's centre: in the 8-pixel sprite, the first pixel gives
                // (0.0625, 0.9375).
                Pixel pix = def.fn(p, ppu);
                const uint8_t grey = static_cast<uint8_t>(std::lround(std::clamp(pix.shade, 0.0f, 1.0f) * 255.0f));
                uint8_t* dst =
                    &tex.pixels[(static_cast<size_t>(y + py) * kAtlasSize + static_cast<size_t>(x + px)) * 4];
                dst[0] = dst[1] = dst[2] = grey;
                dst[3] = static_cast<uint8_t>(std::lround(std::clamp(pix.alpha, 0.0f, 1.0f) * 255.0f));
            }
    }
    // Raised once, after the last pixel, so whoever compares versions sees a finished atlas.
    ++tex.version;
}

std::vector<std::string> Sprites::Names() {
    std::vector<std::string> out;
    // Follows the map, so the names come out sorted rather than in definition order.
    for (auto& [n, _] : Build().sprites) out.push_back(n);
    return out;
}

int Sprites::AtlasTexture() { return Build().texture; }

// A negative texture id means the sprite lies in the atlas; FromTexture stores the id it was
// given.
int Sprites::TextureOf(const SpriteInfo& sprite) { return sprite.texture >= 0 ? sprite.texture : AtlasTexture(); }

// Describes part of another texture without adding it to the atlas map, so Find does not return
// it. The rectangle is in pixels and used as given: x 64 and width 64 in a 256-wide texture give u
// from 0.25 to 0.5.
std::shared_ptr<const SpriteInfo> Sprites::FromTexture(int texture, int x, int y, int width, int height, Vector2 pivot,
                                                       float pixelsPerUnit) {
    const UITexture* tex = UITextures::Get(texture);
    // Unknown textures and ones without a size give null, which also keeps the uv divisions below
    // from dividing by zero.
    if (!tex || tex->width <= 0 || tex->height <= 0) return nullptr;
    auto info = std::make_shared<SpriteInfo>();
    info->name = tex->name;
    info->texture = texture;
    info->width = width;
    info->height = height;
    info->pivot = pivot;
    info->pixelsPerUnit = pixelsPerUnit;
    info->uvMin = {float(x) / float(tex->width), float(y) / float(tex->height)};
    info->uvMax = {float(x + width) / float(tex->width), float(y + height) / float(tex->height)};
    return info;
}

}  // namespace Engine
