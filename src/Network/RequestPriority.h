/*
 * Ranks requests for the queue, where the larger value goes first.
 */
#pragma once

#include <cstdint>

namespace Zove::Network {

enum class RequestPriority : int32_t {
    Low = 0,
    Normal = 1,
    High = 2,
    Critical = 3,
};

} // namespace Zove::Network
