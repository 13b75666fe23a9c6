#pragma once

#include "Bluetooth/Protocol/BLEConstants.h"

#include <cstdint>

namespace Zove::Bluetooth::Protocol {

// What a typed read hands its caller: the record as the reply's data reads, and the reply's
// status. A read answered by a time-out (STATUS_TIMEOUT), one the transport could not send
// (STATUS_DEVICE_ERROR) or one the device refused carries the all-zero record; only the status
// tells it apart from a real zero record.
template <typename T> struct ReadReply {
    T Record{};
    uint8_t Status = BLEConstants::STATUS_SUCCESS;

    bool IsSuccess() const { return Status == BLEConstants::STATUS_SUCCESS; }
};

} // namespace Zove::Bluetooth::Protocol
