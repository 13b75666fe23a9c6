/*
 * Lets requests with different reply types share one queue. Enqueue wraps the typed request
 * function and its callback in a closure that returns Task<bool> and passes it to Add, so the
 * queue side sees only a success flag. When that closure is called, RunAndReport awaits the reply,
 * shows it to the callback and reduces it to the flag. Waiting and active requests are held as
 * shared pointers, beside one mutex.
 */
#pragma once

#include "Network/HttpResponse.h"
#include "Network/QueuedRequest.h"
#include "Network/RequestPriority.h"
#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/SingleInstance.h"
#include "Runtime/Task.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace Zove::Network {

// Runs requests through a queue ordered by priority (then age), at most
// maxConcurrentRequests at once, starting at most one every 0.1 s.
class RequestQueueManager : public Runtime::Component, public Runtime::SingleInstance<RequestQueueManager> {
public:
    static constexpr double TICK_SECONDS = 0.1;

    template <typename T>
    std::string Enqueue(std::function<Runtime::Task<HttpResponse<T>>()> requestFunc,
                        RequestPriority priority = RequestPriority::Normal,
                        std::function<void(const HttpResponse<T>&)> onComplete = nullptr) {
        return Add(priority, [requestFunc = std::move(requestFunc), onComplete = std::move(onComplete)] {
            return RunAndReport<T>(requestFunc, onComplete);
        });
    }

    // True when the id was queued (dropped unrun) or running (its token is signalled).
    bool CancelRequest(const std::string& requestId);
    void CancelAllRequests();
    // (queued, active)
    std::pair<int, int> GetQueueStatus() const;
    // Values below 2 become 1.
    void SetMaxConcurrentRequests(int max);
    int MaxConcurrentRequests() const { return maxConcurrentRequests; }
    bool IsProcessing() const { return _isProcessing; }

    int maxConcurrentRequests = 5;

    Runtime::Event<const std::string&, bool> OnRequestCompleted;
    Runtime::Event<int, int> OnQueueStatusChanged;

protected:
    void Awake() override;

private:
    // Takes both functions by value, so the coroutine frame holds its own copies and they stay
    // valid across the co_await even if the closure that started it is destroyed.
    template <typename T>
    static Runtime::Task<bool> RunAndReport(std::function<Runtime::Task<HttpResponse<T>>()> requestFunc,
                                            std::function<void(const HttpResponse<T>&)> onComplete) {
        HttpResponse<T> response = co_await requestFunc();
        // Failed replies reach the callback too, so it has to check IsSuccess itself.
        if (onComplete)
            onComplete(response);
        co_return response.IsSuccess;
    }

    std::string Add(RequestPriority priority, std::function<Runtime::Task<bool>()> execute);
    Runtime::Task<> ProcessQueue();
    Runtime::Task<> ExecuteRequest(std::shared_ptr<QueuedRequest> request);
    void RaiseStatus();

    // Mutable so that const members such as GetQueueStatus can lock it.
    mutable std::mutex _queueLock;
    std::deque<std::shared_ptr<QueuedRequest>> _requestQueue;
    std::map<std::string, std::shared_ptr<QueuedRequest>> _activeRequests;
    bool _isProcessing = false;
};

} // namespace Zove::Network
