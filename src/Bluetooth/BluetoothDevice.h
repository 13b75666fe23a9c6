#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Zove::Bluetooth {

// One device seen by a scan. Its identity is the MAC from the advertisement when there is one.
class BluetoothDevice {
public:
    BluetoothDevice(std::string address, std::string name, int rssi, std::vector<uint8_t> bytes);

    std::string Address; // the central's address, used to connect
    std::string Name;
    int Rssi = 0;
    std::vector<uint8_t> info; // advertisement bytes of the report that created the record
    std::optional<std::string> MacFromBroadcast;

    // Bytes 2 to 7 as "AA:BB:CC:DD:EE:FF"; none for fewer than 8 bytes.
    static std::optional<std::string> ParseMacFromBytes(std::span<const uint8_t> bytes);
    const std::string& GetEffectiveAddress() const { return MacFromBroadcast ? *MacFromBroadcast : Address; }
};

} // namespace Zove::Bluetooth
