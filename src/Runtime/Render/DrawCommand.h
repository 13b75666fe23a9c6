#pragma once

#include "Runtime/Math.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/UI/Color.h"
#include "Runtime/UI/Rect.h"

#include <memory>
#include <optional>
#include <vector>

namespace Runtime {

// A vertex in screen pixels (y up); uv from the texture's bottom-left.
struct Vertex {
    Vector2 position;
    Vector2 uv;
    Color color;
    bool operator==(const Vertex&) const = default;
};

// One thing to draw: an axis-aligned quad (a fast copy or fill) or a list of triangles.
// Without a texture the shape is filled with its colour. Equal lists draw equal frames, which
// is how an unchanged screen is recognised.
struct DrawCommand {
    enum class Kind { Quad, Triangles };

    Kind kind = Kind::Quad;
    std::shared_ptr<const Texture2D> texture;
    uint64_t textureVersion = 0;
    Rect dst; // Quad: screen rectangle
    Rect uv{0, 0, 1, 1};
    Color color;
    std::vector<Vertex> vertices; // Triangles: three per triangle
    std::optional<Rect> clip;     // screen rectangle that bounds the drawing

    bool operator==(const DrawCommand&) const = default;
};

} // namespace Runtime
