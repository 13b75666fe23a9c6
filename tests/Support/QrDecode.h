#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Runtime {
class Texture2D;
}

// Reads QR codes with zbar, a decoder that shares no code with the encoder under test.
// Upright symbols only, as a plain phone scanner does.
struct QrDecode {
    // Dark where `dark[y * width + x]`, row 0 at the top.
    static std::vector<std::string> Grey(const std::vector<uint8_t>& grey, int width, int height);
    // A texture (rows from the bottom) as it shows on screen.
    static std::vector<std::string> Texture(const Runtime::Texture2D& texture);
};
