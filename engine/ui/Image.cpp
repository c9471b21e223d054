#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/Sprites.h"

namespace Engine {

namespace {

// A point of the unit square mapped into a rectangle and a UV box
// (uvMin = top-left, uvMax = bottom-right; unit y up maps to v down).
struct Mapper {
    Rect rect;
    Vector2 uvMin, uvMax;
    [[nodiscard]] Vector2 Pos(Vector2 n) const { return {rect.x + rect.width * n.x, rect.y + rect.height * n.y}; }
    [[nodiscard]] Vector2 UV(Vector2 n) const {
        return {uvMin.x + (uvMax.x - uvMin.x) * n.x, uvMax.y + (uvMin.y - uvMax.y) * n.y};
    }
};

void PushQuad(const Mapper& m, const Vector2 n[4], std::vector<Vector2>& corners, std::vector<Vector2>& uv) {
    for (int i = 0; i < 4; ++i) {
        corners.push_back(m.Pos(n[i]));
        uv.push_back(m.UV(n[i]));
    }
}

float Angle(Vector2 a, Vector2 b) {  // unsigned angle between two vectors
    return std::atan2(std::fabs(a.x * b.y - a.y * b.x), glm::dot(a, b));
}

// Radial fill in the unit square: a fan around `center` through the boundary
// points `path` (in sweep order), covering `sweep` x amount of the total angle.
void RadialFan(const Mapper& m, Vector2 center, const std::vector<Vector2>& path, float amount,
               std::vector<Vector2>& corners, std::vector<Vector2>& uv) {
    float total = 0;
    for (size_t i = 0; i + 1 < path.size(); ++i) total += Angle(path[i] - center, path[i + 1] - center);
    float remaining = total * std::clamp(amount, 0.0f, 1.0f);
    std::vector<Vector2> fan;  // boundary points reached, in order
    fan.push_back(path[0]);
    for (size_t i = 0; i + 1 < path.size() && remaining > 1e-7f; ++i) {
        const Vector2 a = path[i] - center, b = path[i + 1] - center;
        const float seg = Angle(a, b);
        if (seg <= remaining + 1e-7f) {
            fan.push_back(path[i + 1]);
            remaining -= seg;
            continue;
        }
        // Cut the edge a→b by the ray at angle `remaining` from a.
        const float side = (a.x * b.y - a.y * b.x) >= 0 ? 1.0f : -1.0f;
        const float c = std::cos(remaining * side), s = std::sin(remaining * side);
        const Vector2 dir(a.x * c - a.y * s, a.x * s + a.y * c);
        // center + t*dir = path[i] + u*(path[i+1]-path[i])
        const Vector2 e = path[i + 1] - path[i];
        const float den = dir.x * e.y - dir.y * e.x;
        float u = 0;
        if (std::fabs(den) > 1e-12f) u = ((path[i].x - center.x) * dir.y - (path[i].y - center.y) * dir.x) / den;
        fan.push_back(path[i] + e * std::clamp(u, 0.0f, 1.0f));
        remaining = 0;
        break;
    }
    // Pairs of fan triangles make one quad (center, p0, p1, p2); a lone one repeats its last point.
    for (size_t i = 0; i + 1 < fan.size(); i += 2) {
        const Vector2 p2 = i + 2 < fan.size() ? fan[i + 2] : fan[i + 1];
        const Vector2 q[4] = {center, fan[i], fan[i + 1], p2};
        PushQuad(m, q, corners, uv);
    }
}

}  // namespace

const SpriteInfo& Image::spriteInfo() const {
    if (_madeSprite) return *_madeSprite;
    if (_cached && _cachedName == sprite) return *_cached;
    _cachedName = sprite;
    _cached = Sprites::Find(sprite);
    if (!_cached) {
        if (!_reported) {
            _reported = true;
            Log::Error("UI: object \"" + (gameObject() ? gameObject()->Path() : std::string("?")) +
                       "\": component Image: field \"sprite\": unknown sprite \"" + sprite +
                       "\" (drawn white; see engine/ui/Sprites.h for the names)");
        }
        _cached = &Sprites::White();
    }
    return *_cached;
}

void Image::SetFillAmount(float amount) noexcept { fillAmount = std::clamp(amount, 0.0f, 1.0f); }

Rect Image::DrawRect(const Rect& r, const SpriteInfo& s) const {
    if (!preserveAspect || s.width <= 0 || s.height <= 0 || r.width <= 0 || r.height <= 0) return r;
    const float spriteAspect = s.aspect();
    const float rectAspect = r.width / r.height;
    // Keep the pivot side: the fit is made around the pivot; the rectangle's origin is the pivot.
    const Vector2 pivot = r.width != 0 && r.height != 0 ? Vector2(-r.x / r.width, -r.y / r.height) : Vector2(0.5f);
    Rect out = r;
    if (spriteAspect > rectAspect) {
        out.height = r.width / spriteAspect;
        out.y = r.y + (r.height - out.height) * pivot.y;
    } else {
        out.width = r.height * spriteAspect;
        out.x = r.x + (r.width - out.width) * pivot.x;
    }
    return out;
}

void Image::BuildFill(const Rect& rect, Vector2 uvMin, Vector2 uvMax, FillMethod method, int origin, bool clockwise,
                      float amount, std::vector<Vector2>& outCorners, std::vector<Vector2>& outUV) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (amount <= 0) return;
    const Mapper m{rect, uvMin, uvMax};
    auto quad = [&](float x0, float y0, float x1, float y1) {
        const Vector2 q[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
        PushQuad(m, q, outCorners, outUV);
    };
    switch (method) {
        case FillMethod::Horizontal:
            if (origin == 1) quad(1 - amount, 0, 1, 1);
            else quad(0, 0, amount, 1);
            return;
        case FillMethod::Vertical:
            if (origin == 1) quad(0, 1 - amount, 1, 1);
            else quad(0, 0, 1, amount);
            return;
        default: break;
    }
    if (amount >= 1) {
        quad(0, 0, 1, 1);
        return;
    }
    // Boundary corners of the unit square in clockwise order (y up).
    const Vector2 BL{0, 0}, TL{0, 1}, TR{1, 1}, BR{1, 0};
    std::vector<Vector2> path;
    Vector2 center{0.5f, 0.5f};
    if (method == FillMethod::Radial360) {
        const Vector2 mids[4] = {{0.5f, 0}, {1, 0.5f}, {0.5f, 1}, {0, 0.5f}};  // bottom, right, top, left
        // Clockwise from each origin: the corners that follow, then back to the start.
        const Vector2 cw[4][4] = {{BL, TL, TR, BR}, {BR, BL, TL, TR}, {TR, BR, BL, TL}, {TL, TR, BR, BL}};
        const int o = ((origin % 4) + 4) % 4;
        path.push_back(mids[o]);
        if (clockwise)
            for (int i = 0; i < 4; ++i) path.push_back(cw[o][i]);
        else
            for (int i = 3; i >= 0; --i) path.push_back(cw[o][i]);
        path.push_back(mids[o]);
    } else if (method == FillMethod::Radial180) {
        // origin: 0 bottom, 1 left, 2 top, 3 right edge is the hinge.
        const int o = ((origin % 4) + 4) % 4;
        const Vector2 centers[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
        const std::vector<Vector2> cwPaths[4] = {{{0, 0}, TL, TR, {1, 0}},
                                                 {{0, 1}, TR, BR, {0, 0}},
                                                 {{1, 1}, BR, BL, {0, 1}},
                                                 {{1, 0}, BL, TL, {1, 1}}};
        center = centers[o];
        path = cwPaths[o];
        if (!clockwise) std::reverse(path.begin(), path.end());
    } else {  // Radial90: origin 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right
        const int o = ((origin % 4) + 4) % 4;
        const Vector2 centers[4] = {BL, TL, TR, BR};
        const std::vector<Vector2> cwPaths[4] = {{TL, TR, BR}, {TR, BR, BL}, {BR, BL, TL}, {BL, TL, TR}};
        center = centers[o];
        path = cwPaths[o];
        if (!clockwise) std::reverse(path.begin(), path.end());
    }
    RadialFan(m, center, path, amount, outCorners, outUV);
}

void Image::Emit(UIDrawList& list, const RectFrameState& state) {
    const Color col = DrawColor(state.alpha);
    if (col.w <= 0.0f) return;
    const SpriteInfo& s = spriteInfo();
    const int texture = Sprites::TextureOf(s);
    const Rect r = state.rect;
    const Matrix4& w = state.world;
    auto emit = [&](const Vector2* corners, const Vector2* uv) {
        UIQuad& q = list.quads.emplace_back();
        for (int k = 0; k < 4; ++k) {
            q.corners[k] = AffinePoint(w, corners[k].x, corners[k].y);
            q.uv[k] = uv[k];
        }
        q.color = col;
        q.texture = texture;
        q.source = this;
        if (type == ImageType::Filled) {
            q.filled = true;
            q.fillMethod = fillMethod;
            q.fillAmount = std::clamp(fillAmount, 0.0f, 1.0f);
        }
    };
    if (type != ImageType::Filled && !(type == ImageType::Sliced && s.hasBorder())) {
        // One quad, straight out (no scratch lists: a first draw allocates nothing).
        const Rect d = DrawRect(r, s);
        const Vector2 corners[4] = {{d.x, d.y}, {d.x, d.yMax()}, {d.xMax(), d.yMax()}, {d.xMax(), d.y}};
        const Vector2 uv[4] = {{s.uvMin.x, s.uvMax.y}, {s.uvMin.x, s.uvMin.y}, {s.uvMax.x, s.uvMin.y}, {s.uvMax.x, s.uvMax.y}};
        emit(corners, uv);
        return;
    }
    _scratchCorners.clear();
    _scratchUV.clear();

    if (type == ImageType::Filled) {
        BuildFill(DrawRect(r, s), s.uvMin, s.uvMax, fillMethod, fillOrigin, fillClockwise, fillAmount, _scratchCorners,
                  _scratchUV);
    } else if (type == ImageType::Sliced && s.hasBorder()) {
        // Border sizes in local units, shrunk together when the rectangle is too small.
        const float ppu = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1.0f;
        Vector4 b = s.border / ppu;  // left, bottom, right, top
        const float sx = (b.x + b.z) > std::fabs(r.width) && (b.x + b.z) > 0 ? std::fabs(r.width) / (b.x + b.z) : 1.0f;
        const float sy = (b.y + b.w) > std::fabs(r.height) && (b.y + b.w) > 0 ? std::fabs(r.height) / (b.y + b.w) : 1.0f;
        const float k = std::min(sx, sy);
        b *= k;
        const float xs[4] = {r.x, r.x + b.x, r.xMax() - b.z, r.xMax()};
        const float ys[4] = {r.y, r.y + b.y, r.yMax() - b.w, r.yMax()};
        const float us[4] = {s.uvMin.x, s.uvMin.x + (s.uvMax.x - s.uvMin.x) * (s.border.x / float(s.width)),
                             s.uvMax.x - (s.uvMax.x - s.uvMin.x) * (s.border.z / float(s.width)), s.uvMax.x};
        // v runs down: bottom of the sprite is uvMax.y.
        const float vs[4] = {s.uvMax.y, s.uvMax.y - (s.uvMax.y - s.uvMin.y) * (s.border.y / float(s.height)),
                             s.uvMin.y + (s.uvMax.y - s.uvMin.y) * (s.border.w / float(s.height)), s.uvMin.y};
        for (int iy = 0; iy < 3; ++iy)
            for (int ix = 0; ix < 3; ++ix) {
                if (ix == 1 && iy == 1 && !fillCenter) continue;
                if (xs[ix + 1] - xs[ix] <= 0 || ys[iy + 1] - ys[iy] <= 0) continue;
                _scratchCorners.insert(_scratchCorners.end(), {{xs[ix], ys[iy]}, {xs[ix], ys[iy + 1]}, {xs[ix + 1], ys[iy + 1]}, {xs[ix + 1], ys[iy]}});
                _scratchUV.insert(_scratchUV.end(), {{us[ix], vs[iy]}, {us[ix], vs[iy + 1]}, {us[ix + 1], vs[iy + 1]}, {us[ix + 1], vs[iy]}});
            }
    }
    for (size_t i = 0; i + 3 < _scratchCorners.size(); i += 4) emit(&_scratchCorners[i], &_scratchUV[i]);
}

}  // namespace Engine
