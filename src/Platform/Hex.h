#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Platform {

class Hex {
public:
    // Two lower-case hexadecimal digits per byte.
    static std::string Lower(std::span<const uint8_t> bytes);
};

} // namespace Platform
