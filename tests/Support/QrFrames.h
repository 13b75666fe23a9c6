#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Camera pictures for the QR scanner: RGBA, rows from the bottom, light grey, with a label
// encoded by the app's QR encoder pasted upright in the middle (none for an empty label).
struct QrFrames {
    static std::vector<uint8_t> WithLabel(int width, int height, const std::string& label, int side = 480);
};
