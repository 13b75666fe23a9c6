/*
 * Runs queued jobs one at a time on a thread started by the constructor. Run and the destructor
 * only change state under the mutex and then wake that thread.
 */
#include "Core/Utils/FilePickerWorker.h"

namespace Zove::Core {

FilePickerWorker::FilePickerWorker() {
    _thread = std::thread([this] {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
                // Empty here means _stop is set, so jobs queued before destruction still finish.
                if (_jobs.empty())
                    return;
                job = std::move(_jobs.front());
                _jobs.pop_front();
            }
            // Runs unlocked so Run can append meanwhile. A job must not throw: an exception
            // leaving the thread function ends the process.
            job();
        }
    });
}

FilePickerWorker::~FilePickerWorker() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    _thread.join();
}

void FilePickerWorker::Run(std::function<void()> job) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

} // namespace Zove::Core
