/*
 * Holds the byte-level reads and writes that the protocol records are built on. Numbers go low
 * byte first whatever the host's byte order, since they are assembled by shifts. The numeric reads
 * index the span unchecked, so the caller must have tested the length. Text passes through ToAscii
 * on its way out and through the ASCII readers on its way in, both putting '?' in place of what is
 * not ASCII.
 */
#include "Bluetooth/Protocol/WireFormat.h"

#include <algorithm>

namespace Zove::Bluetooth::Protocol {

uint16_t WireFormat::ReadU16(std::span<const uint8_t> data, size_t offset) {
    // The bytes 34 12 give 0x1234.
    return static_cast<uint16_t>(data[offset] | (data[offset + 1] << 8));
}

int16_t WireFormat::ReadI16(std::span<const uint8_t> data, size_t offset) {
    return static_cast<int16_t>(ReadU16(data, offset));
}

uint32_t WireFormat::ReadU32(std::span<const uint8_t> data, size_t offset) {
    // Each byte is widened to unsigned before its shift; otherwise it would be promoted to signed
    // int, and a top byte of 0x80 or more would reach the sign bit.
    return static_cast<uint32_t>(data[offset]) | (static_cast<uint32_t>(data[offset + 1]) << 8) |
           (static_cast<uint32_t>(data[offset + 2]) << 16) | (static_cast<uint32_t>(data[offset + 3]) << 24);
}

int32_t WireFormat::ReadI32(std::span<const uint8_t> data, size_t offset) {
    return static_cast<int32_t>(ReadU32(data, offset));
}

void WireFormat::PutU16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void WireFormat::PutU32(Bytes& out, uint32_t value) {
    // 0x12345678 goes out as 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>((value >> shift) & 0xFF));
}

std::string WireFormat::ToAscii(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<uint8_t>(text[i++]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            continue;
        }
        out.push_back('?');
        // A lead byte swallows its continuation bytes so one code point gives one '?'.
        size_t follow = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
        // The loop also stops at a byte that is no continuation, so a cut-off sequence does not
        // swallow the text after it: E4 followed by 'A' gives "?A".
        while (follow-- > 0 && i < text.size() && (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return out;
}

std::string WireFormat::ReadAscii(std::span<const uint8_t> data) {
    auto end = std::find(data.begin(), data.end(), uint8_t{0});
    return ReadAsciiKeepZeros(std::span<const uint8_t>(data.begin(), end));
}

std::string WireFormat::ReadAsciiKeepZeros(std::span<const uint8_t> data) {
    std::string out;
    out.reserve(data.size());
    for (uint8_t b : data)
        out.push_back(b > 0x7F ? '?' : static_cast<char>(b));
    return out;
}

void WireFormat::PutNameField(Bytes& out, std::string_view name) {
    std::string ascii = ToAscii(name);
    // Converting before cutting means the limit counts ASCII characters and cannot split a code
    // point. A 5-character name gets 11 zero bytes; a 20-character one keeps 16 and has no
    // terminator.
    size_t n = std::min(ascii.size(), NAME_FIELD_LENGTH);
    out.insert(out.end(), ascii.begin(), ascii.begin() + static_cast<std::ptrdiff_t>(n));
    out.insert(out.end(), NAME_FIELD_LENGTH - n, uint8_t{0});
}

std::string WireFormat::ReadNameField(std::span<const uint8_t> data, size_t offset) {
    // The span must hold 16 bytes from offset on, as subspan does not check. Its end bounds a
    // full-length name that has no zero byte.
    return ReadAscii(data.subspan(offset, NAME_FIELD_LENGTH));
}

std::string WireFormat::ToHex(std::span<const uint8_t> data, std::string_view separator) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(data.size() * (2 + separator.size()));
    for (size_t i = 0; i < data.size(); ++i) {
        if (i > 0)
            out.append(separator);
        // High half first, so 0x0A becomes "0A".
        out.push_back(DIGITS[data[i] >> 4]);
        out.push_back(DIGITS[data[i] & 0x0F]);
    }
    return out;
}

} // namespace Zove::Bluetooth::Protocol
