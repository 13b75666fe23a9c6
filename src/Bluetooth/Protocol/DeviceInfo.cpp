/*
 * Parses the device's identity payload, builds the shorter payload that writes it, and renders
 * both as text. Parsing first gives each byte field its full size, then fills those the payload
 * covers; the getters later use emptiness to tell a never-parsed field from a zero one. The write
 * record takes its texts through FillText at construction and keeps them in fixed arrays, so
 * ToBytes has only to append them in order.
 */
#include "Bluetooth/Protocol/DeviceInfo.h"

#include <fmt/format.h>

#include <algorithm>

namespace Zove::Bluetooth::Protocol {

using W = WireFormat;

namespace {

// Stands for an empty field only; a parsed field full of zeros is not empty and does not get this
// text.
constexpr const char* NOT_AVAILABLE = "N/A";

std::string TrimmedText(std::span<const uint8_t> field) {
    size_t n = field.size();
    // Stops at the last non-zero byte, so 41 00 42 00 00 keeps 41 00 42.
    while (n > 0 && field[n - 1] == 0)
        --n;
    return W::ReadAsciiKeepZeros(field.first(n));
}

std::string TextOrNotAvailable(const Bytes& field) {
    return field.empty() ? NOT_AVAILABLE : TrimmedText(field);
}

std::string MacOrNotAvailable(const Bytes& field) {
    return field.empty() ? NOT_AVAILABLE : W::ToHex(field, ":");
}

} // namespace

std::string DeviceInfo::GetSerialNumberString() const {
    return TextOrNotAvailable(SerialNumber);
}
std::string DeviceInfo::GetDeviceModelString() const {
    return TextOrNotAvailable(DeviceModel);
}
std::string DeviceInfo::GetDeviceIdString() const {
    return TextOrNotAvailable(DeviceId);
}
std::string DeviceInfo::GetBleMacAddressString() const {
    return MacOrNotAvailable(BleMacAddress);
}
std::string DeviceInfo::GetWifiMacAddressString() const {
    return MacOrNotAvailable(WifiMacAddress);
}

std::string DeviceInfo::GetVersionString(uint32_t version) {
    return fmt::format("{:02}.{:02}.{:02}.{:02}", version / 1000000 % 100, version / 10000 % 100,
                       version / 100 % 100, version % 100);
}

DeviceInfo DeviceInfo::FromBytes(std::span<const uint8_t> data) {
    DeviceInfo info;
    // Sizes must be set before copying, because the lambda below takes each field's length from
    // field.size().
    info.SerialNumber.assign(TEXT_LENGTH, 0);
    info.DeviceModel.assign(TEXT_LENGTH, 0);
    info.DeviceId.assign(TEXT_LENGTH, 0);
    info.BleMacAddress.assign(MAC_LENGTH, 0);
    info.WifiMacAddress.assign(MAC_LENGTH, 0);

    const size_t n = data.size();
    auto copy = [&](Bytes& field, size_t offset) {
        // A field the payload only partly covers stays all zero. With 50 bytes the three texts are
        // read, but the BLE MAC needs 54 and is left at zero.
        if (n >= offset + field.size())
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), field.size(), field.begin());
    };
    copy(info.SerialNumber, 0);
    copy(info.DeviceModel, 16);
    copy(info.DeviceId, 32);
    copy(info.BleMacAddress, 48);
    copy(info.WifiMacAddress, 54);
    // Each version is four bytes, so the bounds 64, 68 and 72 are the ends of the reads at 60, 64
    // and 68. A version not reached stays 0.
    if (n >= 64)
        info.FirmwareVersion = W::ReadU32(data, 60);
    if (n >= 68)
        info.HardwareVersion = W::ReadU32(data, 64);
    if (n >= 72)
        info.OtaVersion = W::ReadU32(data, 68);
    return info;
}

std::string DeviceInfo::ToString() const {
    return "序列号=" + GetSerialNumberString() + ", 型号=" + GetDeviceModelString() +
           ", ID=" + GetDeviceIdString() + ", BLE_MAC=" + GetBleMacAddressString() +
           ", WiFi_MAC=" + GetWifiMacAddressString() + ", 固件=" + GetFirmwareVersionString() +
           ", 硬件=" + GetHardwareVersionString() + ", OTA=" + GetOtaVersionString();
}

namespace {

void FillText(std::array<uint8_t, DeviceInfo::TEXT_LENGTH>& field, std::string_view text) {
    const std::string ascii = W::ToAscii(text);
    // The arrays start zeroed, so what a short text leaves over is the padding. A text of 16 bytes
    // or more fills the field with no terminator.
    std::copy_n(ascii.begin(), std::min(ascii.size(), field.size()), field.begin());
}

} // namespace

DeviceInfoWrite::DeviceInfoWrite(std::string_view serialNumber, std::string_view deviceModel,
                                 std::string_view deviceId, uint32_t firmwareVersion,
                                 uint32_t hardwareVersion)
    : FirmwareVersion(firmwareVersion), HardwareVersion(hardwareVersion) {
    FillText(SerialNumber, serialNumber);
    FillText(DeviceModel, deviceModel);
    FillText(DeviceId, deviceId);
}

std::string DeviceInfoWrite::GetSerialNumberString() const {
    // The arrays are never empty, so no "N/A" case arises here.
    return TrimmedText(SerialNumber);
}
std::string DeviceInfoWrite::GetDeviceModelString() const {
    return TrimmedText(DeviceModel);
}
std::string DeviceInfoWrite::GetDeviceIdString() const {
    return TrimmedText(DeviceId);
}

Bytes DeviceInfoWrite::ToBytes() const {
    Bytes out;
    out.reserve(56);
    // The order fixes the layout: three 16-byte texts at 0, 16 and 32, then the firmware version
    // at 48 and the hardware version at 52.
    for (const auto* field : {&SerialNumber, &DeviceModel, &DeviceId})
        out.insert(out.end(), field->begin(), field->end());
    W::PutU32(out, FirmwareVersion);
    W::PutU32(out, HardwareVersion);
    return out;
}

std::string DeviceInfoWrite::ToString() const {
    // Versions are printed as plain numbers here, not as the dotted pairs of DeviceInfo.
    return fmt::format("序列号={}, 型号={}, ID={}, 固件版本={}, 硬件版本={}", GetSerialNumberString(),
                       GetDeviceModelString(), GetDeviceIdString(), FirmwareVersion, HardwareVersion);
}

} // namespace Zove::Bluetooth::Protocol
