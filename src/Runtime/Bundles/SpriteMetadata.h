#pragma once

#include <array>
#include <optional>

namespace Runtime {

// Cut and slicing of a sprite picture, all in pixels of the picture except the pivot (0..1).
struct SpriteMetadata {
    std::optional<std::array<float, 4>> rect;   // x, y, width, height of an atlas cut
    std::optional<std::array<float, 4>> border; // left, bottom, right, top for 9-slicing
    std::optional<std::array<float, 2>> pivot;  // x, y

    bool operator==(const SpriteMetadata&) const = default;
};

} // namespace Runtime
