#pragma once

#include "Runtime/UI/Color.h"
#include "Runtime/UI/Rect.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace Runtime {

enum class FilterMode { Point, Bilinear };

// How the bytes of each pixel lie in the whole-array calls: R, G, B, A (Color32 as it reads), or
// B, G, R, A, the screen's own ARGB8888 words on this little-endian machine, which a picture
// that is replaced every frame (video) is written in so that drawing it is a plain copy.
enum class PixelOrder { Rgba, Bgra };

// An RGBA32 picture in memory. Pixel (0, 0) is the bottom-left one and the array starts at the
// bottom row. Changes reach the screen after Apply(). The one-pixel and block calls, Fill and the
// encoders read and write RGBA whatever the order; the whole-array calls are in Order().
class Texture2D {
public:
    static constexpr int MAX_TEXTURE_SIZE = 8192;
    static constexpr int64_t DEFAULT_MAX_PIXELS = 16ll << 20;

    // Sizes are held within 1 .. MAX_TEXTURE_SIZE.
    Texture2D(int width, int height);
    virtual ~Texture2D() = default;

    int Width() const { return _width; }
    int Height() const { return _height; }
    FilterMode filterMode = FilterMode::Bilinear;
    PixelOrder Order() const { return _order; }

    Color32 GetPixel32(int x, int y) const;
    void SetPixel32(int x, int y, Color32 c);
    Color GetPixel(int x, int y) const { return GetPixel32(x, y).ToColor(); }
    void SetPixel(int x, int y, Color c) { SetPixel32(x, y, Color32::From(c)); }
    // Rows from the bottom, width * height values, in Order().
    const std::vector<Color32>& GetPixels32() const { return _pixels; }
    // False when the count does not match the size; the texture takes the order given.
    bool SetPixels32(std::span<const Color32> pixels, PixelOrder order = PixelOrder::Rgba);
    // Takes `pixels` as its own without a copy and hands back the ones it held (in the old
    // order), for a picture that is replaced whole every frame (video); false, and nothing
    // swapped, when the count does not match the size.
    bool SwapPixels32(std::vector<Color32>& pixels, PixelOrder order = PixelOrder::Rgba);
    // A block of pixels, rows from its bottom; false when it does not lie inside the texture.
    bool SetPixels32(int x, int y, int width, int height, std::span<const Color32> pixels);
    std::vector<Color32> GetPixels32(int x, int y, int width, int height) const;
    void Fill(Color32 c);
    // R and B exchanged: RGBA to BGRA and back.
    static constexpr Color32 SwapRedBlue(Color32 c) { return {c.b, c.g, c.r, c.a}; }
    // Resizes (contents cleared).
    void Reinitialize(int width, int height);

    // Marks the pixels as changed so that drawing picks them up.
    void Apply() {
        ++_version;
        s_applied.fetch_add(1, std::memory_order_relaxed);
    }
    uint64_t Version() const { return _version; }
    // Counts Apply calls on every texture: the drawing rebuilds when it moved.
    static uint64_t AppliedCount() { return s_applied.load(std::memory_order_relaxed); }

    // PNG or JPEG bytes. Pictures above MAX_TEXTURE_SIZE on a side or MaxPixels() in all are
    // refused from their header, before their pixels are decoded.
    static std::shared_ptr<Texture2D> Decode(std::span<const uint8_t> bytes);
    // The installation's cap on decoded pictures (values below 1 keep the current one).
    static void SetMaxPixels(int64_t pixels);
    static int64_t MaxPixels();
    bool LoadImage(std::span<const uint8_t> bytes);
    std::vector<uint8_t> EncodeToPNG() const;
    // quality 1..100.
    std::vector<uint8_t> EncodeToJPG(int quality = 75) const;

private:
    int _width;
    int _height;
    std::vector<Color32> _pixels;
    PixelOrder _order = PixelOrder::Rgba;
    uint64_t _version = 1;
    static inline std::atomic<uint64_t> s_applied{0};
};

} // namespace Runtime
