#pragma once

#include "Runtime/UI/Color.h"

#include <string>
#include <string_view>
#include <vector>

namespace Runtime {

// A stretch of text with one style.
struct TextSpan {
    std::string text;
    int size = 14;
    bool bold = false;
    Color color = Color::White();
    bool operator==(const TextSpan&) const = default;
};

// The small markup subset: <b>..</b>, <size=N>..</size>, <color=#RRGGBB[AA]|name>..</color>,
// nested. A tag that is malformed or not one of these stays as literal text, and so does a
// closing tag without its opening one.
class RichText {
public:
    static std::vector<TextSpan> Parse(std::string_view text, const TextSpan& base);
    // The text as one span of the base style (markup not interpreted).
    static std::vector<TextSpan> Plain(std::string_view text, const TextSpan& base);
};

} // namespace Runtime
