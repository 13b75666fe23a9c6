#pragma once

#include "Network/RequestPriority.h"
#include "Platform/Http/HttpFields.h"

#include <cstdint>
#include <optional>

namespace Zove::Network {

// The options of one request, or the manager's defaults. A field the caller leaves at 0 or
// below (MaxRetries: below 0; Headers: none) takes the manager's default when merged.
class HttpRequestConfig {
public:
    int32_t Timeout = 10; // seconds, one attempt
    int32_t MaxRetries = 3;
    int32_t RetryDelayMs = 1000;
    bool UseExponentialBackoff = true;
    // Applied after the global headers.
    std::optional<Platform::HttpFields> Headers = Platform::HttpFields{};
    // Carried along; the pipeline does not use them.
    RequestPriority Priority = RequestPriority::Normal;
    bool EnableCache = false;
    int32_t CacheDuration = 300;
};

} // namespace Zove::Network
