#pragma once

#include "Runtime/Render/DrawCommand.h"
#include "Runtime/UI/Affine2.h"

#include <span>
#include <vector>

namespace Runtime {

// What graphics use to emit their geometry: coordinates in the graphic's own rectangle space,
// mapped to the screen with the object's matrix, tinted by the group alpha, bounded by masks.
class DrawBuilder {
public:
    explicit DrawBuilder(std::vector<DrawCommand>& out) : _out(out) {}

    // `placed`: the graphic's rectangle in its own space, as the walk placed it.
    void Begin(const Affine2& world, float alpha, std::optional<Rect> clip, const Rect& placed);

    const Affine2& World() const { return _world; }
    // What a graphic draws in, without climbing the tree to place its rectangle again.
    const Rect& Placed() const { return _placed; }
    float Alpha() const { return _alpha; }

    // A rectangle of the texture (uv 0..1) over a local rectangle.
    void AddQuad(const Rect& local, const Rect& uv, Color color,
                 const std::shared_ptr<const Texture2D>& texture);
    // Triangles in local space, three vertices each.
    void AddTriangles(std::span<const Vertex> local, const std::shared_ptr<const Texture2D>& texture);

private:
    bool Culled(const Rect& screenBounds) const;

    std::vector<DrawCommand>& _out;
    Affine2 _world;
    float _alpha = 1.f;
    std::optional<Rect> _clip;
    Rect _placed;
};

} // namespace Runtime
