#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Runtime {

// Linear RGBA, each 0..1.
struct Color {
    float r = 1.f;
    float g = 1.f;
    float b = 1.f;
    float a = 1.f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr bool operator==(const Color&) const = default;
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }

    // "#RGB", "#RRGGBB", "#RRGGBBAA" or a few plain names (white, black, red, green, blue,
    // yellow, cyan, magenta, grey/gray, clear).
    static std::optional<Color> Parse(std::string_view text);
};

// 8-bit RGBA, the pixel format of textures.
struct Color32 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr bool operator==(const Color32&) const = default;

    static constexpr uint8_t ToByte(float v) {
        const float c = std::clamp(v, 0.f, 1.f) * 255.f + 0.5f;
        return static_cast<uint8_t>(c);
    }
    static constexpr Color32 From(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }
    constexpr Color ToColor() const { return {r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }
};

} // namespace Runtime
