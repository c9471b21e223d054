// An axis-aligned rectangle in some 2D space (a UIRect's local space,
// or screen pixels). `x`, `y` are the minimum corner; width and height are >= 0
// for a proper rectangle (a negative size is kept as given, like a sizeOffset
// that shrinks a stretched rectangle past zero).
#pragma once

#include <algorithm>

#include "engine/core/Math.h"

namespace Engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    static Rect MinMax(const Vector2& min, const Vector2& max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }

    [[nodiscard]] Vector2 min() const noexcept { return {x, y}; }
    [[nodiscard]] Vector2 max() const noexcept { return {x + width, y + height}; }
    [[nodiscard]] Vector2 size() const noexcept { return {width, height}; }
    [[nodiscard]] Vector2 center() const noexcept { return {x + width * 0.5f, y + height * 0.5f}; }
    [[nodiscard]] float xMax() const noexcept { return x + width; }
    [[nodiscard]] float yMax() const noexcept { return y + height; }
    // Min-inclusive, max-inclusive (a point on the edge is inside).
    [[nodiscard]] bool Contains(const Vector2& p) const noexcept {
        return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
    }
    [[nodiscard]] bool Overlaps(const Rect& o) const noexcept {
        return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax();
    }
    // The overlap of both (zero size when they do not overlap).
    [[nodiscard]] Rect Intersect(const Rect& o) const noexcept {
        Vector2 lo = glm::max(min(), o.min()), hi = glm::min(max(), o.max());
        hi = glm::max(hi, lo);
        return MinMax(lo, hi);
    }
    friend bool operator==(const Rect& a, const Rect& b) noexcept {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

}  // namespace Engine
