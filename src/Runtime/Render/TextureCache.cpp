#include "Runtime/Render/TextureCache.h"

#include "Runtime/Log.h"

#include <SDL.h>

#include <vector>

namespace Runtime {

TextureCache::~TextureCache() { Clear(); }

SDL_Texture* TextureCache::Get(const std::shared_ptr<const Texture2D>& texture, int64_t frame) {
    if (!texture) return nullptr;
    auto& entry = _entries[texture.get()];
    // The same address may now hold another picture.
    if (entry.texture && (entry.source.expired() || entry.source.lock() != texture)) {
        SDL_DestroyTexture(entry.texture);
        entry = Entry{};
    }
    const int w = texture->Width(), h = texture->Height();
    if (!entry.texture) {
        entry.texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!entry.texture) {
            Log::Error(fmt::format("[TextureCache] texture of {}x{} could not be made: {}", w, h, SDL_GetError()));
            _entries.erase(texture.get());
            return nullptr;
        }
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        entry.source = texture;
        entry.version = 0;
    }
    if (entry.version != texture->Version()) {
        // Rows from the top for SDL.
        const auto& pixels = texture->GetPixels32();
        std::vector<Color32> flipped(pixels.size());
        for (int row = 0; row < h; ++row)
            std::copy_n(pixels.begin() + static_cast<ptrdiff_t>(row) * w, w,
                        flipped.begin() + static_cast<ptrdiff_t>(h - 1 - row) * w);
        SDL_UpdateTexture(entry.texture, nullptr, flipped.data(), w * 4);
        SDL_SetTextureScaleMode(entry.texture,
                                texture->filterMode == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        entry.version = texture->Version();
    }
    entry.lastUsed = frame;
    return entry.texture;
}

void TextureCache::Trim(int64_t frame) {
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (it->second.source.expired() || frame - it->second.lastUsed > IDLE_FRAMES) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = _entries.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::Clear() {
    for (auto& [key, entry] : _entries)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    _entries.clear();
}

} // namespace Runtime
