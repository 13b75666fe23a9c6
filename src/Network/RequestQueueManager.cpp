/*
 * Holds request functions and runs a limited number at once. Add sorts a request into the waiting
 * list and starts ProcessQueue when no loop is running; the loop moves entries from _requestQueue
 * to _activeRequests and hands them to ExecuteRequest, which runs the function, reports the
 * outcome and removes the entry. Both containers are guarded by _queueLock, and the events are
 * raised outside it.
 */
#include "Network/RequestQueueManager.h"

#include "Network/OperationCanceled.h"
#include "Platform/Guid.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"

#include <algorithm>
#include <exception>

namespace Zove::Network {

namespace {
const Runtime::Logger log("RequestQueueManager");
} // namespace

void RequestQueueManager::Awake() {
    if (!RegisterInstance(this))
        Runtime::Object::Destroy(&GetObject());
}

std::string RequestQueueManager::Add(RequestPriority priority, std::function<Runtime::Task<bool>()> execute) {
    auto request = std::make_shared<QueuedRequest>();
    request->Id = Platform::Guid::NewV4(Platform::Guid::Format::Digits);
    request->Priority = priority;
    request->CreateTime = std::chrono::system_clock::now();
    request->ExecuteFunc = std::move(execute);
    {
        std::lock_guard lock(_queueLock);
        _requestQueue.push_back(request);
        // Higher priority first, then the older one: a High added at second 5 goes ahead of a
        // Normal from second 1. Equal times keep the order of adding.
        std::stable_sort(_requestQueue.begin(), _requestQueue.end(), [](const auto& a, const auto& b) {
            if (a->Priority != b->Priority)
                return a->Priority > b->Priority;
            return a->CreateTime < b->CreateTime;
        });
    }
    RaiseStatus();
    if (!_isProcessing)
        StartRoutine(ProcessQueue());
    return request->Id;
}

Runtime::Task<> RequestQueueManager::ProcessQueue() {
    _isProcessing = true;
    while (true) {
        std::shared_ptr<QueuedRequest> taken;
        bool idle = false;
        {
            std::lock_guard lock(_queueLock);
            if (!_requestQueue.empty() && static_cast<int>(_activeRequests.size()) < maxConcurrentRequests) {
                taken = _requestQueue.front();
                _requestQueue.pop_front();
                _activeRequests[taken->Id] = taken;
            }
            // Requests still running keep the loop alive, so it ends only when both containers are
            // empty; the next Add starts a new one.
            idle = !taken && _requestQueue.empty() && _activeRequests.empty();
        }
        if (taken) {
            ExecuteRequest(taken);
            RaiseStatus();
        } else if (idle) {
            _isProcessing = false;
            co_return;
        }
        // At most one request starts per pass: with a limit of 3, three waiting requests start
        // over three passes.
        co_await Runtime::WaitSeconds(TICK_SECONDS);
    }
}

// Holds its own shared_ptr, which keeps the request alive once it is erased from _activeRequests.
Runtime::Task<> RequestQueueManager::ExecuteRequest(std::shared_ptr<QueuedRequest> request) {
    request->CancellationToken = std::make_shared<CancellationSource>();
    request->Status = RequestStatus::Executing;
    request->StartTime = std::chrono::system_clock::now();
    bool success = false;
    try {
        success = co_await request->ExecuteFunc();
        request->Status = success ? RequestStatus::Completed : RequestStatus::Failed;
    } catch (const OperationCanceled&) {
        request->Status = RequestStatus::Cancelled;
        success = false;
    } catch (const std::exception& e) {
        log.Error("请求执行异常: {}", e.what());
        request->Status = RequestStatus::Failed;
        success = false;
    }
    // The entry still counts as active during this event; the status raised after the erase shows
    // the freed slot.
    OnRequestCompleted.Raise(request->Id, success);
    {
        std::lock_guard lock(_queueLock);
        _activeRequests.erase(request->Id);
    }
    RaiseStatus();
}

// A waiting request is dropped without running and gets no OnRequestCompleted. A running one is
// only signalled and stays active until its function ends, so true does not mean it has stopped.
bool RequestQueueManager::CancelRequest(const std::string& requestId) {
    bool found = false;
    bool dropped = false;
    {
        std::lock_guard lock(_queueLock);
        const auto queued = std::find_if(_requestQueue.begin(), _requestQueue.end(),
                                         [&](const auto& r) { return r->Id == requestId; });
        if (queued != _requestQueue.end()) {
            _requestQueue.erase(queued);
            found = dropped = true;
        } else if (auto running = _activeRequests.find(requestId); running != _activeRequests.end()) {
            if (running->second->CancellationToken)
                running->second->CancellationToken->Cancel();
            found = true;
        }
    }
    // Raised after the lock is released: a handler may call back into the queue.
    if (dropped)
        RaiseStatus();
    return found;
}

void RequestQueueManager::CancelAllRequests() {
    {
        std::lock_guard lock(_queueLock);
        _requestQueue.clear();
        for (auto& [id, request] : _activeRequests) {
            if (request->CancellationToken)
                request->CancellationToken->Cancel();
        }
    }
    OnQueueStatusChanged.Raise(0, 0);
}

std::pair<int, int> RequestQueueManager::GetQueueStatus() const {
    std::lock_guard lock(_queueLock);
    return {static_cast<int>(_requestQueue.size()), static_cast<int>(_activeRequests.size())};
}

void RequestQueueManager::SetMaxConcurrentRequests(int max) {
    // 0 and negative values become 1. The loop reads the limit on each pass, so lowering it holds
    // back new starts and leaves running requests alone.
    maxConcurrentRequests = max < 2 ? 1 : max;
}

void RequestQueueManager::RaiseStatus() {
    const auto [queued, active] = GetQueueStatus();
    OnQueueStatusChanged.Raise(queued, active);
}

} // namespace Zove::Network
