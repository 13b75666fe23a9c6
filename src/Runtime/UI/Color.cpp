/*
 * Parses colour text: a leading '#' selects the hex forms, anything else is looked up by name
 * regardless of case. Text that fits neither gives nullopt.
 */
#include "Runtime/UI/Color.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace Runtime {

namespace {

// Returns -1 for a character that isn't a hex digit, which makes Parse reject the whole text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<Color> Color::Parse(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        auto hex = text.substr(1);
        std::array<int, 8> digits{};
        if (hex.size() != 3 && hex.size() != 6 && hex.size() != 8)
            return std::nullopt;
        for (size_t i = 0; i < hex.size(); ++i) {
            digits[i] = HexDigit(hex[i]);
            if (digits[i] < 0)
                return std::nullopt;
        }
        // Multiplying by 17 doubles the digit, as in CSS: 8 becomes 136 (hex 88) and F becomes
        // 255, so "#F80" equals "#FF8800".
        if (hex.size() == 3)
            return Color(digits[0] * 17 / 255.f, digits[1] * 17 / 255.f, digits[2] * 17 / 255.f, 1.f);
        auto byte = [&](size_t i) { return (digits[i * 2] * 16 + digits[i * 2 + 1]) / 255.f; };
        return Color(byte(0), byte(1), byte(2), hex.size() == 8 ? byte(3) : 1.f);
    }
    std::string lower(text);
    // The cast to unsigned char matters, since std::tolower is undefined for negative values other
    // than EOF.
    for (auto& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char*, Color> names[] = {
        {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},   {"red", {1, 0, 0, 1}},
        {"green", {0, 1, 0, 1}},         {"blue", {0, 0, 1, 1}},    {"yellow", {1, 0.92f, 0.016f, 1}},
        {"cyan", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"clear", {0, 0, 0, 0}},
    };
    for (const auto& [name, color] : names)
        if (lower == name)
            return color;
    return std::nullopt;
}

} // namespace Runtime
