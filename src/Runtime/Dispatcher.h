#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace Runtime {

// Thread-safe hand-over to the main thread: work posted from any thread runs at the start of the
// next frame, in posting order, outside the lock. Platform services complete their background
// work through it.
class Dispatcher {
public:
    static void Post(std::function<void()> action);
    // Runs what was posted before this call; work posted meanwhile waits for the next frame.
    static void RunPending();
    static size_t PendingCount();
    // Drops what is waiting (the application is going away).
    static void Clear();
};

} // namespace Runtime
