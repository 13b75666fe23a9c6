#pragma once

#include "Runtime/Render/Texture2D.h"

#include <SDL_rect.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Texture;

namespace Runtime {

// SDL textures of the pictures being drawn: uploaded once, again after Apply(), and freed
// when their picture is gone or has not been drawn for a while.
class TextureCache {
public:
    static constexpr int64_t IDLE_FRAMES = 600;
    // A texture changed again within this many frames of its last change is not baked.
    static constexpr int64_t HOT_FRAMES = 30;
    // Quads drawn once and waiting for a second draw before they are baked.
    static constexpr size_t SEEN_LIMIT = 4096;
    // Cuts of at most this many pixels are looked at for one colour.
    static constexpr int64_t UNIFORM_PIXELS = 16384;

    explicit TextureCache(SDL_Renderer* renderer) : _renderer(renderer) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Blended unless the picture is opaque and drawn at full alpha (alphaMod 255).
    SDL_Texture* Get(const std::shared_ptr<const Texture2D>& texture, int64_t frame, uint8_t alphaMod = 0);
    // A cut of the texture already scaled to w x h and tinted: the software renderer then
    // copies it one to one, its fast path. Kept only while it is drawn every frame. `now`:
    // baked at first sight too (what SDL would draw differently from the copy).
    SDL_Texture* GetBaked(const std::shared_ptr<const Texture2D>& texture, const SDL_Rect& src, int w, int h,
                          Color32 tint, int64_t frame, bool now = false);
    // The colour of a small cut whose pixels are all the same (a sliced plate's middle), which
    // is then filled instead of scaled; none for larger cuts or mixed pixels.
    std::optional<Color32> Uniform(const std::shared_ptr<const Texture2D>& texture, const SDL_Rect& src);
    // Whether every pixel of the picture is opaque (uploaded for drawing if it was not yet).
    bool Opaque(const std::shared_ptr<const Texture2D>& texture, int64_t frame);
    void Trim(int64_t frame);
    // Drops only the copies of textures that are gone.
    void TrimGone();
    void Clear();
    size_t Count() const { return _entries.size(); }

private:
    struct Entry {
        std::weak_ptr<const Texture2D> source;
        SDL_Texture* texture = nullptr;
        uint64_t version = 0;
        int64_t lastUsed = 0;
        bool opaque = false;
        int changes = 0;
        int64_t changedAt = 0;
    };
    struct BakedKey {
        const Texture2D* texture;
        uint64_t version;
        int x, y, sw, sh, w, h;
        uint32_t tint;
        bool operator==(const BakedKey&) const = default;
    };
    struct BakedHash {
        size_t operator()(const BakedKey& k) const {
            size_t h = std::hash<const void*>()(k.texture);
            for (uint64_t v : {k.version, uint64_t(k.x), uint64_t(k.y), uint64_t(k.sw), uint64_t(k.sh),
                               uint64_t(k.w), uint64_t(k.h), uint64_t(k.tint)})
                h = h * 1000003u ^ std::hash<uint64_t>()(v);
            return h;
        }
    };
    struct Baked {
        std::weak_ptr<const Texture2D> source;
        SDL_Texture* texture = nullptr;
        int64_t lastUsed = 0;
    };

    bool Software();

    SDL_Renderer* _renderer;
    std::optional<bool> _software;
    std::unordered_map<const Texture2D*, Entry> _entries;
    std::unordered_map<BakedKey, Baked, BakedHash> _baked;
    std::unordered_map<BakedKey, int64_t, BakedHash> _seen;
    std::unordered_map<BakedKey, std::optional<Color32>, BakedHash> _uniform;
};

} // namespace Runtime
