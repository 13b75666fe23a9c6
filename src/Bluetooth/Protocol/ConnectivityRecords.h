#pragma once

#include "Bluetooth/Protocol/WireFormat.h"

#include <span>
#include <string>

namespace Zove::Bluetooth::Protocol {

// 0x23. Written as Enable, then each non-empty text as at most 32 ASCII bytes and a zero byte;
// read back as fixed fields: Enable, SSID in bytes 1-32, password in bytes 33-64.
// The payload carries the password in clear: never log it.
struct WIFIControl {
    static constexpr size_t TEXT_FIELD_LENGTH = 32;
    static constexpr size_t READ_LENGTH = 1 + 2 * TEXT_FIELD_LENGTH;

    bool Enable = false;
    std::string SSID;
    std::string Password;

    // The length counts every character even when a text is cut; the leftover stays zero at the end.
    Bytes ToBytes() const;
    static WIFIControl FromBytes(std::span<const uint8_t> data);
};

// 0x24: the device's BLE name, written uncut with one trailing zero byte.
struct BLEControl {
    std::string DeviceName;

    Bytes ToBytes() const;
    static BLEControl FromBytes(std::span<const uint8_t> data);
};

} // namespace Zove::Bluetooth::Protocol
