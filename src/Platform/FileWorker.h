#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Platform {

// One background thread that runs file jobs in order, so whole-file work stays off the main
// thread. Jobs hand their results back themselves (through Runtime::Dispatcher).
class FileWorker {
public:
    FileWorker() = default;
    ~FileWorker();
    FileWorker(const FileWorker&) = delete;
    FileWorker& operator=(const FileWorker&) = delete;

    // The worker that Files uses; its thread starts with the first job.
    static FileWorker& Shared();

    void Submit(std::function<void()> job);
    // True once no job is queued or running; false when the time-out came first.
    bool WaitIdle(std::chrono::milliseconds timeout);

private:
    void Loop();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<std::function<void()>> _jobs;
    size_t _running = 0;
    bool _stopping = false;
    std::thread _thread;
};

} // namespace Platform
