/*
 * Builds a scan record and derives its MAC from the advertisement bytes.
 */
#include "Bluetooth/BluetoothDevice.h"

#include <fmt/format.h>

namespace Zove::Bluetooth {

// MacFromBroadcast is parsed from info, not from bytes, which is moved from by then; this relies
// on info being declared first.
BluetoothDevice::BluetoothDevice(std::string address, std::string name, int rssi, std::vector<uint8_t> bytes)
    : Address(std::move(address)), Name(std::move(name)), Rssi(rssi), info(std::move(bytes)),
      MacFromBroadcast(ParseMacFromBytes(info)) {}

std::optional<std::string> BluetoothDevice::ParseMacFromBytes(std::span<const uint8_t> bytes) {
    if (bytes.size() < 8)
        return std::nullopt;
    return fmt::format("{:02X}:{:02X}:{:02X}:{:02X}:{:02X}:{:02X}", bytes[2], bytes[3], bytes[4], bytes[5],
                       bytes[6], bytes[7]);
}

} // namespace Zove::Bluetooth
