/*
 * Decodes the three version numbers in the device's reply and formats them as text for display.
 */
#include "Bluetooth/OTAVersionInfo.h"

#include "Bluetooth/Protocol/WireFormat.h"

#include <fmt/format.h>

namespace Zove::Bluetooth {

std::string OTAVersionInfo::GetVersionString(uint32_t v) {
    return fmt::format("{:02}.{:02}.{:02}.{:02}", v / 1000000 % 100, v / 10000 % 100, v / 100 % 100, v % 100);
}

std::string OTAVersionInfo::ToString() const {
    return "固件版本: " + GetFirmwareVersionString() + ", 硬件版本: " + GetHardwareVersionString() +
           ", OTA版本: " + GetOtaVersionString();
}

OTAVersionInfo OTAVersionInfo::FromBytes(std::span<const uint8_t> data) {
    OTAVersionInfo info;
    // Short input returns zeros without an error, so callers check the length first.
    if (data.size() < WIRE_LENGTH)
        return info;
    info.FirmwareVersion = Protocol::WireFormat::ReadU32(data, 0);
    info.HardwareVersion = Protocol::WireFormat::ReadU32(data, 4);
    info.OTAVersion = Protocol::WireFormat::ReadU32(data, 8);
    return info;
}

} // namespace Zove::Bluetooth
