#pragma once

#include "Bluetooth/Protocol/WireFormat.h"

#include <cstdint>
#include <span>
#include <string>

namespace Zove::Bluetooth::Protocol {

// 0x40: the field of view in 0.1 degree, 1 to 900.
struct AngleControl {
    static constexpr uint16_t MIN_ANGLE_RANGE = 1;
    static constexpr uint16_t MAX_ANGLE_RANGE = 900;

    uint16_t AngleRange = 0;

    float ActualAngle() const { return static_cast<float>(AngleRange) * 0.1f; }
    // Tenths of a degree, halves to even, clamped to 1..900 before any integer conversion
    // (so NaN, negatives and huge angles never wrap).
    void SetAngle(double degrees);
    Bytes ToBytes() const;
    static AngleControl FromBytes(std::span<const uint8_t> data);
    std::string ToString() const;
};

// 0x41: both distances in 0.1 m, as the distance page writes and reads them.
struct DistanceControl {
    uint16_t DetectionDistance = 0;
    uint16_t AimDistance = 0;

    Bytes ToBytes() const;
    static DistanceControl FromBytes(std::span<const uint8_t> data);
    std::string ToString() const;
};

} // namespace Zove::Bluetooth::Protocol
