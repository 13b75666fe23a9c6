#include "Runtime/Dispatcher.h"

#include "Runtime/Log.h"

#include <exception>

namespace Runtime {

namespace {
std::mutex g_mutex;
std::vector<std::function<void()>> g_pending;
} // namespace

void Dispatcher::Post(std::function<void()> action) {
    if (!action) return;
    std::lock_guard lock(g_mutex);
    g_pending.push_back(std::move(action));
}

void Dispatcher::RunPending() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(g_mutex);
        batch.swap(g_pending);
    }
    for (auto& action : batch) {
        try {
            action();
        } catch (const std::exception& e) {
            Log::Error(std::string("[Dispatcher] posted action failed: ") + e.what());
        } catch (...) {
            Log::Error("[Dispatcher] posted action failed");
        }
    }
}

size_t Dispatcher::PendingCount() {
    std::lock_guard lock(g_mutex);
    return g_pending.size();
}

void Dispatcher::Clear() {
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard lock(g_mutex);
        dropped.swap(g_pending);
    }
}

} // namespace Runtime
