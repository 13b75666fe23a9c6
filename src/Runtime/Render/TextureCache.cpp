#include "Runtime/Render/TextureCache.h"

#include "Runtime/Log.h"

#include <SDL.h>

#include <vector>

namespace Runtime {

TextureCache::~TextureCache() {
    Clear();
}

SDL_Texture* TextureCache::Get(const std::shared_ptr<const Texture2D>& texture, int64_t frame) {
    if (!texture)
        return nullptr;
    auto& entry = _entries[texture.get()];
    // The same address may now hold another picture.
    if (entry.texture && (entry.source.expired() || entry.source.lock() != texture)) {
        SDL_DestroyTexture(entry.texture);
        entry = Entry{};
    }
    const int w = texture->Width(), h = texture->Height();
    if (!entry.texture) {
        // The software target's own format: blits then need no conversion.
        entry.texture =
            SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!entry.texture) {
            Log::Error(
                fmt::format("[TextureCache] texture of {}x{} could not be made: {}", w, h, SDL_GetError()));
            _entries.erase(texture.get());
            return nullptr;
        }
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        entry.source = texture;
        entry.version = 0;
    }
    if (entry.version != texture->Version()) {
        // Rows from the top for SDL, as 0xAARRGGBB words.
        const auto& pixels = texture->GetPixels32();
        std::vector<uint32_t> flipped(pixels.size());
        for (int row = 0; row < h; ++row) {
            const Color32* src = pixels.data() + static_cast<ptrdiff_t>(row) * w;
            uint32_t* dst = flipped.data() + static_cast<ptrdiff_t>(h - 1 - row) * w;
            for (int x = 0; x < w; ++x)
                dst[x] = (uint32_t{src[x].a} << 24) | (uint32_t{src[x].r} << 16) | (uint32_t{src[x].g} << 8) |
                         src[x].b;
        }
        SDL_UpdateTexture(entry.texture, nullptr, flipped.data(), w * 4);
        SDL_SetTextureScaleMode(entry.texture, texture->filterMode == FilterMode::Point
                                                   ? SDL_ScaleModeNearest
                                                   : SDL_ScaleModeLinear);
        entry.version = texture->Version();
    }
    entry.lastUsed = frame;
    return entry.texture;
}

SDL_Texture* TextureCache::GetBaked(const std::shared_ptr<const Texture2D>& texture, const SDL_Rect& src,
                                    int w, int h, Color32 tint, int64_t frame) {
    if (!texture || w <= 0 || h <= 0)
        return nullptr;
    const uint32_t tintWord =
        (uint32_t{tint.a} << 24) | (uint32_t{tint.r} << 16) | (uint32_t{tint.g} << 8) | tint.b;
    const BakedKey key{texture.get(), texture->Version(), src.x, src.y, src.w, src.h, w, h, tintWord};
    if (auto it = _baked.find(key); it != _baked.end() && it->second.source.lock() == texture) {
        it->second.lastUsed = frame;
        return it->second.texture;
    }
    // Cut, scale and tint in ARGB words, rows from the top.
    const int tw = texture->Width(), th = texture->Height();
    SDL_Surface* cut = SDL_CreateRGBSurfaceWithFormat(0, src.w, src.h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* result = nullptr;
    if (cut && scaled) {
        const auto& pixels = texture->GetPixels32();
        for (int row = 0; row < src.h; ++row) {
            const int texRow = th - 1 - (src.y + row);
            auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(cut->pixels) +
                                                    static_cast<ptrdiff_t>(row) * cut->pitch);
            for (int x = 0; x < src.w; ++x) {
                const Color32 c = pixels[static_cast<size_t>(texRow) * static_cast<size_t>(tw) +
                                         static_cast<size_t>(src.x + x)];
                dst[x] = (uint32_t{c.a} << 24) | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
            }
        }
        const SDL_Rect full{0, 0, w, h};
        const int ok = texture->filterMode == FilterMode::Point
                           ? SDL_SoftStretch(cut, nullptr, scaled, &full)
                           : SDL_SoftStretchLinear(cut, nullptr, scaled, &full);
        if (ok == 0) {
            if (tintWord != 0xFFFFFFFFu) {
                for (int row = 0; row < h; ++row) {
                    auto* p = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(scaled->pixels) +
                                                          static_cast<ptrdiff_t>(row) * scaled->pitch);
                    for (int x = 0; x < w; ++x) {
                        const uint32_t v = p[x];
                        const uint32_t a = ((v >> 24) * tint.a + 127) / 255,
                                       r = (((v >> 16) & 0xFF) * tint.r + 127) / 255;
                        const uint32_t g = (((v >> 8) & 0xFF) * tint.g + 127) / 255,
                                       b = ((v & 0xFF) * tint.b + 127) / 255;
                        p[x] = (a << 24) | (r << 16) | (g << 8) | b;
                    }
                }
            }
            result = SDL_CreateTextureFromSurface(_renderer, scaled);
            if (result)
                SDL_SetTextureBlendMode(result, SDL_BLENDMODE_BLEND);
        }
    }
    if (cut)
        SDL_FreeSurface(cut);
    if (scaled)
        SDL_FreeSurface(scaled);
    if (result)
        _baked[key] = {texture, result, frame};
    return result;
}

void TextureCache::Trim(int64_t frame) {
    for (auto it = _baked.begin(); it != _baked.end();) {
        if (it->second.source.expired() || it->second.lastUsed < frame) {
            SDL_DestroyTexture(it->second.texture);
            it = _baked.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (it->second.source.expired() || frame - it->second.lastUsed > IDLE_FRAMES) {
            if (it->second.texture)
                SDL_DestroyTexture(it->second.texture);
            it = _entries.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::TrimGone() {
    for (auto it = _baked.begin(); it != _baked.end();) {
        if (it->second.source.expired()) {
            SDL_DestroyTexture(it->second.texture);
            it = _baked.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (it->second.source.expired()) {
            if (it->second.texture)
                SDL_DestroyTexture(it->second.texture);
            it = _entries.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::Clear() {
    for (auto& [key, baked] : _baked)
        SDL_DestroyTexture(baked.texture);
    _baked.clear();
    for (auto& [key, entry] : _entries)
        if (entry.texture)
            SDL_DestroyTexture(entry.texture);
    _entries.clear();
}

} // namespace Runtime
