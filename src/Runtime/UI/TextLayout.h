#pragma once

#include "Runtime/UI/RichText.h"

#include <vector>

namespace Runtime {

// Styled text broken into lines. Lines break at "\n" and, when a width is given, before a
// word (or any CJK character) that would pass it; a word longer than the width is split.
// Positions are in pixels from the top-left of the block, y down.
class TextLayout {
public:
    struct Run {
        TextSpan span;
        float x = 0.f; // from the line's start
        float width = 0.f;
        float ascent = 0.f;
        float height = 0.f;
    };
    struct Line {
        std::vector<Run> runs;
        float width = 0.f;
        float top = 0.f;
        float height = 0.f;
        float ascent = 0.f;
    };

    // maxWidth <= 0: no wrapping.
    static TextLayout Build(const std::vector<TextSpan>& spans, float maxWidth, float lineSpacing);

    const std::vector<Line>& Lines() const { return _lines; }
    float Width() const { return _width; }
    float Height() const { return _height; }

private:
    std::vector<Line> _lines;
    float _width = 0.f;
    float _height = 0.f;
};

} // namespace Runtime
