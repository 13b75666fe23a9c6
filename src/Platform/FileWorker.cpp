/*
 * Runs submitted jobs one after another, in order, on a single background thread. One mutex guards
 * the queue, the running count and the stop flag; one condition wakes the thread, another reports
 * that it is idle.
 */
#include "Platform/FileWorker.h"

#include "Runtime/Log.h"

#include <exception>

namespace Platform {

FileWorker::~FileWorker() {
    {
        std::lock_guard lock(_mutex);
        // Set under the lock so that the thread cannot miss it between testing its condition and
        // going to sleep.
        _stopping = true;
    }
    _wake.notify_all();
    if (_thread.joinable())
        _thread.join();
}

FileWorker& FileWorker::Shared() {
    static FileWorker worker;
    return worker;
}

void FileWorker::Submit(std::function<void()> job) {
    if (!job)
        return;
    {
        std::lock_guard lock(_mutex);
        if (_stopping)
            return;
        _jobs.push_back(std::move(job));
        // The thread starts with the first job, so a worker that is never used costs none.
        if (!_thread.joinable())
            _thread = std::thread([this] { Loop(); });
    }
    _wake.notify_one();
}

bool FileWorker::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(_mutex);
    // The running count covers a job already taken off the queue but not finished. The result is
    // false on timeout.
    return _idle.wait_for(lock, timeout, [this] { return _jobs.empty() && _running == 0; });
}

void FileWorker::Loop() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
        // Jobs still queued at shutdown run first: a pending write must not be lost.
        if (_jobs.empty())
            return;
        auto job = std::move(_jobs.front());
        _jobs.pop_front();
        ++_running;
        // Unlocked during the job, so others, and the job itself, can submit more.
        lock.unlock();
        // An exception leaving the thread would end the whole program.
        try {
            job();
        } catch (const std::exception& e) {
            Runtime::Log::Error(std::string("[FileWorker] file job failed: ") + e.what());
        } catch (...) {
            Runtime::Log::Error("[FileWorker] file job failed");
        }
        lock.lock();
        --_running;
        if (_jobs.empty() && _running == 0)
            _idle.notify_all();
    }
}

} // namespace Platform
