#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Platform {

// Reads one QR code from an RGB picture (3 bytes a pixel) with ZXing-C++: QR codes only, its
// most thorough search, local thresholding first and one global threshold when that finds
// nothing. Any thread.
class QrDecoder {
public:
    // The text of the code, or none (nothing found, or a picture too small for its size).
    static std::optional<std::string> DecodeRgb(std::span<const uint8_t> rgb, int width, int height);
};

} // namespace Platform
