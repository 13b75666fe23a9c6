#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Runtime {

// The one background thread that reads and unpacks bundles, so that the frame loop keeps running
// while a page's bundle opens. Jobs run in order; they hand results back with Dispatcher::Post.
class BundleWorker {
public:
    static void Run(std::function<void()> job);
    // Blocks until every job queued so far has finished (tests, shutdown).
    static void WaitUntilIdle();
    // No job queued or running (tests hold their manual clock while a bundle opens).
    static bool IsIdle();

    BundleWorker(const BundleWorker&) = delete;
    BundleWorker& operator=(const BundleWorker&) = delete;
    ~BundleWorker();

private:
    BundleWorker();
    static BundleWorker& Instance();
    void Loop();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<std::function<void()>> _jobs;
    bool _busy = false;
    bool _stopping = false;
    std::thread _thread;
};

} // namespace Runtime
