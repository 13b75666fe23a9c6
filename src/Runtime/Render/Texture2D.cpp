/*
 * Holds a picture's pixels in one array and keeps its length equal to width times height. Pixels
 * may be stored as RGBA or BGRA; the one-pixel and block calls convert on the way in and out,
 * while the whole-array calls take the order as given. Reinitialize and LoadImage call Apply()
 * themselves; after the other writes the caller must do it, or drawing keeps the old picture.
 * Files are decoded and encoded by SdlImage.
 */
#include "Runtime/Render/Texture2D.h"

#include "Runtime/Render/SdlImage.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace Runtime {

namespace {

// 0 or -5 becomes 1 and 9000 becomes 8192, so a texture made here has at least one pixel.
int HoldSize(int v) {
    return std::clamp(v, 1, Texture2D::MAX_TEXTURE_SIZE);
}

} // namespace

Texture2D::Texture2D(int width, int height)
    : _width(HoldSize(width)), _height(HoldSize(height)),
      _pixels(static_cast<size_t>(_width) * static_cast<size_t>(_height)) {}

// Reading outside gives the nearest edge pixel: x = 9 in a width of 4 reads column 3. Writing
// outside, in SetPixel32, does nothing.
Color32 Texture2D::GetPixel32(int x, int y) const {
    x = std::clamp(x, 0, _width - 1);
    y = std::clamp(y, 0, _height - 1);
    const Color32 c = _pixels[static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)];
    return _order == PixelOrder::Rgba ? c : SwapRedBlue(c);
}

void Texture2D::SetPixel32(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= _width || y >= _height)
        return;
    _pixels[static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)] =
        _order == PixelOrder::Rgba ? c : SwapRedBlue(c);
}

bool Texture2D::SetPixels32(std::span<const Color32> pixels, PixelOrder order) {
    if (pixels.size() != _pixels.size())
        return false;
    std::copy(pixels.begin(), pixels.end(), _pixels.begin());
    _order = order;
    return true;
}

// The count is checked before the swap, since every index below is worked out from _width and
// _height.
bool Texture2D::SwapPixels32(std::vector<Color32>& pixels, PixelOrder order) {
    if (pixels.size() != _pixels.size())
        return false;
    _pixels.swap(pixels);
    _order = order;
    return true;
}

bool Texture2D::SetPixels32(int x, int y, int width, int height, std::span<const Color32> pixels) {
    // In a width of 100, x = 90 takes a block 10 wide but not 11. An empty block with no pixels
    // passes and changes nothing.
    if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > _width || y + height > _height)
        return false;
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return false;
    for (int row = 0; row < height; ++row) {
        auto src =
            pixels.subspan(static_cast<size_t>(row) * static_cast<size_t>(width), static_cast<size_t>(width));
        // With _width 100, x = 5, y = 2 and row = 1, the copy starts at index 305.
        auto dst = _pixels.begin() + static_cast<ptrdiff_t>((y + row) * _width + x);
        if (_order == PixelOrder::Rgba)
            std::copy(src.begin(), src.end(), dst);
        else
            std::transform(src.begin(), src.end(), dst, SwapRedBlue);
    }
    return true;
}

std::vector<Color32> Texture2D::GetPixels32(int x, int y, int width, int height) const {
    std::vector<Color32> out;
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > _width || y + height > _height)
        return out;
    out.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row) {
        auto begin = _pixels.begin() + static_cast<ptrdiff_t>((y + row) * _width + x);
        if (_order == PixelOrder::Rgba)
            out.insert(out.end(), begin, begin + width);
        else
            std::transform(begin, begin + width, std::back_inserter(out), SwapRedBlue);
    }
    return out;
}

void Texture2D::Fill(Color32 c) {
    std::fill(_pixels.begin(), _pixels.end(), _order == PixelOrder::Rgba ? c : SwapRedBlue(c));
}

void Texture2D::Reinitialize(int width, int height) {
    _width = HoldSize(width);
    _height = HoldSize(height);
    _pixels.assign(static_cast<size_t>(_width) * static_cast<size_t>(_height), Color32{});
    // The cleared array starts out as RGBA again, whatever order the old one had.
    _order = PixelOrder::Rgba;
    Apply();
}

namespace {
// Set once at start, read by decodes on any thread.
std::atomic<int64_t> maxPixels{Texture2D::DEFAULT_MAX_PIXELS};
} // namespace

void Texture2D::SetMaxPixels(int64_t pixels) {
    // Relaxed order is enough, as no other data is published along with this number.
    if (pixels > 0)
        maxPixels.store(pixels, std::memory_order_relaxed);
}

int64_t Texture2D::MaxPixels() {
    return maxPixels.load(std::memory_order_relaxed);
}

std::shared_ptr<Texture2D> Texture2D::Decode(std::span<const uint8_t> bytes) {
    // The side limit is the one the constructor clamps to, so a decoded picture keeps its full
    // size.
    return SdlImage::Decode(bytes, MAX_TEXTURE_SIZE, MaxPixels());
}

bool Texture2D::LoadImage(std::span<const uint8_t> bytes) {
    auto decoded = Decode(bytes);
    if (!decoded)
        return false;
    _width = decoded->_width;
    _height = decoded->_height;
    // The decoded texture is local to this call, so its pixels can be moved out. On failure
    // nothing here has been touched yet.
    _pixels = std::move(decoded->_pixels);
    _order = decoded->_order;
    Apply();
    return true;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    return SdlImage::EncodePng(*this);
}

std::vector<uint8_t> Texture2D::EncodeToJPG(int quality) const {
    return SdlImage::EncodeJpg(*this, std::clamp(quality, 1, 100));
}

} // namespace Runtime
