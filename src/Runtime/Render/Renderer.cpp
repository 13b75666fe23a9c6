#include "Runtime/Render/Renderer.h"

#include "Runtime/Render/FrameBuilder.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Runtime {

static_assert(std::endian::native == std::endian::little, "ARGB words are B, G, R, A bytes in memory");

namespace {

Uint8 Byte(float v) {
    return Color32::ToByte(v);
}

bool Inside(const SDL_Rect& inner, const SDL_Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// Scales `width` ARGB pixels by inv / 255 and adds `add` to their B, G, R, A bytes.
void BlendRow(uint8_t* p, int width, uint16_t inv, const uint8_t (&add)[4]) {
    for (int x = 0; x < width; ++x, p += 4) {
        for (int c = 0; c < 4; ++c) {
            // v / 255 for v <= 255 * 255.
            const uint16_t v = static_cast<uint16_t>(p[c] * inv);
            p[c] = static_cast<uint8_t>(((v + 1u + (v >> 8)) >> 8) + add[c]);
        }
    }
}

int64_t Area(const SDL_Rect& r) {
    return static_cast<int64_t>(r.w) * r.h;
}

} // namespace

Renderer::Renderer(SDL_Renderer* renderer, int width, int height, SDL_Surface* surface)
    : _renderer(renderer), _surface(surface), _width(width), _height(height), _textures(renderer) {}

void Renderer::BlendFill(const SDL_Rect& rect, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    SDL_Rect area = rect, clip{};
    SDL_RenderGetClipRect(_renderer, &clip);
    if (!SDL_RenderIsClipEnabled(_renderer))
        clip = {0, 0, _surface->w, _surface->h};
    const SDL_Rect target{0, 0, _surface->w, _surface->h};
    if (!SDL_IntersectRect(&area, &clip, &area) || !SDL_IntersectRect(&area, &target, &area))
        return;
    SDL_RenderFlush(_renderer);
    if (SDL_MUSTLOCK(_surface) && SDL_LockSurface(_surface) != 0)
        return;
    // SDL's blend of a fill: the colour premultiplied, what is below scaled by 255 - a. Byte by
    // byte, with an exact division by 255, so that the compiler can vectorise it.
    const uint16_t inv = static_cast<uint16_t>(255u - a);
    const uint8_t add[4] = {static_cast<uint8_t>(b * a / 255u), static_cast<uint8_t>(g * a / 255u),
                            static_cast<uint8_t>(r * a / 255u), a}; // B, G, R, A in memory
    for (int y = area.y; y < area.y + area.h; ++y) {
        auto* p = static_cast<uint8_t*>(_surface->pixels) + static_cast<ptrdiff_t>(y) * _surface->pitch +
                  static_cast<ptrdiff_t>(area.x) * 4;
        BlendRow(p, area.w, inv, add);
    }
    if (SDL_MUSTLOCK(_surface))
        SDL_UnlockSurface(_surface);
}

SDL_Rect Renderer::Pixels(const Rect& rect, int height) {
    const int x0 = static_cast<int>(std::floor(rect.xMin())), x1 = static_cast<int>(std::ceil(rect.xMax()));
    const int y0 = static_cast<int>(std::floor(rect.yMin())), y1 = static_cast<int>(std::ceil(rect.yMax()));
    return {x0, height - y1, x1 - x0, y1 - y0};
}

SDL_Rect Renderer::QuadPixels(const DrawCommand& cmd, int height) {
    const SDL_FRect dst{cmd.dst.x, static_cast<float>(height) - cmd.dst.yMax(), cmd.dst.width,
                        cmd.dst.height};
    // Every edge rounded to its nearest pixel, whichever way the quad is drawn, so that
    // neighbours meet without a gap or an overlap.
    return {static_cast<int>(std::lround(dst.x)), static_cast<int>(std::lround(dst.y)),
            static_cast<int>(std::lround(dst.x + dst.w)) - static_cast<int>(std::lround(dst.x)),
            static_cast<int>(std::lround(dst.y + dst.h)) - static_cast<int>(std::lround(dst.y))};
}

void Renderer::SetClip(const std::optional<Rect>& clip) {
    if (!clip) {
        SDL_RenderSetClipRect(_renderer, nullptr);
        return;
    }
    const SDL_Rect r = Pixels(*clip);
    SDL_RenderSetClipRect(_renderer, &r);
}

std::optional<SDL_Rect> Renderer::Cover(const DrawCommand& cmd, int64_t frame) {
    if (cmd.kind != DrawCommand::Kind::Quad)
        return std::nullopt;
    SDL_Rect painted = QuadPixels(cmd);
    if (painted.w <= 0 || painted.h <= 0 || Area(painted) < MIN_COVER_PIXELS)
        return std::nullopt;
    // Opaque exactly when DrawQuad writes every pixel without letting what is below show.
    const Uint8 alpha = Byte(cmd.color.a);
    if (cmd.texture) {
        const float tw = static_cast<float>(cmd.texture->Width()),
                    th = static_cast<float>(cmd.texture->Height());
        const SDL_Rect src{static_cast<int>(std::lround(cmd.uv.x * tw)),
                           static_cast<int>(std::lround((1.f - cmd.uv.yMax()) * th)),
                           static_cast<int>(std::lround(cmd.uv.width * tw)),
                           static_cast<int>(std::lround(cmd.uv.height * th))};
        if (src.w <= 0 || src.h <= 0)
            return std::nullopt;
        if (const auto solid = _textures.Uniform(cmd.texture, src)) {
            if ((solid->a * alpha + 127) / 255 != 255)
                return std::nullopt;
        } else if (alpha != 255 || !_textures.Opaque(cmd.texture, frame)) {
            return std::nullopt;
        }
    } else if (alpha != 255) {
        return std::nullopt;
    }
    if (cmd.clip) {
        const SDL_Rect clip = Pixels(*cmd.clip);
        if (!SDL_IntersectRect(&painted, &clip, &painted))
            return std::nullopt;
    }
    return painted;
}

bool Renderer::Plan(const std::vector<DrawCommand>& commands, const SDL_Rect& area, int64_t frame,
                    bool pieces) {
    _draws.assign(commands.size(), 0);
    if (pieces) {
        _spans.assign(commands.size(), {});
        _pieces.clear();
    }
    std::array<SDL_Rect, MAX_COVERS> covers{};
    size_t count = 0;
    // From the top down: what is under a cover met so far is hidden by it.
    for (size_t i = commands.size(); i-- > 0;) {
        const Rect bounds = FrameBuilder::Bounds(commands[i]);
        if (bounds.width <= 0.f)
            continue;
        SDL_Rect touched = Pixels(bounds);
        if (!SDL_IntersectRect(&touched, &area, &touched))
            continue;
        if (_skipCovered && std::any_of(covers.begin(), covers.begin() + static_cast<std::ptrdiff_t>(count),
                                        [&](const SDL_Rect& cover) { return Inside(touched, cover); })) {
            ++_lastSkipped;
            continue;
        }
        _draws[i] = 1;
        if (pieces) {
            // A scaled copy samples its picture by where its clip starts, so a picture is drawn
            // through the whole region, as a full redraw draws it; fills and triangles land on
            // the same pixels however they are clipped.
            const bool exact = !commands[i].texture || commands[i].kind == DrawCommand::Kind::Triangles;
            const auto first = static_cast<uint32_t>(_pieces.size());
            _spans[i] = {first, AddPieces(area, touched, std::span(covers.data(), exact ? count : 0))};
        }
        if (!_skipCovered)
            continue;
        auto cover = Cover(commands[i], frame);
        if (!cover || !SDL_IntersectRect(&*cover, &area, &*cover))
            continue;
        if (count < MAX_COVERS) {
            covers[count++] = *cover;
            continue;
        }
        auto smallest =
            std::min_element(covers.begin(), covers.end(),
                             [](const SDL_Rect& a, const SDL_Rect& b) { return Area(a) < Area(b); });
        if (Area(*smallest) < Area(*cover))
            *smallest = *cover;
    }
    if (pieces) {
        const auto first = static_cast<uint32_t>(_pieces.size());
        _clearPieces = {first, AddPieces(area, area, std::span(covers.data(), count))};
    }
    return std::any_of(covers.begin(), covers.begin() + static_cast<std::ptrdiff_t>(count),
                       [&](const SDL_Rect& cover) { return Inside(area, cover); });
}

uint32_t Renderer::AddPieces(const SDL_Rect& area, const SDL_Rect& touched,
                             std::span<const SDL_Rect> covers) {
    const size_t first = _pieces.size();
    _pieces.push_back(area);
    for (const SDL_Rect& cover : covers) {
        if (!SDL_HasIntersection(&cover, &touched))
            continue;
        // A piece the cover overlaps gives way to its strips above, below, left and right of it.
        for (size_t p = first; p < _pieces.size();) {
            const SDL_Rect piece = _pieces[p];
            SDL_Rect cut{};
            if (!SDL_IntersectRect(&piece, &cover, &cut)) {
                ++p;
                continue;
            }
            _pieces.erase(_pieces.begin() + static_cast<std::ptrdiff_t>(p));
            const SDL_Rect strips[] = {
                {piece.x, piece.y, piece.w, cut.y - piece.y},
                {piece.x, cut.y + cut.h, piece.w, piece.y + piece.h - cut.y - cut.h},
                {piece.x, cut.y, cut.x - piece.x, cut.h},
                {cut.x + cut.w, cut.y, piece.x + piece.w - cut.x - cut.w, cut.h},
            };
            for (const SDL_Rect& strip : strips)
                if (SDL_HasIntersection(&strip, &touched))
                    _pieces.push_back(strip);
        }
        if (_pieces.size() - first > MAX_PIECES) {
            _pieces.resize(first);
            _pieces.push_back(area);
            return 1;
        }
    }
    return static_cast<uint32_t>(_pieces.size() - first);
}

int Renderer::Draw(const std::vector<DrawCommand>& commands, int64_t frame) {
    int calls = 0;
    _lastSkipped = 0;
    const bool covered = Plan(commands, SDL_Rect{0, 0, _width, _height}, frame);
    SDL_RenderSetClipRect(_renderer, nullptr);
    if (!covered) {
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
        SDL_RenderClear(_renderer);
        ++calls;
    }
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    for (size_t i = 0; i < commands.size(); ++i) {
        if (!_draws[i])
            continue;
        const auto& cmd = commands[i];
        SetClip(cmd.clip);
        calls += cmd.kind == DrawCommand::Kind::Quad ? DrawQuad(cmd, frame) : DrawTriangles(cmd, frame);
    }
    SDL_RenderSetClipRect(_renderer, nullptr);
    _textures.Trim(frame);
    return calls;
}

int Renderer::DrawRegions(const std::vector<DrawCommand>& commands, std::span<const Rect> regions,
                          int64_t frame) {
    int calls = 0;
    _lastSkipped = 0;
    for (const Rect& region : regions) {
        Plan(commands, Pixels(region), frame, true);
        // Cleared and drawn only where no later opaque quad paints: what one covers is
        // overwritten by it anyway, so the picture is the same as drawing everything.
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
        for (uint32_t p = 0; p < _clearPieces.count; ++p) {
            SDL_RenderSetClipRect(_renderer, &_pieces[_clearPieces.first + p]);
            SDL_RenderFillRect(_renderer, nullptr);
            ++calls;
        }
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
        for (size_t i = 0; i < commands.size(); ++i)
            if (_draws[i])
                calls += DrawPieces(commands[i], _spans[i], frame);
    }
    SDL_RenderSetClipRect(_renderer, nullptr);
    // Only what is gone: what was not redrawn is still on screen.
    _textures.TrimGone();
    return calls;
}

int Renderer::DrawPieces(const DrawCommand& cmd, Span span, int64_t frame) {
    const std::optional<SDL_Rect> clip = cmd.clip ? std::optional(Pixels(*cmd.clip)) : std::nullopt;
    int calls = 0;
    for (uint32_t p = 0; p < span.count; ++p) {
        SDL_Rect piece = _pieces[span.first + p];
        if (clip && !SDL_IntersectRect(&piece, &*clip, &piece))
            continue;
        SDL_RenderSetClipRect(_renderer, &piece);
        calls += cmd.kind == DrawCommand::Kind::Quad ? DrawQuad(cmd, frame) : DrawTriangles(cmd, frame);
    }
    return calls;
}

bool Renderer::MovePixels(const Rect& area, int dx, int dy) {
    if (!_surface || _surface->format->BytesPerPixel != 4)
        return false;
    SDL_Rect pixels = Pixels(area);
    const SDL_Rect target{0, 0, _surface->w, _surface->h};
    if (!SDL_IntersectRect(&pixels, &target, &pixels))
        return true;
    // In SDL's rows y grows downwards.
    const int down = -dy;
    const int w = pixels.w - std::abs(dx), h = pixels.h - std::abs(down);
    if (w <= 0 || h <= 0)
        return true;
    SDL_RenderFlush(_renderer);
    if (SDL_MUSTLOCK(_surface) && SDL_LockSurface(_surface) != 0)
        return false;
    const int fromX = pixels.x + std::max(0, -dx), toX = pixels.x + std::max(0, dx);
    auto row = [&](int y) {
        return static_cast<uint8_t*>(_surface->pixels) + static_cast<ptrdiff_t>(y) * _surface->pitch;
    };
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    if (dx == 0 && pixels.x == 0 && rowBytes == static_cast<size_t>(_surface->pitch)) {
        // Whole rows lie back to back: one move, which the C library does with wide copies.
        std::memmove(row(pixels.y + std::max(0, down)), row(pixels.y + std::max(0, -down)), rowBytes * h);
    } else {
        // Rows in the order that reads each before it is overwritten.
        for (int i = 0; i < h; ++i) {
            const int k = down > 0 ? h - 1 - i : i;
            const int fromY = pixels.y + std::max(0, -down) + k, toY = pixels.y + std::max(0, down) + k;
            std::memmove(row(toY) + static_cast<ptrdiff_t>(toX) * 4,
                         row(fromY) + static_cast<ptrdiff_t>(fromX) * 4, rowBytes);
        }
    }
    if (SDL_MUSTLOCK(_surface))
        SDL_UnlockSurface(_surface);
    return true;
}

int Renderer::DrawQuad(const DrawCommand& cmd, int64_t frame) {
    const SDL_Rect whole = QuadPixels(cmd);
    const bool hasPixels = whole.w > 0 && whole.h > 0;
    if (!cmd.texture) {
        // An opaque fill is written, not blended: the same pixels, many times faster in software.
        const Uint8 alpha = Byte(cmd.color.a);
        SDL_SetRenderDrawBlendMode(_renderer, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(_renderer, Byte(cmd.color.r), Byte(cmd.color.g), Byte(cmd.color.b), alpha);
        if (hasPixels && alpha < 255 && _surface && _surface->format->format == SDL_PIXELFORMAT_ARGB8888)
            BlendFill(whole, Byte(cmd.color.r), Byte(cmd.color.g), Byte(cmd.color.b), alpha);
        else if (hasPixels)
            SDL_RenderFillRect(_renderer, &whole);
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
        return 1;
    }
    const float tw = static_cast<float>(cmd.texture->Width()), th = static_cast<float>(cmd.texture->Height());
    const SDL_Rect src{static_cast<int>(std::lround(cmd.uv.x * tw)),
                       static_cast<int>(std::lround((1.f - cmd.uv.yMax()) * th)),
                       static_cast<int>(std::lround(cmd.uv.width * tw)),
                       static_cast<int>(std::lround(cmd.uv.height * th))};
    if (src.w <= 0 || src.h <= 0)
        return 0;
    if (!hasPixels)
        return 0;
    if (const auto solid = _textures.Uniform(cmd.texture, src)) {
        // One colour scaled is that colour: a fill, without blending when it is opaque.
        const Uint8 a = static_cast<Uint8>((solid->a * Byte(cmd.color.a) + 127) / 255);
        if (a == 0)
            return 0;
        SDL_SetRenderDrawBlendMode(_renderer, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(_renderer, static_cast<Uint8>((solid->r * Byte(cmd.color.r) + 127) / 255),
                               static_cast<Uint8>((solid->g * Byte(cmd.color.g) + 127) / 255),
                               static_cast<Uint8>((solid->b * Byte(cmd.color.b) + 127) / 255), a);
        SDL_RenderFillRect(_renderer, &whole);
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
        return 1;
    }
    // A quad drawn again goes through a pre-scaled, pre-tinted copy: a plain blended blit. So
    // does one under a mask at once: SDL draws a quad cut by a clip, or tinted, a little
    // differently from the copy, and a scrolled list moves these pixels on instead of drawing
    // them again.
    if (static_cast<int64_t>(whole.w) * whole.h <= BAKE_LIMIT) {
        const Color32 tint{Byte(cmd.color.r), Byte(cmd.color.g), Byte(cmd.color.b), Byte(cmd.color.a)};
        SDL_Rect clip{};
        SDL_RenderGetClipRect(_renderer, &clip);
        const bool now = cmd.clip || (SDL_RenderIsClipEnabled(_renderer) && !Inside(whole, clip));
        if (SDL_Texture* baked = _textures.GetBaked(cmd.texture, src, whole.w, whole.h, tint, frame, now)) {
            SDL_RenderCopy(_renderer, baked, nullptr, &whole);
            return 1;
        }
    }
    SDL_Texture* texture = _textures.Get(cmd.texture, frame, Byte(cmd.color.a));
    if (!texture)
        return 0;
    SDL_SetTextureColorMod(texture, Byte(cmd.color.r), Byte(cmd.color.g), Byte(cmd.color.b));
    SDL_SetTextureAlphaMod(texture, Byte(cmd.color.a));
    SDL_RenderCopy(_renderer, texture, &src, &whole);
    return 1;
}

int Renderer::DrawTriangles(const DrawCommand& cmd, int64_t frame) {
    SDL_Texture* texture = cmd.texture ? _textures.Get(cmd.texture, frame) : nullptr;
    if (cmd.texture && !texture)
        return 0;
    if (texture) {
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }
    std::vector<SDL_Vertex> vertices;
    vertices.reserve(cmd.vertices.size());
    for (const auto& v : cmd.vertices)
        vertices.push_back({{v.position.x, static_cast<float>(_height) - v.position.y},
                            {Byte(v.color.r), Byte(v.color.g), Byte(v.color.b), Byte(v.color.a)},
                            {v.uv.x, 1.f - v.uv.y}});
    SDL_RenderGeometry(_renderer, texture, vertices.data(), static_cast<int>(vertices.size()), nullptr, 0);
    return 1;
}

} // namespace Runtime
