#pragma once

#include "Network/CancellationSource.h"
#include "Network/RequestPriority.h"
#include "Network/RequestStatus.h"
#include "Runtime/Task.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Zove::Network {

// One entry of the request queue.
class QueuedRequest {
public:
    std::string Id;
    RequestPriority Priority = RequestPriority::Normal;
    std::chrono::system_clock::time_point CreateTime;
    std::optional<std::chrono::system_clock::time_point> StartTime;
    RequestStatus Status = RequestStatus::Pending;
    // Runs the request; true when it succeeded.
    std::function<Runtime::Task<bool>()> ExecuteFunc;
    // Made when the request starts.
    std::shared_ptr<CancellationSource> CancellationToken;
};

} // namespace Zove::Network
