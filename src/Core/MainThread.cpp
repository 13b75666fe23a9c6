/*
 * Keeps one process-wide action queue and drains it on each pass of the registered component.
 * Initialize creates and registers that component once; Enqueue appends only while it lives and
 * otherwise calls the action directly. Update and OnDestroy share the queue's lock with producers,
 * so another thread's Enqueue waits until a running pass ends.
 */
#include "Core/MainThread.h"

#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Time.h"

namespace Zove::Core {

namespace {

const Runtime::Logger log("MainThread");

// Recursive: the main thread may enqueue while its own pass holds the lock.
std::recursive_mutex g_lock;
std::deque<std::function<void()>> g_actions;
Runtime::WeakRef<MainThread> g_instance;

} // namespace

void MainThread::Initialize() {
    if (Instance())
        return;
    auto* object = Runtime::Object::Create("MainThread");
    if (!object)
        return;
    auto* component = object->AddComponent<MainThread>();
    std::lock_guard lock(g_lock);
    g_instance = component->WeakAs<MainThread>();
}

MainThread* MainThread::Instance() {
    std::lock_guard lock(g_lock);
    return g_instance.Get();
}

void MainThread::Enqueue(std::function<void()> action) {
    if (!action)
        return;
    {
        std::lock_guard lock(g_lock);
        // With no live component nothing would drain the queue, so the action runs below instead,
        // on the calling thread, after the lock is released.
        if (g_instance.Get()) {
            g_actions.push_back(std::move(action));
            return;
        }
    }
    action();
}

void MainThread::Run(std::function<void()> action) {
    if (!action)
        return;
    if (Runtime::Time::frameCount() <= 0) {
        Enqueue(std::move(action));
        return;
    }
    action();
}

void MainThread::Update() {
    std::lock_guard lock(g_lock);
    while (!g_actions.empty()) {
        // Moved out and popped before the call, because the action may append to this deque. A
        // throwing action is logged and the rest still run.
        auto action = std::move(g_actions.front());
        g_actions.pop_front();
        try {
            if (action)
                action();
        } catch (const std::exception& e) {
            log.Error("动作执行异常: {}", e.what());
        } catch (...) {
            log.Error("动作执行异常");
        }
    }
}

// What was queued for a screen that is gone must not run on the next one.
void MainThread::OnDestroy() {
    std::lock_guard lock(g_lock);
    if (g_instance.Get() == this)
        g_actions.clear();
}

} // namespace Zove::Core
