/*
 * Carries the data of one HTTP request, with defaults that give a newly built object its own id,
 * creation time and cancellation source.
 */
#pragma once

#include "Network/CancellationSource.h"
#include "Network/HttpMethod.h"
#include "Network/HttpRequestConfig.h"
#include "Network/RequestPriority.h"
#include "Platform/Guid.h"

#include <any>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace Zove::Network {

// A plain description of one request.
class NetworkRequestTask {
public:
    std::string Id = Platform::Guid::NewV4(Platform::Guid::Format::Digits);
    std::string Url;
    HttpMethod Method = HttpMethod::GET;
    std::any Data;
    std::optional<HttpRequestConfig> Config;
    RequestPriority Priority = RequestPriority::Normal;
    std::chrono::system_clock::time_point CreateTime = std::chrono::system_clock::now();
    // A copy of the task shares this source, so cancelling through one cancels the other as well.
    std::shared_ptr<CancellationSource> CancellationToken = std::make_shared<CancellationSource>();
};

} // namespace Zove::Network
