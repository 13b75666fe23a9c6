/*
 * Gives the UI a plain rectangle value: one corner and the size are stored, and edges, centre and
 * overlap are computed from them on request. Nothing forces a size to be positive: MinMax keeps a
 * negative one when hi lies below lo, and IsEmpty reports it.
 */
#pragma once

#include "Runtime/Math.h"

#include <algorithm>

namespace Runtime {

// An axis-aligned rectangle: x, y is the bottom-left corner (y up).
struct Rect {
    float x = 0.f;
    float y = 0.f;
    float width = 0.f;
    float height = 0.f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 min() const { return {x, y}; }
    constexpr Vector2 max() const { return {x + width, y + height}; }
    constexpr Vector2 size() const { return {width, height}; }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Points on the edges count as inside, so a point on a border shared by two rectangles is in
    // both.
    constexpr bool Contains(Vector2 p) const {
        return p.x >= x && p.x <= xMax() && p.y >= y && p.y <= yMax();
    }
    constexpr bool IsEmpty() const { return width <= 0.f || height <= 0.f; }
    constexpr bool operator==(const Rect&) const = default;

    static constexpr Rect MinMax(Vector2 lo, Vector2 hi) { return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}; }
    // The overlap; empty (zero size) when there is none.
    static Rect Intersect(const Rect& a, const Rect& b) {
        const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
        const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
        // Each axis is clamped on its own: x ranges 0..10 and 20..30 give x 20 and width 0, while
        // the height may stay positive.
        return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
    }
};

} // namespace Runtime
