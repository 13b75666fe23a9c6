#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

struct SDL_Surface;

namespace Runtime {

class Texture2D;

// PNG and JPEG through SDL_image, and conversions between SDL surfaces (rows from the top) and
// textures (rows from the bottom).
class SdlImage {
public:
    // Width and height read from a PNG or JPEG header without decoding; none for other data.
    static std::optional<std::pair<int, int>> PeekSize(std::span<const uint8_t> bytes);
    static std::shared_ptr<Texture2D> Decode(std::span<const uint8_t> bytes, int maxSide, int64_t maxPixels);
    static std::vector<uint8_t> EncodePng(const Texture2D& texture);
    static std::vector<uint8_t> EncodeJpg(const Texture2D& texture, int quality);

    static std::shared_ptr<Texture2D> FromSurface(SDL_Surface* surface);
    // A new RGBA32 surface; the caller frees it.
    static SDL_Surface* ToSurface(const Texture2D& texture);
    static std::vector<uint8_t> SurfaceToPng(SDL_Surface* surface);
};

} // namespace Runtime
