#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace Zove::Core {

// Hands work to the main thread: an action queued from any thread runs in the next per-frame
// pass, outside any lock. Delayed actions run once the runtime clock reaches their due time.
class Loom : public Runtime::Component {
public:
    static constexpr int maxThreads = 8;

    struct DelayedQueueItem {
        double time = 0.0;
        std::function<void()> action;
    };

    // The dispatcher of the running application, created on first use (main thread only).
    static Loom* Current();
    static void Initialize();
    static void QueueOnMainThread(std::function<void()> action);
    static void QueueOnMainThread(std::function<void()> action, float time);
    // Runs the action on a pool thread; blocks while maxThreads pool actions are running.
    static void RunAsync(std::function<void()> action);
    static int RunningThreads();

protected:
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    static void RunAction(const std::function<void()>& action);
    void Forget();

    std::mutex _actionsLock;
    std::vector<std::function<void()>> _actions;
    std::mutex _delayedLock;
    std::vector<DelayedQueueItem> _delayed;
    std::vector<std::function<void()>> _currentActions;
    std::vector<DelayedQueueItem> _currentDelayed;
};

} // namespace Zove::Core
