#pragma once

#include "Runtime/Math.h"

#include <cmath>
#include <numbers>
#include <optional>

namespace Runtime {

// A 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine2 {
    float a = 1.f, b = 0.f, c = 0.f, d = 1.f, tx = 0.f, ty = 0.f;

    static constexpr Affine2 Identity() { return {}; }
    static constexpr Affine2 Translate(Vector2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static constexpr Affine2 Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise, degrees.
    static Affine2 Rotate(float degrees) {
        if (degrees == 0.f)
            return {};
        const double rad = degrees * std::numbers::pi / 180.0;
        const auto cs = static_cast<float>(std::cos(rad)), sn = static_cast<float>(std::sin(rad));
        return {cs, sn, -sn, cs, 0, 0};
    }

    // A turn about the y axis by `degrees`, projected onto the screen plane (orthographic).
    static Affine2 TurnY(float degrees) {
        if (degrees == 0.f)
            return {};
        const double cs = std::cos(degrees * std::numbers::pi / 180.0);
        // Edge-on is exactly flat, not a sliver of rounding error.
        return Scale(std::fabs(cs) < 1e-6 ? 0.f : static_cast<float>(cs), 1.f);
    }

    constexpr Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this after o: (this * o)(p) = this(o(p)).
    constexpr Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    // None when the map collapses an axis (a zero scale).
    std::optional<Affine2> Inverse() const {
        const float det = a * d - b * c;
        if (std::fabs(det) < 1e-12f)
            return std::nullopt;
        const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return Affine2{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    // No rotation or shear and no mirroring: rectangles stay axis-aligned rectangles.
    constexpr bool IsAxisAligned() const { return b == 0.f && c == 0.f && a > 0.f && d > 0.f; }
    constexpr bool operator==(const Affine2&) const = default;
};

} // namespace Runtime
