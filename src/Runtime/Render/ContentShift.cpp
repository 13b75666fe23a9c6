#include "Runtime/Render/ContentShift.h"

#include "Runtime/Render/FrameBuilder.h"
#include "Runtime/Render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Runtime {

namespace {

// Rows enter and leave at the ends of a list, so pairs among the first few changed commands
// are enough to find how far it moved.
constexpr size_t LOOK_AHEAD = 16;
constexpr size_t MAX_CANDIDATES = 4;
// How near a whole number of pixels a move must be.
constexpr float WHOLE = 1e-3f;

bool Overlap(const Rect& a, const Rect& b) {
    return a.xMin() <= b.xMax() && b.xMin() <= a.xMax() && a.yMin() <= b.yMax() && b.yMin() <= a.yMax();
}

// Equal apart from where the quad stands.
bool SameButPlace(const DrawCommand& a, const DrawCommand& b) {
    return a.kind == DrawCommand::Kind::Quad && b.kind == DrawCommand::Kind::Quad && a.clip && b.clip &&
           *a.clip == *b.clip && a.texture == b.texture && a.textureVersion == b.textureVersion &&
           a.uv == b.uv && a.color == b.color && a.dst.width == b.dst.width && a.dst.height == b.dst.height;
}

Rect ClipPixels(const Rect& clip, int screenWidth, int screenHeight) {
    const float x0 = std::max(0.f, std::floor(clip.xMin())), y0 = std::max(0.f, std::floor(clip.yMin()));
    const float x1 = std::min(static_cast<float>(screenWidth), std::ceil(clip.xMax()));
    const float y1 = std::min(static_cast<float>(screenHeight), std::ceil(clip.yMax()));
    return x1 > x0 && y1 > y0 ? Rect::MinMax({x0, y0}, {x1, y1}) : Rect{};
}

bool Contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

} // namespace

std::vector<ContentShift> ContentShift::Candidates(const std::vector<DrawCommand>& before,
                                                   const std::vector<DrawCommand>& after, int screenWidth,
                                                   int screenHeight) {
    std::vector<ContentShift> found;
    size_t head = 0;
    const size_t shorter = std::min(before.size(), after.size());
    while (head < shorter && before[head] == after[head])
        ++head;
    for (size_t a = head; a < std::min(after.size(), head + LOOK_AHEAD); ++a) {
        const DrawCommand& now = after[a];
        if (now.kind != DrawCommand::Kind::Quad || !now.clip)
            continue;
        for (size_t b = head; b < std::min(before.size(), head + LOOK_AHEAD); ++b) {
            const DrawCommand& was = before[b];
            if (!SameButPlace(was, now))
                continue;
            // A drag reaches the content through an inverse matrix: whole pixels give or take
            // rounding, which the pixel checks of Move settle.
            const float dx = std::round(now.dst.x - was.dst.x), dy = std::round(now.dst.y - was.dst.y);
            if ((dx == 0.f && dy == 0.f) || std::fabs(now.dst.x - was.dst.x - dx) > WHOLE ||
                std::fabs(now.dst.y - was.dst.y - dy) > WHOLE)
                continue;
            const ContentShift shift{*now.clip, ClipPixels(*now.clip, screenWidth, screenHeight),
                                     static_cast<int>(dx), static_cast<int>(dy)};
            if (std::fabs(dx) >= shift.area.width || std::fabs(dy) >= shift.area.height ||
                std::find(found.begin(), found.end(), shift) != found.end())
                continue;
            found.push_back(shift);
            if (found.size() == MAX_CANDIDATES)
                return found;
        }
    }
    return found;
}

std::vector<DrawCommand> ContentShift::Move(const std::vector<DrawCommand>& before, int screenHeight,
                                            std::vector<Rect>& damage) const {
    const auto fx = static_cast<float>(dx), fy = static_cast<float>(dy);
    const auto translated = [&](Rect r) { return Rect{r.x + fx, r.y + fy, r.width, r.height}; };
    const SDL_Rect areaPixels = Renderer::Pixels(area, screenHeight);
    // A plain fill over all of the area looks the same wherever its pixels came from; an
    // opaque one hides whatever is under it (the page under a full-screen page).
    auto fills = [&](const DrawCommand& cmd) {
        if (cmd.kind != DrawCommand::Kind::Quad || cmd.texture)
            return false;
        const SDL_Rect painted = Renderer::QuadPixels(cmd, screenHeight);
        const SDL_Rect clipPixels = cmd.clip ? Renderer::Pixels(*cmd.clip, screenHeight) : painted;
        return Contains(painted, areaPixels) && Contains(clipPixels, areaPixels);
    };
    size_t first = 0;
    for (size_t i = before.size(); i-- > 0;)
        if (Color32::ToByte(before[i].color.a) == 255 && fills(before[i])) {
            first = i;
            break;
        }
    std::vector<DrawCommand> moved = before;
    for (size_t i = first; i < moved.size(); ++i) {
        DrawCommand& cmd = moved[i];
        const Rect was = FrameBuilder::Bounds(cmd);
        if (was.IsEmpty() || !Overlap(was, area))
            continue;
        if (cmd.kind == DrawCommand::Kind::Quad && cmd.clip && *cmd.clip == clip) {
            DrawCommand shifted = cmd;
            shifted.dst = translated(cmd.dst);
            SDL_Rect expected = Renderer::QuadPixels(cmd, screenHeight);
            expected.x += dx;
            expected.y -= dy;
            const SDL_Rect lands = Renderer::QuadPixels(shifted, screenHeight);
            if (lands.x == expected.x && lands.y == expected.y && lands.w == expected.w &&
                lands.h == expected.h) {
                cmd = std::move(shifted);
                continue;
            }
        }
        if (fills(cmd))
            continue;
        // Anything else that stayed was moved away on screen with the content, and the
        // content moved over where it stands.
        damage.push_back(Rect::Intersect(was, area));
        damage.push_back(Rect::Intersect(translated(was), area));
    }
    // The strips moved in from outside the area hold nothing of the new picture yet.
    if (dy > 0)
        damage.push_back({area.x, area.y, area.width, fy});
    else if (dy < 0)
        damage.push_back({area.x, area.yMax() + fy, area.width, -fy});
    if (dx > 0)
        damage.push_back({area.x, area.y, fx, area.height});
    else if (dx < 0)
        damage.push_back({area.xMax() + fx, area.y, -fx, area.height});
    return moved;
}

} // namespace Runtime
