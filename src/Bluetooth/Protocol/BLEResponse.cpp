/*
 * Splits a parsed frame's data into status and payload, and judges success by the status alone.
 */
#include "Bluetooth/Protocol/BLEResponse.h"

#include "Bluetooth/Protocol/BLEConstants.h"

namespace Zove::Bluetooth::Protocol {

bool BLEResponse::IsSuccess() const {
    return Status == BLEConstants::STATUS_SUCCESS;
}

BLEResponse BLEResponse::FromFrame(const BLEFrame& frame) {
    BLEResponse response;
    // front() and begin() + 1 below need at least one byte.
    if (frame.Data.empty())
        return response;
    response.Status = frame.Data.front();
    response.Data.assign(frame.Data.begin() + 1, frame.Data.end());
    return response;
}

} // namespace Zove::Bluetooth::Protocol
