/*
 * Computes and checks a 16-bit CRC using lookup tables built at compile time. Both Calculate
 * overloads and Validate run the same Update loop from 0xFFFF; they differ in how they pick the
 * bytes and treat short input. Update takes eight bytes a step, then finishes the last zero to
 * seven one at a time.
 */
#include "Bluetooth/Protocol/CRC16.h"

#include <array>
#include <stdexcept>

namespace Zove::Bluetooth::Protocol {

namespace {

constexpr uint16_t POLYNOMIAL = 0x1021;

// _tables[k][x]: the CRC contribution of byte x followed by k zero bytes (slicing-by-8).
using Tables = std::array<std::array<uint16_t, 256>, 8>;

constexpr Tables MakeTables() {
    Tables t{};
    for (unsigned x = 0; x < 256; ++x) {
        uint16_t crc = static_cast<uint16_t>(x << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ POLYNOMIAL : crc << 1);
        }
        t[0][x] = crc;
    }
    // Each table feeds one more zero byte to the one before: t[0][1] is 0x1021, so t[1][1] is
    // 0x2100 ^ t[0][0x10] = 0x2100 ^ 0x1231 = 0x3331.
    for (size_t k = 1; k < t.size(); ++k) {
        for (unsigned x = 0; x < 256; ++x) {
            uint16_t prev = t[k - 1][x];
            t[k][x] = static_cast<uint16_t>((prev << 8) ^ t[0][prev >> 8]);
        }
    }
    return t;
}

constexpr Tables TABLES = MakeTables();

uint16_t Update(uint16_t crc, std::span<const uint8_t> data) {
    const uint8_t* p = data.data();
    size_t n = data.size();
    while (n >= 8) {
        // The old CRC is two bytes wide, so it mixes into p[0] and p[1] only. p[0] has seven bytes
        // after it in the block, hence table 7.
        crc = static_cast<uint16_t>(TABLES[7][p[0] ^ (crc >> 8)] ^ TABLES[6][p[1] ^ (crc & 0xFF)] ^
                                    TABLES[5][p[2]] ^ TABLES[4][p[3]] ^ TABLES[3][p[4]] ^ TABLES[2][p[5]] ^
                                    TABLES[1][p[6]] ^ TABLES[0][p[7]]);
        p += 8;
        n -= 8;
    }
    while (n-- > 0) {
        crc = static_cast<uint16_t>((crc << 8) ^ TABLES[0][(crc >> 8) ^ *p++]);
    }
    return crc;
}

} // namespace

uint16_t CRC16::Calculate(std::span<const uint8_t> data, int offset, int length) {
    if (length < 1)
        return 0xFFFF;
    // The offset is checked first so that the subtraction cannot wrap below zero.
    if (offset < 0 || static_cast<size_t>(offset) > data.size() ||
        data.size() - static_cast<size_t>(offset) < static_cast<size_t>(length)) {
        throw std::out_of_range("CRC16 range outside the data");
    }
    return Update(0xFFFF, data.subspan(static_cast<size_t>(offset), static_cast<size_t>(length)));
}

uint16_t CRC16::Calculate(std::span<const uint8_t> data) {
    if (data.empty())
        return 0;
    return Update(0xFFFF, data);
}

bool CRC16::Validate(std::span<const uint8_t> data, int length) {
    if (length < 3 || static_cast<size_t>(length) > data.size())
        return false;
    auto n = static_cast<size_t>(length);
    // Bytes 34 12 read as 0x1234.
    uint16_t stored = static_cast<uint16_t>(data[n - 2] | (data[n - 1] << 8));
    return Update(0xFFFF, data.first(n - 2)) == stored;
}

} // namespace Zove::Bluetooth::Protocol
