#pragma once

#include <cstdint>

namespace Zove::Network {

// Business result codes of the cloud reply envelope ("code"); HTTP status is separate.
enum class ResponseCode : int32_t {
    SUCCESS = 200,
    NOT_FOUND = 404,
    FORBIDDEN = 403,
    INTERNAL_ERROR = 502,
    RECORD_EXISTS = 610,
    UNAUTHORIZED = 601,
    ERROR_PASSWORD = 602,
    INVALID_PARAM = 603,
    INVALID_STATUS = 608,
    INVALID_FORMAT = 607,
};

} // namespace Zove::Network
