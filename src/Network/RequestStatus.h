/*
 * Gives the stages of a request fixed 32-bit integer values.
 */
#pragma once

#include <cstdint>

namespace Zove::Network {

enum class RequestStatus : int32_t {
    Pending = 0,
    Executing = 1,
    Completed = 2,
    Failed = 3,
    Cancelled = 4,
};

} // namespace Zove::Network
