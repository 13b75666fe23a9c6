#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Zove::Bluetooth {

// The device's answer to the firmware version query: three versions a.b.c.d stored as
// a*1000000 + b*10000 + c*100 + d.
class OTAVersionInfo {
public:
    static constexpr size_t WIRE_LENGTH = 12;

    uint32_t FirmwareVersion = 0;
    uint32_t HardwareVersion = 0;
    uint32_t OTAVersion = 0;

    // "01.02.03.04"; a first part above 99 keeps its last two digits.
    static std::string GetVersionString(uint32_t version);
    std::string GetFirmwareVersionString() const { return GetVersionString(FirmwareVersion); }
    std::string GetHardwareVersionString() const { return GetVersionString(HardwareVersion); }
    std::string GetOtaVersionString() const { return GetVersionString(OTAVersion); }
    std::string ToString() const;

    // The first 12 bytes of a payload that has them.
    static OTAVersionInfo FromBytes(std::span<const uint8_t> data);
};

} // namespace Zove::Bluetooth
