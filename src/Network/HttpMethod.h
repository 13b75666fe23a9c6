#pragma once

#include <cstdint>

namespace Zove::Network {

// Only POST, PUT and DELETE are sent as themselves; every other member goes out as a GET.
enum class HttpMethod : int32_t {
    GET = 0,
    POST = 1,
    PUT = 2,
    DELETE = 3,
    PATCH = 4,
    HEAD = 5,
    OPTIONS = 6,
};

} // namespace Zove::Network
