#pragma once

#include "Platform/Http/Curl.h"

#include <mutex>
#include <vector>

namespace Platform {

// Easy handles kept for the next request once a transfer is done with them, as libcurl advises:
// a reset handle keeps its buffers, so a request does not pay for making and freeing them.
// Taken on the main thread, given back on the transfer thread: the pool has a lock of its own.
class EasyHandlePool {
public:
    EasyHandlePool() = default;
    ~EasyHandlePool();
    EasyHandlePool(const EasyHandlePool&) = delete;
    EasyHandlePool& operator=(const EasyHandlePool&) = delete;

    // A handle with every option at its default; null when libcurl cannot make one (or is missing).
    CURL* Take();
    // The handle must be out of every multi handle.
    void Give(CURL* easy);

private:
    // About as many as requests run side by side; more are freed.
    static constexpr size_t MAX_KEPT = 16;

    const Curl* _curl = Curl::Api();
    std::mutex _mutex;
    std::vector<CURL*> _kept;
};

} // namespace Platform
