/*
 * Draws a light head and shoulders on a blue square and returns it as an uncompressed 24-bit BMP,
 * headers first and then the pixel rows.
 */
#include "cloud/DemoAvatar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ZoveCloud {

namespace {

// Lowest byte first, as BMP requires: 54 in 4 bytes becomes 36 00 00 00 in hex.
void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// 1 inside, 0 outside, over about one pixel.
double Cover(double distance) {
    // The distance is negative inside the shape: -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0.
    return std::clamp(0.5 - distance, 0.0, 1.0);
}

} // namespace

std::string DemoAvatarBmp(int size) {
    const uint32_t rowBytes = static_cast<uint32_t>(size) * 3;
    // BMP rows fill up to a multiple of 4 bytes: size 5 has 15, padded to 16.
    const uint32_t padded = (rowBytes + 3) & ~3u;
    const uint32_t pixels = padded * static_cast<uint32_t>(size);
    std::string out = "BM";
    PutLe(out, 54 + pixels, 4);
    PutLe(out, 0, 4);
    PutLe(out, 54, 4);
    PutLe(out, 40, 4);
    PutLe(out, static_cast<uint32_t>(size), 4);
    PutLe(out, static_cast<uint32_t>(size), 4);
    PutLe(out, 1, 2);
    PutLe(out, 24, 2);
    PutLe(out, 0, 4);
    PutLe(out, pixels, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    const double c = size / 2.0;
    // Rows from the bottom, as BMP stores them; y below is counted from the top.
    for (int row = 0; row < size; ++row) {
        const double y = size - row - 0.5;
        for (int col = 0; col < size; ++col) {
            const double x = col + 0.5;
            const double head = Cover(std::hypot(x - c, y - size * 0.4) - size * 0.17);
            // Centred on the bottom edge, so only the upper half of this circle shows.
            const double body = Cover(std::hypot(x - c, y - size * 1.0) - size * 0.4);
            const double person = std::max(head, body);
            // Blue background, a warm light person.
            const double r = 0x3A + (0xF6 - 0x3A) * person;
            const double g = 0x6B + (0xD9 - 0x6B) * person;
            const double b = 0xE0 + (0xB8 - 0xE0) * person;
            // BMP stores blue, green, red.
            out.push_back(static_cast<char>(std::lround(b)));
            out.push_back(static_cast<char>(std::lround(g)));
            out.push_back(static_cast<char>(std::lround(r)));
        }
        out.append(padded - rowBytes, '\0');
    }
    return out;
}

} // namespace ZoveCloud
