#pragma once

#include "Bluetooth/Protocol/WireFormat.h"

#include <cstdint>
#include <span>

namespace Zove::Bluetooth::Protocol {

// One device frame: AA 55, Command, ReadWrite, Length, Data, CRC-16 (low byte first).
// Data empty means no data.
struct BLEFrame {
    // Header, Command, ReadWrite and Length come before the data; the CRC follows it.
    static constexpr size_t OVERHEAD = 7;
    static constexpr size_t MAX_DATA_LENGTH = 255;

    uint8_t Header1 = 0;
    uint8_t Header2 = 0;
    uint8_t Command = 0;
    uint8_t ReadWrite = 0;
    uint8_t Length = 0; // set by parsing; building takes the size of Data
    Bytes Data;
    uint16_t Crc16 = 0; // set by parsing; building computes it

    // The wire bytes. Data longer than the one-byte Length can announce is refused: the result is
    // empty and an error is logged, so no frame ever disagrees with its own Length.
    Bytes ToBytes() const;

    // True when `bytes` starts with one valid frame; bytes after it are ignored.
    static bool TryParse(std::span<const uint8_t> bytes, BLEFrame& frame);
};

} // namespace Zove::Bluetooth::Protocol
