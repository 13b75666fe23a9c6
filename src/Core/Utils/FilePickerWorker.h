#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Zove::Core {

// One thread that runs the jobs of a native picker in order; joined when it goes away.
class FilePickerWorker {
public:
    FilePickerWorker();
    ~FilePickerWorker();
    FilePickerWorker(const FilePickerWorker&) = delete;
    FilePickerWorker& operator=(const FilePickerWorker&) = delete;

    void Run(std::function<void()> job);

private:
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _stop = false;
    std::thread _thread;
};

} // namespace Zove::Core
