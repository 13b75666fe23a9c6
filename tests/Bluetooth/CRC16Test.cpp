/*
 * Checks the CRC used by the BLE frames against the published check value and against a second,
 * simpler implementation kept here. Calculate is tested on whole buffers, on ranges and on ranges
 * outside the data; Validate is tested on buffers that end in their own CRC. The two treat bad
 * lengths differently: Calculate throws, while Validate returns false.
 */
#include "Bluetooth/Protocol/CRC16.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string_view>
#include <vector>

using Zove::Bluetooth::Protocol::CRC16;

namespace {

// The textbook bit-at-a-time form, kept apart from the table-driven one it checks.
uint16_t BitwiseCrc(const uint8_t* data, size_t n) {
    // Starts from all ones and works from the highest bit down with polynomial 0x1021. An empty
    // input therefore returns 0xFFFF.
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        // Each byte enters at the top of the register, so its highest bit is the first one tested
        // against 0x8000.
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            // The shift is done in int, and the cast drops the bit that moves out of the 16-bit
            // register.
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

std::vector<uint8_t> Ascii(std::string_view text) {
    return {text.begin(), text.end()};
}

} // namespace

TEST(CRC16, MatchesTheCheckValueAndItsEdgeRules) {
    auto check = Ascii("123456789");
    EXPECT_EQ(CRC16::Calculate(check), 0x29B1);
    EXPECT_EQ(CRC16::Calculate(check, 0, 9), 0x29B1);
    // Skips two bytes and stops before the last two, so the surrounding characters must not affect
    // the result.
    EXPECT_EQ(CRC16::Calculate(Ascii("xx123456789yy"), 2, 9), 0x29B1);

    EXPECT_EQ(CRC16::Calculate(std::vector<uint8_t>{}), 0); // whole empty array: 0
    EXPECT_EQ(CRC16::Calculate(check, 0, 0), 0xFFFF);       // empty range: the initial value
    EXPECT_EQ(CRC16::Calculate(check, 3, -1), 0xFFFF);
    EXPECT_EQ(CRC16::Calculate(std::vector<uint8_t>{}, 100, 0), 0xFFFF); // not looked at
}

TEST(CRC16, RangeOutsideTheDataIsACallerError) {
    auto data = Ascii("123456789");
    EXPECT_THROW(CRC16::Calculate(data, 0, 10), std::out_of_range);
    // Both values fit on their own, but 5 + 5 = 10 passes the end of the 9 bytes.
    EXPECT_THROW(CRC16::Calculate(data, 5, 5), std::out_of_range);
    EXPECT_THROW(CRC16::Calculate(data, -1, 2), std::out_of_range);
    EXPECT_THROW(CRC16::Calculate(data, 10, 1), std::out_of_range);
    EXPECT_EQ(CRC16::Calculate(data, 8, 1), BitwiseCrc(data.data() + 8, 1));
}

TEST(CRC16, AgreesWithTheBitwiseFormOnRandomBuffers) {
    // A fixed seed repeats the same buffers on every run, so a failure can be reproduced.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<size_t> size(0, 600);
    for (int round = 0; round < 2000; ++round) {
        // The first 64 rounds cover every length from 0 to 63; later ones are random up to 600.
        std::vector<uint8_t> data(round < 64 ? static_cast<size_t>(round) : size(rng));
        for (auto& b : data)
            b = static_cast<uint8_t>(byte(rng));
        SCOPED_TRACE(data.size());
        // Empty buffers are left out because the two forms differ there by rule: Calculate gives 0
        // and the bitwise form 0xFFFF.
        if (!data.empty()) {
            ASSERT_EQ(CRC16::Calculate(data), BitwiseCrc(data.data(), data.size()));
        }
        // Every alignment and tail length of the eight-byte steps.
        if (data.size() > 16) {
            // Offsets run from 0 to 8 and up to 6 bytes are cut from the end. With at least 17
            // bytes the length is 3 or more, so the range stays valid.
            int offset = round % 9;
            int length = static_cast<int>(data.size()) - offset - round % 7;
            ASSERT_EQ(CRC16::Calculate(data, offset, length),
                      BitwiseCrc(data.data() + offset, static_cast<size_t>(length)));
        }
    }
    std::vector<uint8_t> big(1 << 20);
    for (auto& b : big)
        b = static_cast<uint8_t>(byte(rng));
    EXPECT_EQ(CRC16::Calculate(big), BitwiseCrc(big.data(), big.size()));
}

TEST(CRC16, ValidateReadsTheStoredCrcLowByteFirst) {
    auto data = Ascii("123456789");
    // 0x29B1 is stored as B1 then 29, the byte order used in the frames.
    data.push_back(0xB1);
    data.push_back(0x29);
    EXPECT_TRUE(CRC16::Validate(data, 11));

    auto swapped = data;
    std::swap(swapped[9], swapped[10]);
    EXPECT_FALSE(CRC16::Validate(swapped, 11));

    auto flipped = data;
    flipped[0] ^= 0x01;
    EXPECT_FALSE(CRC16::Validate(flipped, 11));

    // Only the first `length` bytes count: a valid prefix validates within a longer buffer.
    auto longer = data;
    longer.push_back(0x00);
    EXPECT_TRUE(CRC16::Validate(longer, 11));
    // With length 12 the stored CRC is taken from the last two bytes, 29 00, so the same data no
    // longer matches.
    EXPECT_FALSE(CRC16::Validate(longer, 12));
}

TEST(CRC16, ValidateRefusesTooShortOrOutOfRangeLengths) {
    // CRC over nothing is 0xFFFF, so FF FF would match if two bytes were accepted.
    std::vector<uint8_t> ffff{0xFF, 0xFF};
    EXPECT_FALSE(CRC16::Validate(ffff, 2));
    EXPECT_FALSE(CRC16::Validate(std::vector<uint8_t>{}, 0));
    EXPECT_FALSE(CRC16::Validate(std::vector<uint8_t>{0xAA, 0xFF, 0xFF}, -1));

    auto data = Ascii("123456789");
    data.push_back(0xB1);
    data.push_back(0x29);
    EXPECT_FALSE(CRC16::Validate(data, 12));
    // The vector behind the span does hold 11 bytes, so the refusal must come from the span's own
    // size of 5.
    EXPECT_FALSE(CRC16::Validate(std::span<const uint8_t>(data).first(5), 11));
}
