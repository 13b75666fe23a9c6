#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zove::Bluetooth::Protocol {

using Bytes = std::vector<uint8_t>;

// Little-endian fields, flags and ASCII texts as every protocol record lays them out.
// Reads assume the caller checked the length; texts are bounded by the span they get.
class WireFormat {
public:
    static constexpr size_t NAME_FIELD_LENGTH = 16;

    static uint16_t ReadU16(std::span<const uint8_t> data, size_t offset);
    static int16_t ReadI16(std::span<const uint8_t> data, size_t offset);
    static uint32_t ReadU32(std::span<const uint8_t> data, size_t offset);
    static int32_t ReadI32(std::span<const uint8_t> data, size_t offset);
    static void PutU16(Bytes& out, uint16_t value);
    static void PutU32(Bytes& out, uint32_t value);

    // A flag is set only by the byte 0x01.
    static bool ReadFlag(uint8_t value) { return value == 0x01; }
    static uint8_t Flag(bool value) { return value ? 0x01 : 0x00; }

    // UTF-8 to 7-bit ASCII: each code point outside ASCII (and each stray byte) becomes '?'.
    static std::string ToAscii(std::string_view text);
    // The bytes before the first zero byte (all of them without one); bytes above 0x7F read as '?'.
    static std::string ReadAscii(std::span<const uint8_t> data);
    // Every byte as text, zero bytes kept; bytes above 0x7F read as '?'.
    static std::string ReadAsciiKeepZeros(std::span<const uint8_t> data);

    // The 16-byte name field: ASCII, cut after 16 bytes, zero-padded.
    static void PutNameField(Bytes& out, std::string_view name);
    static std::string ReadNameField(std::span<const uint8_t> data, size_t offset);

    // Upper-case two-digit hexadecimal pairs joined by `separator`.
    static std::string ToHex(std::span<const uint8_t> data, std::string_view separator);
};

} // namespace Zove::Bluetooth::Protocol
