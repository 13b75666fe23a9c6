#pragma once

#include "Bluetooth/Protocol/BLEFrame.h"

#include <cstdint>
#include <span>
#include <string>

namespace Zove::Bluetooth {

// The device transport. The frame-building operations below are static and need no link:
// the cloud relay builds the very same frames with them.
class BLECommunicationManager {
public:
    // The text of a reply status code, for logs and for the device-registration callers.
    static std::string GetStatusMessage(uint8_t status);

    // Complete frame bytes for `command` in direction `readWrite`; nothing is sent.
    // Empty (with an error line) when `data` is longer than a frame can carry.
    static Protocol::Bytes GetCommandBytes(uint8_t command, uint8_t readWrite, std::span<const uint8_t> data);
    // The same as a write.
    static Protocol::Bytes GetCommandBytes(uint8_t command, std::span<const uint8_t> data);
    // The same as a read without data.
    static Protocol::Bytes GetReadCommandBytes(uint8_t command);
    // GetCommandBytes as upper-case hexadecimal pairs joined by "-".
    static std::string GetCommandHexString(uint8_t command, uint8_t readWrite, std::span<const uint8_t> data);
    static Protocol::Bytes GetFrameBytes(const Protocol::BLEFrame& frame);
};

} // namespace Zove::Bluetooth
