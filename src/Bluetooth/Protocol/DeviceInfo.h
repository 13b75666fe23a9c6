#pragma once

#include "Bluetooth/Protocol/WireFormat.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Zove::Bluetooth::Protocol {

// The device's own identity (0xA2 read, 72 bytes), not the cloud's device record.
// The byte fields are empty only in a record that was never parsed; a parsed one holds them
// at full size, zero-filled where the payload did not reach.
struct DeviceInfo {
    static constexpr size_t TEXT_LENGTH = 16;
    static constexpr size_t MAC_LENGTH = 6;
    static constexpr size_t WIRE_LENGTH = 72;

    Bytes SerialNumber;
    Bytes DeviceModel;
    Bytes DeviceId;
    Bytes BleMacAddress;
    Bytes WifiMacAddress;
    uint32_t FirmwareVersion = 0;
    uint32_t HardwareVersion = 0;
    uint32_t OtaVersion = 0;

    // Trailing zero bytes removed, inner ones kept; "N/A" for a field never parsed.
    std::string GetSerialNumberString() const;
    std::string GetDeviceModelString() const;
    std::string GetDeviceIdString() const;
    // "A4:C1:38:0F:22:9B"; "N/A" for a field never parsed.
    std::string GetBleMacAddressString() const;
    std::string GetWifiMacAddressString() const;
    std::string GetFirmwareVersionString() const { return GetVersionString(FirmwareVersion); }
    std::string GetHardwareVersionString() const { return GetVersionString(HardwareVersion); }
    std::string GetOtaVersionString() const { return GetVersionString(OtaVersion); }

    // Four decimal pairs from the low eight digits: 1020304 reads "01.02.03.04".
    static std::string GetVersionString(uint32_t version);
    // Each field is taken once the payload reaches its end.
    static DeviceInfo FromBytes(std::span<const uint8_t> data);
    std::string ToString() const;
};

// 0xA2 write (56 bytes): the identity without the MAC addresses and the OTA version.
struct DeviceInfoWrite {
    std::array<uint8_t, DeviceInfo::TEXT_LENGTH> SerialNumber{};
    std::array<uint8_t, DeviceInfo::TEXT_LENGTH> DeviceModel{};
    std::array<uint8_t, DeviceInfo::TEXT_LENGTH> DeviceId{};
    uint32_t FirmwareVersion = 0;
    uint32_t HardwareVersion = 0;

    // Texts as ASCII, cut after 16 bytes, zero-padded.
    DeviceInfoWrite(std::string_view serialNumber, std::string_view deviceModel, std::string_view deviceId,
                    uint32_t firmwareVersion, uint32_t hardwareVersion);

    std::string GetSerialNumberString() const;
    std::string GetDeviceModelString() const;
    std::string GetDeviceIdString() const;
    Bytes ToBytes() const;
    std::string ToString() const;
};

} // namespace Zove::Bluetooth::Protocol
