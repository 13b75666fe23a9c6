/*
 * Turns an image's settings into quads or triangles for the DrawBuilder. Populate picks the path
 * by type, and PopulateFilled hands a partial radial fill on to PopulateRadial. Without a sprite
 * the full 0..1 UV range and a null texture are used, which leaves the colour. Fills cut positions
 * and UVs by the same fractions, so a partly filled image is cropped and not squeezed.
 */
#include "Runtime/UI/Image.h"

#include "Runtime/Render/DrawBuilder.h"
#include "Runtime/UI/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Runtime {

namespace {

// The part of r between two corners given as fractions of its size, counted from its minimum
// corner.
Rect Lerp(const Rect& r, float x0, float y0, float x1, float y1) {
    return Rect::MinMax({r.x + r.width * x0, r.y + r.height * y0}, {r.x + r.width * x1, r.y + r.height * y1});
}

} // namespace

void Image::SetNativeSize() {
    auto* rt = rectTransform();
    if (!rt || !sprite)
        return;
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, sprite->rect().width);
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, sprite->rect().height);
}

std::optional<float> Image::PreferredSize(int axis) const {
    if (!sprite)
        return std::nullopt;
    return axis == 0 ? sprite->rect().width : sprite->rect().height;
}

void Image::Populate(DrawBuilder& builder) const {
    auto* rt = rectTransform();
    if (!rt)
        return;
    const Rect r = builder.Placed();
    switch (type) {
    case Type::Sliced:
        if (sprite && sprite->HasBorder()) {
            PopulateSliced(builder, r);
            return;
        }
        // With no sprite or no border there is nothing to slice, so the plain quad below is drawn.
        break;
    case Type::Filled:
        PopulateFilled(builder, r);
        return;
    case Type::Simple:
        break;
    }
    builder.AddQuad(r, sprite ? sprite->UV() : Rect{0, 0, 1, 1}, color, sprite ? sprite->texture() : nullptr);
}

void Image::PopulateSliced(DrawBuilder& builder, const Rect& r) const {
    const auto& b = sprite->border(); // left, bottom, right, top
    const Rect px = sprite->rect();
    const Rect uv = sprite->UV();
    // Borders shrink together when the rectangle cannot hold them.
    const float sx = b[0] + b[2] > r.width && b[0] + b[2] > 0 ? r.width / (b[0] + b[2]) : 1.f;
    // Borders of 30 and 30 in a height of 40 give 40 / 60, so each is drawn 20 high and the middle
    // row has no height. The second test keeps a zero sum from being a divisor.
    const float sy = b[1] + b[3] > r.height && b[1] + b[3] > 0 ? r.height / (b[1] + b[3]) : 1.f;
    const float xs[4] = {r.xMin(), r.xMin() + b[0] * sx, r.xMax() - b[2] * sx, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + b[1] * sy, r.yMax() - b[3] * sy, r.yMax()};
    // The UV cuts use the unscaled borders, so a shrunk corner still shows all of its picture. A
    // border of 16 in a sprite 64 wide with a UV width of 0.5 takes 0.5 * 16 / 64 = 0.125.
    const float us[4] = {uv.xMin(), uv.xMin() + uv.width * b[0] / px.width,
                         uv.xMax() - uv.width * b[2] / px.width, uv.xMax()};
    const float vs[4] = {uv.yMin(), uv.yMin() + uv.height * b[1] / px.height,
                         uv.yMax() - uv.height * b[3] / px.height, uv.yMax()};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            builder.AddQuad(Rect::MinMax({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}),
                            Rect::MinMax({us[i], vs[j]}, {us[i + 1], vs[j + 1]}), color, sprite->texture());
}

void Image::PopulateFilled(DrawBuilder& builder, const Rect& r) const {
    const float amount = std::clamp(fillAmount, 0.f, 1.f);
    if (amount <= 0.f)
        return;
    const Rect uv = sprite ? sprite->UV() : Rect{0, 0, 1, 1};
    const auto& texture = sprite ? sprite->texture() : nullptr;
    switch (fillMethod) {
    case FillMethod::Horizontal: {
        // Origin 1 fills from the far side, so an amount of 0.25 covers 0.75 to 1; any other
        // origin fills from 0.
        const float x0 = fillOrigin == 1 ? 1.f - amount : 0.f, x1 = fillOrigin == 1 ? 1.f : amount;
        builder.AddQuad(Lerp(r, x0, 0, x1, 1), Lerp(uv, x0, 0, x1, 1), color, texture);
        return;
    }
    case FillMethod::Vertical: {
        const float y0 = fillOrigin == 1 ? 1.f - amount : 0.f, y1 = fillOrigin == 1 ? 1.f : amount;
        builder.AddQuad(Lerp(r, 0, y0, 1, y1), Lerp(uv, 0, y0, 1, y1), color, texture);
        return;
    }
    case FillMethod::Radial360:
        // A full turn covers the whole rectangle, so one quad replaces the triangles.
        if (amount >= 1.f) {
            builder.AddQuad(r, uv, color, texture);
            return;
        }
        PopulateRadial(builder, r, amount);
        return;
    }
}

void Image::PopulateRadial(DrawBuilder& builder, const Rect& r, float amount) const {
    // Angles are taken in the unit square, so 45 degrees meets a corner whatever the aspect.
    static constexpr float originAngles[4] = {-90.f, 0.f, 90.f, 180.f}; // bottom, right, top, left
    const float start = originAngles[std::clamp(fillOrigin, 0, 3)];
    // Angles grow counter-clockwise with y up, so a clockwise fill sweeps negative: an amount of
    // 0.25 gives -90.
    const float sweep = 360.f * amount * (fillClockwise ? -1.f : 1.f);
    const Rect uv = sprite ? sprite->UV() : Rect{0, 0, 1, 1};
    auto pointAt = [](float degrees) {
        const double rad = degrees * std::numbers::pi / 180.0;
        const float cx = static_cast<float>(std::cos(rad)), cy = static_cast<float>(std::sin(rad));
        // Pushes the circle's point out to the square: at 45 degrees both parts are about 0.707
        // and become (1, 1). The larger part is never below that, so the divisor cannot be zero.
        const float t = 1.f / std::max(std::fabs(cx), std::fabs(cy));
        return Vector2{cx * t, cy * t}; // on the square's edge, -1..1
    };
    auto vertex = [&](Vector2 unit) {
        const float u = (unit.x + 1.f) * 0.5f, v = (unit.y + 1.f) * 0.5f;
        return Vertex{
            {r.x + r.width * u, r.y + r.height * v}, {uv.x + uv.width * u, uv.y + uv.height * v}, color};
    };
    // Boundary points: the ends of the sweep plus every corner crossed in between.
    std::vector<float> angles{start};
    const float step = sweep < 0 ? -90.f : 90.f;
    // Corners lie at 45 + 90k. This finds the nearest one below the start, and a counter-clockwise
    // sweep then takes the next one up: a start of -90 gives -135, or -45 going up.
    float corner = 45.f + 90.f * std::floor((start - 45.f) / 90.f);
    if (sweep > 0)
        corner += 90.f;
    // Without the crossed corners a triangle's outer edge would cut straight across them. Half a
    // turn clockwise from -90 ends at -270 and picks up -135 and -225, which makes three
    // triangles.
    for (; sweep < 0 ? corner > start + sweep : corner < start + sweep; corner += step)
        angles.push_back(corner);
    angles.push_back(start + sweep);

    const Vertex center = vertex({0.f, 0.f});
    std::vector<Vertex> triangles;
    // Each pair of neighbouring angles makes one triangle with the centre, so the winding follows
    // the sweep's direction.
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        triangles.push_back(center);
        triangles.push_back(vertex(pointAt(angles[i])));
        triangles.push_back(vertex(pointAt(angles[i + 1])));
    }
    builder.AddTriangles(triangles, sprite ? sprite->texture() : nullptr);
}

} // namespace Runtime
