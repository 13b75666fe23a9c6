/*
 * Reads the QR codes in a picture with ZBar and returns their contents as strings. A texture is
 * first turned into one grey byte per pixel, row by row, and then goes through the same scan as
 * ready grey data.
 */
#include "Support/QrDecode.h"

#include "Runtime/Render/Texture2D.h"

#include <zbar.h>

std::vector<std::string> QrDecode::Grey(const std::vector<uint8_t>& grey, int width, int height) {
    std::vector<std::string> found;
    zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
    // ZBAR_NONE addresses all code types at once, so this must come before QR is enabled.
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_t* image = zbar::zbar_image_create();
    zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // With no cleanup handler the bytes stay the caller's, and the image only points at them.
    zbar::zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    // No code and a failed scan both give an empty list. The strings are copied out before the
    // image that owns them is destroyed.
    if (zbar::zbar_scan_image(scanner, image) > 0)
        for (auto* s = zbar::zbar_image_first_symbol(image); s; s = zbar::zbar_symbol_next(s))
            found.emplace_back(zbar::zbar_symbol_get_data(s), zbar::zbar_symbol_get_data_length(s));
    zbar::zbar_image_destroy(image);
    zbar::zbar_image_scanner_destroy(scanner);
    return found;
}

std::vector<std::string> QrDecode::Texture(const Runtime::Texture2D& texture) {
    const int w = texture.Width();
    const int h = texture.Height();
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Flips the picture: grey row 0 is taken from texture row h - 1.
            const auto c = texture.GetPixel32(x, h - 1 - y);
            // The weights add up to 100, so white stays 255.
            grey[static_cast<size_t>(y) * w + x] =
                static_cast<uint8_t>((c.r * 30 + c.g * 59 + c.b * 11) / 100);
        }
    return Grey(grey, w, h);
}
