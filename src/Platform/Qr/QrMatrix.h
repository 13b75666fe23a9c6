#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform {

// The modules of an encoded symbol scaled to a picture size, quiet zone included. Row 0 is the
// top row, as the symbol is read.
class QrMatrix {
public:
    QrMatrix(int width, int height)
        : _width(width), _height(height), _bits(static_cast<size_t>(width) * height, 0) {}

    int Width() const { return _width; }
    int Height() const { return _height; }
    bool Get(int x, int y) const { return _bits[static_cast<size_t>(y) * _width + x] != 0; }
    void Set(int x, int y, bool dark) { _bits[static_cast<size_t>(y) * _width + x] = dark ? 1 : 0; }

private:
    int _width;
    int _height;
    std::vector<uint8_t> _bits;
};

} // namespace Platform
