/*
 * Names the phases that OTAManager passes through and reports in OnStateChanged.
 */
#pragma once

#include <cstdint>

namespace Zove::Bluetooth {

enum class OTAState : int32_t {
    Idle = 0,
    QueryingVersion = 1,
    Starting = 2,
    Transferring = 3,
    Ending = 4,
    Cancelling = 5,
    Completed = 6,
    Error = 7,
};

} // namespace Zove::Bluetooth
