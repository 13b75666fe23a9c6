#pragma once

#include "Runtime/Render/Texture2D.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Runtime {

// Rasterised runs of text (white glyphs on transparent, tinted when drawn), kept by text, size
// and weight so that an unchanged label is rendered once. Least recently used runs go first.
class TextRunCache {
public:
    static constexpr size_t CAPACITY = 2048;

    // None when there is no font or the run is empty.
    static std::shared_ptr<const Texture2D> Get(std::string_view text, int size, bool bold);
    // Width of a run in pixels, measured without rasterising.
    static int Measure(std::string_view text, int size, bool bold);
    // Ascent and line height of the font.
    static int Ascent(int size, bool bold);
    static int LineHeight(int size, bool bold);
    static void Clear();
    static size_t Count();
};

} // namespace Runtime
