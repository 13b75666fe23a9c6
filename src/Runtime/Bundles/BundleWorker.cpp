/*
 * Runs queued jobs one after another on a single thread, which is started by the first call that
 * needs it. Run adds a job and wakes Loop, which takes jobs from the front; the mutex guards the
 * queue and both flags.
 */
#include "Runtime/Bundles/BundleWorker.h"

#include "Runtime/Log.h"

#include <exception>

namespace Runtime {

BundleWorker::BundleWorker() : _thread([this] { Loop(); }) {}

// Jobs not yet started are dropped, while a running one is finished, because join waits for it.
BundleWorker::~BundleWorker() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _jobs.clear();
    }
    _wake.notify_all();
    _thread.join();
}

BundleWorker& BundleWorker::Instance() {
    static BundleWorker worker;
    return worker;
}

void BundleWorker::Run(std::function<void()> job) {
    if (!job)
        return;
    auto& w = Instance();
    {
        std::lock_guard lock(w._mutex);
        w._jobs.push_back(std::move(job));
    }
    w._wake.notify_one();
}

void BundleWorker::WaitUntilIdle() {
    auto& w = Instance();
    std::unique_lock lock(w._mutex);
    w._idle.wait(lock, [&] { return w._jobs.empty() && !w._busy; });
}

bool BundleWorker::IsIdle() {
    auto& w = Instance();
    std::lock_guard lock(w._mutex);
    return w._jobs.empty() && !w._busy;
}

void BundleWorker::Loop() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
        if (_stopping)
            break;
        auto job = std::move(_jobs.front());
        _jobs.pop_front();
        // The job has left the queue, so until it ends only this flag tells the idle checks that
        // work remains.
        _busy = true;
        // Jobs run without the lock, so other threads, or the job itself, can queue more
        // meanwhile.
        lock.unlock();
        try {
            job();
        } catch (const std::exception& e) {
            Log::Error(std::string("[BundleWorker] job failed: ") + e.what());
        } catch (...) {
            Log::Error("[BundleWorker] job failed");
        }
        job = nullptr; // drop captures before reporting idle
        lock.lock();
        _busy = false;
        if (_jobs.empty())
            _idle.notify_all();
    }
    _busy = false;
    _idle.notify_all();
}

} // namespace Runtime
