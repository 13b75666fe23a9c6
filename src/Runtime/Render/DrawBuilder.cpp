/*
 * Turns a graphic's local shapes into screen-space draw commands, appended to the caller's list in
 * call order. Begin sets the matrix, group alpha and clip that later Add calls use, so it must run
 * before each graphic emits. An axis-aligned quad stays one Quad command; under other matrices it
 * becomes two triangles sent through AddTriangles. Shapes with no visible area add nothing.
 */
#include "Runtime/Render/DrawBuilder.h"

#include <algorithm>

namespace Runtime {

void DrawBuilder::Begin(const Affine2& world, float alpha, std::optional<Rect> clip, const Rect& placed) {
    _world = world;
    _placed = placed;
    _alpha = alpha;
    _clip = clip;
}

// Without a clip only empty bounds are culled; a shape off the screen still passes.
bool DrawBuilder::Culled(const Rect& bounds) const {
    if (bounds.width <= 0.f || bounds.height <= 0.f)
        return true;
    return _clip && Rect::Intersect(*_clip, bounds).IsEmpty();
}

void DrawBuilder::AddQuad(const Rect& local, const Rect& uv, Color color,
                          const std::shared_ptr<const Texture2D>& texture) {
    color.a *= _alpha;
    if (color.a <= 0.f || local.width <= 0.f || local.height <= 0.f)
        return;
    if (_world.IsAxisAligned()) {
        // With no rotation or skew, two opposite corners fix the whole rectangle.
        const Vector2 lo = _world.Apply(local.min()), hi = _world.Apply(local.max());
        const Rect dst = Rect::MinMax(lo, hi);
        if (Culled(dst))
            return;
        DrawCommand cmd;
        cmd.kind = DrawCommand::Kind::Quad;
        cmd.texture = texture;
        // FrameBuilder compares this with the texture's current version to tell whether a kept
        // command is stale.
        cmd.textureVersion = texture ? texture->Version() : 0;
        cmd.dst = dst;
        cmd.uv = uv;
        cmd.color = color;
        cmd.clip = _clip;
        _out.push_back(std::move(cmd));
        return;
    }
    const Vertex bl{{local.xMin(), local.yMin()}, {uv.xMin(), uv.yMin()}, color};
    const Vertex tl{{local.xMin(), local.yMax()}, {uv.xMin(), uv.yMax()}, color};
    const Vertex tr{{local.xMax(), local.yMax()}, {uv.xMax(), uv.yMax()}, color};
    const Vertex br{{local.xMax(), local.yMin()}, {uv.xMax(), uv.yMin()}, color};
    const Vertex quad[6] = {bl, tl, tr, bl, tr, br};
    // Colour already carries the alpha; do not apply it twice.
    const float alpha = _alpha;
    // With colour alpha 0.8 and group alpha 0.5 the vertices hold 0.4; a second multiply would
    // give 0.2.
    _alpha = 1.f;
    AddTriangles(quad, texture);
    _alpha = alpha;
}

void DrawBuilder::AddTriangles(std::span<const Vertex> local,
                               const std::shared_ptr<const Texture2D>& texture) {
    if (local.size() < 3)
        return;
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::Triangles;
    cmd.texture = texture;
    cmd.textureVersion = texture ? texture->Version() : 0;
    cmd.clip = _clip;
    // Leftover vertices are dropped: 7 given, 6 kept.
    cmd.vertices.reserve(local.size() - local.size() % 3);
    Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (size_t i = 0; i + 2 < local.size(); i += 3) {
        for (size_t k = 0; k < 3; ++k) {
            Vertex v = local[i + k];
            v.position = _world.Apply(v.position);
            v.color.a *= _alpha;
            lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y)};
            hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y)};
            cmd.vertices.push_back(v);
        }
    }
    // The test covers the list's joint bounds, so one visible triangle can keep hidden ones.
    if (Culled(Rect::MinMax(lo, hi)))
        return;
    _out.push_back(std::move(cmd));
}

} // namespace Runtime
