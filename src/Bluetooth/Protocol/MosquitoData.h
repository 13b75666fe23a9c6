#pragma once

#include "Bluetooth/Protocol/WireFormat.h"

#include <cstdint>
#include <span>
#include <string>

namespace Zove::Bluetooth::Protocol {

// One kill record, from the data of a 0x0B notification (kind byte first, at least 20 bytes).
struct MosquitoData {
    static constexpr size_t MIN_DATA_LENGTH = 20;

    uint32_t Index = 0;
    int32_t Angle = 0;     // milli-degrees
    uint16_t Distance = 0; // mm
    uint16_t Size = 0;     // mm
    uint8_t Year = 0;      // minus 2000
    uint8_t Month = 0;
    uint8_t Day = 0;
    uint8_t Hour = 0;
    uint8_t Minute = 0;
    uint8_t Second = 0;

    float GetActualAngle() const { return static_cast<float>(Angle) / 1000.0f; }
    float GetActualDis() const { return static_cast<float>(Distance) / 1000.0f; }
    int GetFullYear() const { return Year + 2000; }
    std::string GetTimeString() const;
    // All zero for data under 20 bytes.
    static MosquitoData FromBytes(std::span<const uint8_t> data);
    std::string ToString() const;
};

} // namespace Zove::Bluetooth::Protocol
