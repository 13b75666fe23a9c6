/*
 * Writes bytes as hexadecimal text, high four bits first: 0x3F becomes "3f", and no bytes give "".
 */
#include "Platform/Hex.h"

namespace Platform {

std::string Hex::Lower(std::span<const uint8_t> bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        text.push_back(DIGITS[b >> 4]);
        text.push_back(DIGITS[b & 0x0F]);
    }
    return text;
}

} // namespace Platform
