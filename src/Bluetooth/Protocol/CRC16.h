#pragma once

#include <cstdint>
#include <span>

namespace Zove::Bluetooth::Protocol {

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, no reflection, no final XOR.
// Frames and firmware images share it; images reach megabytes, so it works eight bytes a step.
class CRC16 {
public:
    // CRC of `length` bytes from `offset`. A length below 1 gives 0xFFFF without touching `data`;
    // a range outside `data` is a caller error and throws std::out_of_range.
    static uint16_t Calculate(std::span<const uint8_t> data, int offset, int length);

    // CRC of all of `data`; empty input gives 0, not 0xFFFF.
    static uint16_t Calculate(std::span<const uint8_t> data);

    // True when the first `length` - 2 bytes carry their own CRC in the next two (low byte first).
    // False for a length below 3 or beyond `data`.
    static bool Validate(std::span<const uint8_t> data, int length);
};

} // namespace Zove::Bluetooth::Protocol
