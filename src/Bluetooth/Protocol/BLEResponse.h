#pragma once

#include "Bluetooth/Protocol/BLEFrame.h"

#include <cstdint>

namespace Zove::Bluetooth::Protocol {

// A reply: its first data byte is the status, the rest the payload (empty when there is none).
struct BLEResponse {
    uint8_t Status = 0;
    Bytes Data;

    bool IsSuccess() const;

    // A reply without data reads as success without payload.
    static BLEResponse FromFrame(const BLEFrame& frame);
};

} // namespace Zove::Bluetooth::Protocol
