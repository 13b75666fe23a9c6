#pragma once

#include "Runtime/Render/DrawCommand.h"
#include "Runtime/Render/TextureCache.h"

#include <cstdint>
#include <span>
#include <vector>

struct SDL_Renderer;

namespace Runtime {

// Turns draw commands into SDL render calls on a target of the logical size (y flipped to
// SDL's top-left origin), and counts the calls.
class Renderer {
public:
    // Largest quad (pixels) drawn through a pre-scaled copy.
    static constexpr int64_t BAKE_LIMIT = 1080 * 1920;

    Renderer(SDL_Renderer* renderer, int width, int height);

    // Clears and draws the list; returns the number of SDL draw calls issued.
    int Draw(const std::vector<DrawCommand>& commands, int64_t frame);
    // Redraws only the given screen rectangles (pixels, y up, apart from each other): clears
    // each and draws, in order, the commands that touch it. The rest of the target stays.
    int DrawRegions(const std::vector<DrawCommand>& commands, std::span<const Rect> regions, int64_t frame);
    TextureCache& Textures() { return _textures; }

private:
    void SetClip(const std::optional<Rect>& clip);
    int DrawQuad(const DrawCommand& cmd, int64_t frame);
    int DrawTriangles(const DrawCommand& cmd, int64_t frame);

    SDL_Renderer* _renderer;
    int _height; // flips y: our origin is bottom-left
    TextureCache _textures;
};

} // namespace Runtime
