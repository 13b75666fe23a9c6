/*
 * Writes one pixel per matrix cell into a new texture, flipping the rows on the way.
 */
#include "UI/Components/QRTextureRender.h"

#include <vector>

namespace Zove::UI::Components {

std::shared_ptr<Runtime::Texture2D> QRTextureRender::Render(const Platform::QrMatrix& matrix) {
    const int w = matrix.Width();
    const int h = matrix.Height();
    auto texture = std::make_shared<Runtime::Texture2D>(w, h);
    // Point filtering keeps the cell edges sharp when the texture is enlarged.
    texture->filterMode = Runtime::FilterMode::Point;
    std::vector<Runtime::Color32> pixels(static_cast<size_t>(w) * h);
    constexpr Runtime::Color32 black{0, 0, 0, 255};
    constexpr Runtime::Color32 white{255, 255, 255, 255};
    // With h = 29, y = 0 fills pixel row 28 and y = 28 fills row 0.
    for (int y = 0; y < h; ++y) {
        // Matrix row 0 is the top: the last pixel row.
        Runtime::Color32* row = pixels.data() + static_cast<size_t>(h - 1 - y) * w;
        for (int x = 0; x < w; ++x)
            row[x] = matrix.Get(x, y) ? black : white;
    }
    texture->SetPixels32(pixels);
    texture->Apply();
    return texture;
}

} // namespace Zove::UI::Components
