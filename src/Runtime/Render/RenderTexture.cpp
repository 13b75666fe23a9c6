/*
 * Resamples a cut of one texture over every pixel of another: each target pixel is mapped back to
 * a source position, read by nearest pixel or blended from four, and the finished buffer is stored
 * and applied in one go.
 */
#include "Runtime/Render/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Runtime {

void RenderTexture::Blit(const Texture2D& source, Rect uv) {
    const int w = Width(), h = Height();
    const float sw = static_cast<float>(source.Width()), sh = static_cast<float>(source.Height());
    std::vector<Color32> out(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        // Sample at pixel centres, in source pixels.
        const float sy =
            (uv.y + uv.height * (static_cast<float>(y) + 0.5f) / static_cast<float>(h)) * sh - 0.5f;
        for (int x = 0; x < w; ++x) {
            // With the full width of a 2-pixel source on a 4-pixel target, sx runs -0.25, 0.25,
            // 0.75, 1.25; Point rounds these to 0, 0, 1, 1.
            const float sx =
                (uv.x + uv.width * (static_cast<float>(x) + 0.5f) / static_cast<float>(w)) * sw - 0.5f;
            Color32& dst = out[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            if (source.filterMode == FilterMode::Point) {
                dst = source.GetPixel32(static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy)));
                continue;
            }
            // Floor, not a cast, keeps the weights within 0..1 below zero: -0.25 gives x0 = -1 and
            // fx = 0.75. GetPixel32 therefore gets indices just outside the source at its edges.
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            const float fx = sx - static_cast<float>(x0), fy = sy - static_cast<float>(y0);
            const Color32 a = source.GetPixel32(x0, y0), b = source.GetPixel32(x0 + 1, y0);
            const Color32 c = source.GetPixel32(x0, y0 + 1), d = source.GetPixel32(x0 + 1, y0 + 1);
            // Rows count upwards, so a and b are the lower pair. The bytes promote to int, so pb -
            // pa may be negative.
            auto mix = [&](uint8_t pa, uint8_t pb, uint8_t pc, uint8_t pd) {
                const float top = pc + (pd - pc) * fx, bottom = pa + (pb - pa) * fx;
                return static_cast<uint8_t>(std::clamp(std::lround(bottom + (top - bottom) * fy), 0L, 255L));
            };
            dst = {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b),
                   mix(a.a, b.a, c.a, d.a)};
        }
    }
    // Stored only after the last read of `source`, so no sample sees a half-written target.
    SetPixels32(out);
    Apply();
}

} // namespace Runtime
