#pragma once

#include "Runtime/Render/Texture2D.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Texture;

namespace Runtime {

// SDL textures of the pictures being drawn: uploaded once, again after Apply(), and freed
// when their picture is gone or has not been drawn for a while.
class TextureCache {
public:
    static constexpr int64_t IDLE_FRAMES = 600;

    explicit TextureCache(SDL_Renderer* renderer) : _renderer(renderer) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    SDL_Texture* Get(const std::shared_ptr<const Texture2D>& texture, int64_t frame);
    void Trim(int64_t frame);
    void Clear();
    size_t Count() const { return _entries.size(); }

private:
    struct Entry {
        std::weak_ptr<const Texture2D> source;
        SDL_Texture* texture = nullptr;
        uint64_t version = 0;
        int64_t lastUsed = 0;
    };
    SDL_Renderer* _renderer;
    std::unordered_map<const Texture2D*, Entry> _entries;
};

} // namespace Runtime
