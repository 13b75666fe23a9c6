/*
 * Turns styled spans into positioned lines of runs. Build first has the spans cut into units that
 * should stay whole, then walks these in order, measuring each one and closing the open line first
 * when the unit would not fit. Two lambdas share the open line and the layout: place appends text
 * to that line, and finish fixes its vertical metrics and stacks it under the earlier ones. Widths
 * and font metrics come from TextRunCache, so they hold for the size and weight of each span.
 */
#include "Runtime/UI/TextLayout.h"

#include "Runtime/Render/TextRunCache.h"

#include <algorithm>

namespace Runtime {

namespace {

// Reads the length from the lead byte's high bits: 0xE4 >> 4 is 0xE, so three bytes. The result is
// at least 1, which keeps the loops moving; callers clamp it to the bytes left, as a cut-off
// sequence promises more than there is.
size_t CodePointLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xE)
        return 3;
    if ((lead >> 3) == 0x1E)
        return 4;
    return 1; // stray byte: one unit, SDL_ttf shows it as a replacement
}

// Goes by the slice's length and does not check continuation bytes. E4 B8 AD gives 0x4000 | 0xE00
// | 0x2D = 0x4E2D. The slice must not be empty.
uint32_t Decode(std::string_view s) {
    const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[i])); };
    switch (s.size()) {
    case 2:
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    case 4:
        return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    default:
        return b(0);
    }
}

bool BreaksAnywhere(uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0x20000 && cp <= 0x2FFFF);
}

// A piece that is never split across lines unless it alone is too wide: a word with its
// trailing spaces, one CJK character, or a line break.
struct Unit {
    // Index into the spans passed to Units; Build looks the style up through it.
    size_t span;
    std::string text;
    bool newline = false;
};

// "ab cd" becomes "ab " and "cd". Units do not cross spans, so a word styled in two parts may
// break where the style changes.
std::vector<Unit> Units(const std::vector<TextSpan>& spans) {
    std::vector<Unit> units;
    for (size_t s = 0; s < spans.size(); ++s) {
        const std::string& t = spans[s].text;
        std::string word;
        bool inSpaces = false;
        auto flush = [&] {
            if (!word.empty())
                units.push_back({s, std::move(word)});
            word.clear();
            inSpaces = false;
        };
        for (size_t i = 0; i < t.size();) {
            const size_t n = std::min(CodePointLength(static_cast<unsigned char>(t[i])), t.size() - i);
            const std::string_view cp(t.data() + i, n);
            const uint32_t code = Decode(cp);
            i += n;
            if (code == '\n') {
                flush();
                units.push_back({s, "", true});
            } else if (code == ' ' || code == '\t') {
                word += cp;
                inSpaces = true;
            } else if (BreaksAnywhere(code)) {
                flush();
                units.push_back({s, std::string(cp)});
            } else {
                // Spaces belong to the word before them, so the first other character after them
                // opens a new unit.
                if (inSpaces)
                    flush();
                word += cp;
            }
        }
        flush();
    }
    return units;
}

float Measure(const TextSpan& style, std::string_view text) {
    return static_cast<float>(TextRunCache::Measure(text, style.size, style.bold));
}

} // namespace

TextLayout TextLayout::Build(const std::vector<TextSpan>& spans, float maxWidth, float lineSpacing) {
    TextLayout layout;
    Line line;
    // Gives a line without runs, such as one between two newlines, the height of the first span's
    // font.
    const float baseHeight =
        spans.empty() ? 0.f : static_cast<float>(TextRunCache::LineHeight(spans[0].size, spans[0].bold));
    // Spacing scales the height but not the ascent: with height 20 and spacing 1.5 the next line's
    // top is 30 lower.
    auto finish = [&] {
        float ascent = 0.f, height = 0.f;
        for (const auto& run : line.runs) {
            ascent = std::max(ascent, run.ascent);
            height = std::max(height, run.height);
        }
        if (line.runs.empty())
            height = baseHeight;
        line.ascent = ascent;
        line.height = height * lineSpacing;
        line.top = layout._height;
        layout._height += line.height;
        layout._width = std::max(layout._width, line.width);
        layout._lines.push_back(std::move(line));
        line = Line{};
    };
    // Text in the same style as the last run joins it, and `w` then goes unused because the joined
    // run is measured again.
    auto place = [&](const TextSpan& style, const std::string& text, float w) {
        if (!line.runs.empty() && line.runs.back().span.size == style.size &&
            line.runs.back().span.bold == style.bold && line.runs.back().span.color == style.color) {
            auto& run = line.runs.back();
            run.span.text += text;
            // Re-measure the whole run: kerning across the join.
            run.width = Measure(run.span, run.span.text);
            line.width = run.x + run.width;
            return;
        }
        Run run;
        run.span = style;
        run.span.text = text;
        run.x = line.width;
        run.width = w;
        run.ascent = static_cast<float>(TextRunCache::Ascent(style.size, style.bold));
        run.height = static_cast<float>(TextRunCache::LineHeight(style.size, style.bold));
        line.width += w;
        line.runs.push_back(std::move(run));
    };

    for (auto& unit : Units(spans)) {
        if (unit.newline) {
            finish();
            continue;
        }
        const TextSpan& style = spans[unit.span];
        float w = Measure(style, unit.text);
        // Skipped on an empty line, where breaking would only add a blank one.
        if (maxWidth > 0.f && !line.runs.empty() && line.width + w > maxWidth) {
            // Trailing spaces may hang past the edge.
            std::string trimmed = unit.text;
            while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
                trimmed.pop_back();
            // With a limit of 100 and a line at 80, a unit 24 wide but 19 without its spaces stays
            // here.
            if (line.width + Measure(style, trimmed) > maxWidth)
                finish();
        }
        if (maxWidth > 0.f && line.runs.empty() && w > maxWidth) {
            // A word wider than the line: split it by characters.
            std::string piece;
            for (size_t i = 0; i < unit.text.size();) {
                const size_t n =
                    std::min(CodePointLength(static_cast<unsigned char>(unit.text[i])), unit.text.size() - i);
                const std::string next = piece + unit.text.substr(i, n);
                // A piece needs one character before it can be cut, so a character wider than the
                // limit still gets placed.
                if (!piece.empty() && line.width + Measure(style, next) > maxWidth) {
                    place(style, piece, Measure(style, piece));
                    finish();
                    piece = unit.text.substr(i, n);
                } else {
                    piece = next;
                }
                i += n;
            }
            // The remainder is placed below like any unit, leaving its line open for the text that
            // follows.
            unit.text = piece;
            w = Measure(style, piece);
        }
        place(style, unit.text, w);
    }
    // Closes the last line, so even empty input yields one line.
    finish();
    return layout;
}

} // namespace Runtime
