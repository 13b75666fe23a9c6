#pragma once

#include "Runtime/Render/DrawCommand.h"
#include "Runtime/Render/TextureCache.h"

#include <SDL_rect.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;

namespace Runtime {

// Turns draw commands into SDL render calls on a target of the logical size (y flipped to
// SDL's top-left origin), and counts the calls. What a later opaque quad paints over wholly (the
// page under a full-screen page) is not drawn: every pixel it would touch is overwritten anyway.
class Renderer {
public:
    // Largest quad (pixels) drawn through a pre-scaled copy.
    static constexpr int64_t BAKE_LIMIT = 1080 * 1920;
    // Opaque quads of at least this many pixels are looked at as covers, at most MAX_COVERS of
    // them (the largest) at a time: smaller ones hide too little to pay for the looking.
    static constexpr int64_t MIN_COVER_PIXELS = 64 * 64;
    static constexpr size_t MAX_COVERS = 4;
    // A command redrawn in a region is drawn only where no cover above it lies, in at most this
    // many rectangles; past that it is drawn over all of the region.
    static constexpr size_t MAX_PIECES = 8;

    // `surface`: the software renderer's own target, when it has one (translucent fills are
    // blended straight into it: SDL's per-pixel blending is many times slower).
    Renderer(SDL_Renderer* renderer, int width, int height, SDL_Surface* surface = nullptr);

    // Clears and draws the list; returns the number of SDL draw calls issued.
    int Draw(const std::vector<DrawCommand>& commands, int64_t frame);
    // Redraws only the given screen rectangles (pixels, y up, apart from each other): clears
    // each and draws, in order, the commands that touch it. The rest of the target stays.
    int DrawRegions(const std::vector<DrawCommand>& commands, std::span<const Rect> regions, int64_t frame);
    // Moves the pixels of `area` (whole pixels, y up) by dx, dy within it, on the headless
    // surface; what has no source inside the area is left as it was. False without a surface.
    bool MovePixels(const Rect& area, int dx, int dy);
    // Where a quad lands on a target `height` pixels high (SDL pixels, y down), each edge rounded.
    static SDL_Rect QuadPixels(const DrawCommand& cmd, int height);
    // A y-up rectangle on such a target, rounded outwards (how clips are set).
    static SDL_Rect Pixels(const Rect& rect, int height);
    TextureCache& Textures() { return _textures; }
    // Off draws every command (what the skipping is checked against).
    void SetSkipCovered(bool skip) { _skipCovered = skip; }
    // Commands left out as covered by the last Draw or DrawRegions.
    int LastSkipped() const { return _lastSkipped; }

private:
    // A run of _pieces.
    struct Span {
        uint32_t first = 0;
        uint32_t count = 0;
    };

    // Marks in _draws which commands touch `area` (SDL pixels) and are not wholly under a later
    // opaque quad; true when such a quad covers all of `area` (no clearing needed). With
    // `pieces`, also notes in _pieces the parts of `area` where each drawn command shows.
    bool Plan(const std::vector<DrawCommand>& commands, const SDL_Rect& area, int64_t frame,
              bool pieces = false);
    // Appends to _pieces the parts of `area` that touch `touched` and lie under none of `covers`;
    // returns how many (one, `area` itself, when they would be too many).
    uint32_t AddPieces(const SDL_Rect& area, const SDL_Rect& touched, std::span<const SDL_Rect> covers);
    // The pixels an opaque quad certainly paints over (its rounded rectangle within its clip).
    std::optional<SDL_Rect> Cover(const DrawCommand& cmd, int64_t frame);
    SDL_Rect Pixels(const Rect& rect) const { return Pixels(rect, _height); }
    SDL_Rect QuadPixels(const DrawCommand& cmd) const { return QuadPixels(cmd, _height); }
    void SetClip(const std::optional<Rect>& clip);
    // A translucent colour over `rect` within the clip, as SDL blends it.
    void BlendFill(const SDL_Rect& rect, Uint8 r, Uint8 g, Uint8 b, Uint8 a);
    // Draws the command clipped to each of its pieces (and its own clip).
    int DrawPieces(const DrawCommand& cmd, Span span, int64_t frame);
    int DrawQuad(const DrawCommand& cmd, int64_t frame);
    int DrawTriangles(const DrawCommand& cmd, int64_t frame);

    SDL_Renderer* _renderer;
    SDL_Surface* _surface;
    int _width;
    int _height; // flips y: our origin is bottom-left
    TextureCache _textures;
    std::vector<char> _draws;      // per command of the list being drawn
    std::vector<Span> _spans;      // per command: its run in _pieces
    std::vector<SDL_Rect> _pieces; // where the drawn commands show, in SDL pixels
    Span _clearPieces;             // where nothing opaque covers the region
    bool _skipCovered = true;
    int _lastSkipped = 0;
};

} // namespace Runtime
