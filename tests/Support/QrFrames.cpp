/*
 * Paints an encoded QR label into a flat picture; an empty or unencodable label leaves the picture
 * plain.
 */
#include "Support/QrFrames.h"

#include "Platform/Qr/QrEncoder.h"

std::vector<uint8_t> QrFrames::WithLabel(int width, int height, const std::string& label, int side) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 235);
    if (label.empty())
        return rgba;
    auto qr = Platform::QrEncoder::Encode(label, {.width = side, .height = side, .margin = 2});
    if (!qr.matrix)
        return rgba;
    const int x0 = (width - side) / 2, top0 = (height - side) / 2;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const uint8_t v = qr.matrix->Get(x, y) ? 20 : 235;
            // The code's row 0 is its top, so rows flip: with height and side 480 it lands in
            // buffer row 479.
            const size_t at = (static_cast<size_t>(height - 1 - (top0 + y)) * width + x0 + x) * 4;
            rgba[at] = rgba[at + 1] = rgba[at + 2] = v;
        }
    return rgba;
}
