/*
 * Splits marked-up text into spans that each carry one style. Parse goes from one '<' to the next,
 * appends the text between them in the current style and lets ParseTag judge what follows. A stack
 * keeps the style that was in force before each open tag, and the matching closing tag brings it
 * back. Append drops empty text and joins neighbours of equal style, so adjacent spans always
 * differ in style.
 */
#include "Runtime/UI/RichText.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace Runtime {

namespace {

constexpr int MAX_SIZE = 512;

enum class Tag { Bold, Size, Color };

struct Open {
    Tag tag;
    TextSpan style;
};

// One tag at the start of `s` ("<...>"): its kind, whether it closes, and the style it opens.
struct Parsed {
    Tag tag;
    bool closing;
    size_t length;
    std::optional<int> size;
    std::optional<Color> color;
};

std::optional<Parsed> ParseTag(std::string_view s) {
    const size_t end = s.find('>');
    if (end == std::string_view::npos)
        return std::nullopt;
    // `s` must begin with '<', since its first character is dropped unchecked. The length set
    // below counts both brackets, so Parse can step over the whole tag.
    std::string_view body = s.substr(1, end - 1);
    Parsed p{Tag::Bold, false, end + 1, std::nullopt, std::nullopt};
    if (!body.empty() && body.front() == '/') {
        p.closing = true;
        body.remove_prefix(1);
        if (body == "b")
            p.tag = Tag::Bold;
        else if (body == "size")
            p.tag = Tag::Size;
        else if (body == "color")
            p.tag = Tag::Color;
        else
            return std::nullopt;
        return p;
    }
    if (body == "b")
        return p;
    const auto eq = body.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    const auto name = body.substr(0, eq);
    auto value = body.substr(eq + 1);
    // Quotes are optional but must be the same at both ends; the size check keeps a lone quote
    // from counting as a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (name == "size") {
        int v = 0;
        auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        // The whole value must be a number above zero: 20px stops short of the end and is refused,
        // as is a number too large for int.
        if (ec != std::errc() || ptr != value.data() + value.size() || v <= 0)
            return std::nullopt;
        p.tag = Tag::Size;
        // A size that is too large is capped, not refused: 9999 becomes 512.
        p.size = std::min(v, MAX_SIZE);
        return p;
    }
    if (name == "color") {
        p.color = Color::Parse(value);
        if (!p.color)
            return std::nullopt;
        p.tag = Tag::Color;
        return p;
    }
    return std::nullopt;
}

void Append(std::vector<TextSpan>& spans, const TextSpan& style, std::string_view text) {
    if (text.empty())
        return;
    if (!spans.empty()) {
        auto& last = spans.back();
        if (last.size == style.size && last.bold == style.bold && last.color == style.color) {
            last.text += text;
            return;
        }
    }
    TextSpan span = style;
    span.text = std::string(text);
    spans.push_back(std::move(span));
}

} // namespace

std::vector<TextSpan> RichText::Plain(std::string_view text, const TextSpan& base) {
    std::vector<TextSpan> spans;
    Append(spans, base, text);
    return spans;
}

std::vector<TextSpan> RichText::Parse(std::string_view text, const TextSpan& base) {
    std::vector<TextSpan> spans;
    std::vector<Open> stack;
    TextSpan style = base;
    style.text.clear();
    size_t i = 0;
    while (i < text.size()) {
        const size_t lt = text.find('<', i);
        Append(spans, style, text.substr(i, lt == std::string_view::npos ? std::string_view::npos : lt - i));
        if (lt == std::string_view::npos)
            break;
        auto tag = ParseTag(text.substr(lt));
        bool taken = false;
        if (tag && !tag->closing) {
            // The style is saved before the tag changes it. A tag that is never closed stays in
            // force to the end of the text.
            stack.push_back({tag->tag, style});
            if (tag->tag == Tag::Bold)
                style.bold = true;
            if (tag->size)
                style.size = *tag->size;
            if (tag->color)
                style.color = *tag->color;
            taken = true;
        } else if (tag && tag->closing && !stack.empty() && stack.back().tag == tag->tag) {
            // Only the innermost open tag can close: a bold close while a size tag is still open
            // inside it stays as text, and the bold goes on.
            style = stack.back().style;
            stack.pop_back();
            taken = true;
        }
        if (taken) {
            i = lt + tag->length;
        } else {
            Append(spans, style, "<");
            // Only the '<' itself is used up, so a real tag further on is still found even if the
            // refused stretch, which ran to the next '>', had swallowed it.
            i = lt + 1;
        }
    }
    return spans;
}

} // namespace Runtime
