/*
 * Keeps SDL textures for pictures in memory and uploads a picture again only when its Version()
 * has moved. Get serves the whole picture, GetBaked a cut that is already scaled and tinted, and
 * Uniform tells whether a cut is one plain colour. Textures are found by the picture's address and
 * refer to it weakly, so the cache does not keep pictures alive. Frame numbers from the caller
 * must not run backwards, because change rates and idle times are measured with them. The cache
 * owns the SDL textures it returns; callers must not destroy them.
 */
#include "Runtime/Render/TextureCache.h"

#include "Runtime/Log.h"

#include <SDL.h>

#include <bit>
#include <cstring>
#include <vector>

namespace Runtime {

static_assert(std::endian::native == std::endian::little, "pixel words are read little-endian");

// Asked of SDL once and then remembered. A failed query counts as not software.
bool TextureCache::Software() {
    if (!_software) {
        SDL_RendererInfo info{};
        _software = SDL_GetRendererInfo(_renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    return *_software;
}

// This must run while the renderer still exists, since SDL frees a renderer's textures along with
// it.
TextureCache::~TextureCache() {
    Clear();
}

SDL_Texture* TextureCache::Get(const std::shared_ptr<const Texture2D>& texture, int64_t frame,
                               uint8_t alphaMod) {
    if (!texture)
        return nullptr;
    // Creates an empty entry for a new picture; it is erased again below if SDL cannot make the
    // texture.
    auto& entry = _entries[texture.get()];
    // The same address may now hold another picture.
    if (entry.texture && (entry.source.expired() || entry.source.lock() != texture)) {
        SDL_DestroyTexture(entry.texture);
        entry = Entry{};
    }
    const int w = texture->Width(), h = texture->Height();
    if (!entry.texture) {
        // The software target's own format: blits then need no conversion. Streaming, so that a
        // picture that changes often (a video frame) is written in place.
        entry.texture =
            SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!entry.texture) {
            Log::Error(
                fmt::format("[TextureCache] texture of {}x{} could not be made: {}", w, h, SDL_GetError()));
            _entries.erase(texture.get());
            return nullptr;
        }
        entry.source = texture;
        // Texture2D versions start at 1, so 0 forces the first upload.
        entry.version = 0;
    }
    if (entry.version != texture->Version()) {
        void* locked = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(entry.texture, nullptr, &locked, &pitch) != 0) {
            Log::Error(fmt::format("[TextureCache] texture of {}x{} could not be written: {}", w, h,
                                   SDL_GetError()));
            return nullptr;
        }
        // Rows from the top for SDL, as 0xAARRGGBB words; an opaque picture is copied, not blended.
        const auto& pixels = texture->GetPixels32();
        const bool swap = texture->Order() == PixelOrder::Rgba;
        // ANDs all pixel words together. Alpha is the top byte in both orders, so that byte stays
        // 0xFF only if each pixel is opaque; a single alpha of 0xFE clears it.
        uint32_t all = 0xFFFFFFFFu;
        for (int row = 0; row < h; ++row) {
            const Color32* src = pixels.data() + static_cast<ptrdiff_t>(row) * w;
            auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked) +
                                                    static_cast<ptrdiff_t>(h - 1 - row) * pitch);
            // For example R 0x11, G 0x22, B 0x33, A 0xFF reads as 0xFF332211: the mask keeps
            // 0xFF002200, the shifts add 0x33 and 0x110000, and 0xFF112233 is written.
            for (int x = 0; x < w; ++x) {
                uint32_t v;
                std::memcpy(&v, &src[x], sizeof v);
                all &= v;
                // R, G, B, A bytes read as one little-endian word are 0xAABBGGRR: swap R and B.
                // B, G, R, A ones (a video frame) already are the screen's word.
                dst[x] = swap ? (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16) : v;
            }
        }
        SDL_UnlockTexture(entry.texture);
        // A first upload has changes at 0 and is not hot; a second one within HOT_FRAMES is. Both
        // fields must still describe the previous upload here, so they are updated after this
        // test.
        const bool hot = entry.changes > 0 && frame - entry.changedAt <= HOT_FRAMES;
        // The software rasteriser's linear scaling of a picture that changes every frame (a
        // video) costs more than the frame has; a graphics card filters it for nothing.
        SDL_SetTextureScaleMode(entry.texture, texture->filterMode == FilterMode::Point || (hot && Software())
                                                   ? SDL_ScaleModeNearest
                                                   : SDL_ScaleModeLinear);
        entry.opaque = (all >> 24) == 0xFFu;
        ++entry.changes;
        entry.changedAt = frame;
        // Recorded only after the write, so an upload whose lock failed is tried again on the next
        // call.
        entry.version = texture->Version();
    }
    // The blend mode depends on this call's alphaMod and stays with the shared texture, so it is
    // set again each time.
    SDL_SetTextureBlendMode(entry.texture,
                            entry.opaque && alphaMod == 0xFF ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    entry.lastUsed = frame;
    return entry.texture;
}

// Null means there is no baked copy and the caller should draw the quad scaled itself. src counts
// rows from the top and must lie inside the picture, as the pixel reads below do not check it.
SDL_Texture* TextureCache::GetBaked(const std::shared_ptr<const Texture2D>& texture, const SDL_Rect& src,
                                    int w, int h, Color32 tint, int64_t frame, bool now) {
    if (!texture || w <= 0 || h <= 0)
        return nullptr;
    const uint32_t tintWord =
        (uint32_t{tint.a} << 24) | (uint32_t{tint.r} << 16) | (uint32_t{tint.g} << 8) | tint.b;
    // A picture that keeps changing (a video) is drawn scaled at once: a copy baked for one
    // version would be thrown away a frame later.
    if (auto it = _entries.find(texture.get());
        it != _entries.end() && it->second.changes > 1 && frame - it->second.changedAt <= HOT_FRAMES)
        return nullptr;
    // The version is part of the key, so a changed picture misses its old copies and Trim later
    // drops them. Size and tint are too, so each combination is baked separately.
    const BakedKey key{texture.get(), texture->Version(), src.x, src.y, src.w, src.h, w, h, tintWord};
    if (auto it = _baked.find(key); it != _baked.end() && it->second.source.lock() == texture) {
        it->second.lastUsed = frame;
        return it->second.texture;
    }
    // Baking costs several passes over the copy: worth it only for a quad that is drawn again,
    // so a page's first frame draws each quad scaled at once.
    if (_seen.try_emplace(key, frame).second && !now)
        return nullptr;
    // Forgetting the sighting means that, should the copy be dropped or the bake fail, the quad
    // has to be seen twice again unless now is set.
    _seen.erase(key);
    // Cut, scale and tint in ARGB words, rows from the top.
    const int tw = texture->Width(), th = texture->Height();
    // Both surfaces share one format because SDL's soft stretch does not convert between formats.
    SDL_Surface* cut = SDL_CreateRGBSurfaceWithFormat(0, src.w, src.h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* result = nullptr;
    if (cut && scaled) {
        const auto& pixels = texture->GetPixels32();
        for (int row = 0; row < src.h; ++row) {
            // In a picture 10 high with src.y = 2, the first row of the cut is texture row 7.
            const int texRow = th - 1 - (src.y + row);
            auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(cut->pixels) +
                                                    static_cast<ptrdiff_t>(row) * cut->pitch);
            for (int x = 0; x < src.w; ++x) {
                Color32 c = pixels[static_cast<size_t>(texRow) * static_cast<size_t>(tw) +
                                   static_cast<size_t>(src.x + x)];
                if (texture->Order() == PixelOrder::Bgra)
                    c = Texture2D::SwapRedBlue(c);
                dst[x] = (uint32_t{c.a} << 24) | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
            }
        }
        const SDL_Rect full{0, 0, w, h};
        const int ok = texture->filterMode == FilterMode::Point
                           ? SDL_SoftStretch(cut, nullptr, scaled, &full)
                           : SDL_SoftStretchLinear(cut, nullptr, scaled, &full);
        if (ok == 0) {
            // A white, opaque tint would leave each pixel as it is, so the pass is skipped.
            if (tintWord != 0xFFFFFFFFu) {
                for (int row = 0; row < h; ++row) {
                    auto* p = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(scaled->pixels) +
                                                          static_cast<ptrdiff_t>(row) * scaled->pitch);
                    for (int x = 0; x < w; ++x) {
                        const uint32_t v = p[x];
                        // Adding 127 rounds to the nearest value: 200 under a tint of 128 is 25727
                        // / 255, giving 100. Alpha is multiplied in the same way.
                        const uint32_t a = ((v >> 24) * tint.a + 127) / 255,
                                       r = (((v >> 16) & 0xFF) * tint.r + 127) / 255;
                        const uint32_t g = (((v >> 8) & 0xFF) * tint.g + 127) / 255,
                                       b = ((v & 0xFF) * tint.b + 127) / 255;
                        p[x] = (a << 24) | (r << 16) | (g << 8) | b;
                    }
                }
            }
            // SDL copies the pixels into the texture, so both surfaces can be freed below.
            result = SDL_CreateTextureFromSurface(_renderer, scaled);
            if (result)
                SDL_SetTextureBlendMode(result, SDL_BLENDMODE_BLEND);
        }
    }
    if (cut)
        SDL_FreeSurface(cut);
    if (scaled)
        SDL_FreeSurface(scaled);
    // Only a successful bake is stored; its source is kept so that a later lookup can tell whether
    // the picture still lives.
    if (result)
        _baked[key] = {texture, result, frame};
    return result;
}

// Gives the colour in RGBA if all pixels of the cut are equal, else none. None also stands for an
// empty cut, one outside the picture, or one above UNIFORM_PIXELS, which would cost too much to
// scan.
std::optional<Color32> TextureCache::Uniform(const std::shared_ptr<const Texture2D>& texture,
                                             const SDL_Rect& src) {
    if (!texture || src.w <= 0 || src.h <= 0 || static_cast<int64_t>(src.w) * src.h > UNIFORM_PIXELS)
        return std::nullopt;
    const int tw = texture->Width(), th = texture->Height();
    if (src.x < 0 || src.y < 0 || src.x + src.w > tw || src.y + src.h > th)
        return std::nullopt;
    const BakedKey key{texture.get(), texture->Version(), src.x, src.y, src.w, src.h, 0, 0, 0};
    // A stored none is an answer too, so a mixed cut is not scanned again.
    if (auto it = _uniform.find(key); it != _uniform.end())
        return it->second;
    // Emptied whole when too large; the answers are simply worked out again.
    if (_uniform.size() > SEEN_LIMIT)
        _uniform.clear();
    const auto& pixels = texture->GetPixels32();
    // Rows of the cut from the top, as SDL counts them.
    const Color32 first =
        pixels[static_cast<size_t>(th - 1 - src.y) * static_cast<size_t>(tw) + static_cast<size_t>(src.x)];
    std::optional<Color32> result = first;
    for (int row = 0; row < src.h && result; ++row) {
        const Color32* line = pixels.data() + static_cast<ptrdiff_t>(th - 1 - (src.y + row)) * tw + src.x;
        for (int x = 0; x < src.w; ++x)
            if (!(line[x] == first)) {
                // The break leaves only this row; the emptied result is what stops the outer loop.
                result.reset();
                break;
            }
    }
    // Equality does not depend on byte order, so the pixels are compared as stored and only the
    // answer is converted.
    if (result && texture->Order() == PixelOrder::Bgra)
        result = Texture2D::SwapRedBlue(*result);
    _uniform[key] = result;
    return result;
}

// Get brings the opaque flag up to date with the current pixels, so it has to run before the flag
// is read. It also counts as a use in this frame.
bool TextureCache::Opaque(const std::shared_ptr<const Texture2D>& texture, int64_t frame) {
    if (!Get(texture, frame, 0xFF))
        return false;
    return _entries[texture.get()].opaque;
}

// Call this after the frame's drawing and with the same frame number: baked copies not used in
// that very frame are dropped, so calling it before drawing would throw them all away.
void TextureCache::Trim(int64_t frame) {
    // The stored number is the frame of the first sighting, so a quad not drawn a second time
    // within IDLE_FRAMES starts over.
    std::erase_if(_seen, [frame](const auto& seen) { return frame - seen.second > IDLE_FRAMES; });
    for (auto it = _baked.begin(); it != _baked.end();) {
        if (it->second.source.expired() || it->second.lastUsed < frame) {
            SDL_DestroyTexture(it->second.texture);
            it = _baked.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = _entries.begin(); it != _entries.end();) {
        // Whole-picture textures may idle for IDLE_FRAMES, unlike the baked copies above.
        if (it->second.source.expired() || frame - it->second.lastUsed > IDLE_FRAMES) {
            if (it->second.texture)
                SDL_DestroyTexture(it->second.texture);
            it = _entries.erase(it);
        } else {
            ++it;
        }
    }
}

// Needs no frame number: it frees only textures whose picture is gone and leaves idle ones alone.
void TextureCache::TrimGone() {
    if (_seen.size() > SEEN_LIMIT)
        _seen.clear();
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
    // The maps hold raw SDL pointers, so each texture must be destroyed before its map is cleared.
    for (auto& [key, baked] : _baked)
        SDL_DestroyTexture(baked.texture);
    _baked.clear();
    _seen.clear();
    _uniform.clear();
    for (auto& [key, entry] : _entries)
        if (entry.texture)
            SDL_DestroyTexture(entry.texture);
    _entries.clear();
}

} // namespace Runtime
