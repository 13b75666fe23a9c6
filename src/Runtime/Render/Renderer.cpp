#include "Runtime/Render/Renderer.h"

#include "Runtime/Render/FrameBuilder.h"

#include <SDL.h>

#include <cmath>

namespace Runtime {

namespace {

Uint8 Byte(float v) {
    return Color32::ToByte(v);
}

} // namespace

Renderer::Renderer(SDL_Renderer* renderer, int /*width*/, int height)
    : _renderer(renderer), _height(height), _textures(renderer) {}

void Renderer::SetClip(const std::optional<Rect>& clip) {
    if (!clip) {
        SDL_RenderSetClipRect(_renderer, nullptr);
        return;
    }
    const int x0 = static_cast<int>(std::floor(clip->xMin())), x1 = static_cast<int>(std::ceil(clip->xMax()));
    const int y0 = static_cast<int>(std::floor(clip->yMin())), y1 = static_cast<int>(std::ceil(clip->yMax()));
    const SDL_Rect r{x0, _height - y1, x1 - x0, y1 - y0};
    SDL_RenderSetClipRect(_renderer, &r);
}

int Renderer::Draw(const std::vector<DrawCommand>& commands, int64_t frame) {
    int calls = 0;
    SDL_RenderSetClipRect(_renderer, nullptr);
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
    SDL_RenderClear(_renderer);
    ++calls;
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    for (const auto& cmd : commands) {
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
    for (const Rect& region : regions) {
        SetClip(region);
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
        SDL_RenderFillRect(_renderer, nullptr);
        ++calls;
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
        for (const auto& cmd : commands) {
            const Rect bounds = FrameBuilder::Bounds(cmd);
            if (bounds.width <= 0.f || Rect::Intersect(bounds, region).IsEmpty())
                continue;
            SetClip(cmd.clip ? Rect::Intersect(*cmd.clip, region) : region);
            calls += cmd.kind == DrawCommand::Kind::Quad ? DrawQuad(cmd, frame) : DrawTriangles(cmd, frame);
        }
    }
    SDL_RenderSetClipRect(_renderer, nullptr);
    // Only what is gone: what was not redrawn is still on screen.
    _textures.TrimGone();
    return calls;
}

int Renderer::DrawQuad(const DrawCommand& cmd, int64_t frame) {
    const SDL_FRect dst{cmd.dst.x, static_cast<float>(_height) - cmd.dst.yMax(), cmd.dst.width,
                        cmd.dst.height};
    // Every edge rounded to its nearest pixel, whichever way the quad is drawn, so that
    // neighbours meet without a gap or an overlap.
    const SDL_Rect whole{static_cast<int>(std::lround(dst.x)), static_cast<int>(std::lround(dst.y)),
                         static_cast<int>(std::lround(dst.x + dst.w)) - static_cast<int>(std::lround(dst.x)),
                         static_cast<int>(std::lround(dst.y + dst.h)) - static_cast<int>(std::lround(dst.y))};
    const bool hasPixels = whole.w > 0 && whole.h > 0;
    if (!cmd.texture) {
        SDL_SetRenderDrawColor(_renderer, Byte(cmd.color.r), Byte(cmd.color.g), Byte(cmd.color.b),
                               Byte(cmd.color.a));
        if (hasPixels)
            SDL_RenderFillRect(_renderer, &whole);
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
    // A quad drawn again goes through a pre-scaled, pre-tinted copy: a plain blended blit.
    if (static_cast<int64_t>(whole.w) * whole.h <= BAKE_LIMIT) {
        const Color32 tint{Byte(cmd.color.r), Byte(cmd.color.g), Byte(cmd.color.b), Byte(cmd.color.a)};
        if (SDL_Texture* baked = _textures.GetBaked(cmd.texture, src, whole.w, whole.h, tint, frame)) {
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
