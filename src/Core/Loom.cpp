#include "Core/Loom.h"

#include "Runtime/Application.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Time.h"

#include <condition_variable>
#include <deque>
#include <thread>

namespace Zove::Core {

namespace {

const Runtime::Logger log("Loom");

// The dispatcher belongs to one run of the application; a new application (a new test) gets
// a new one, but within a run it is created at most once.
struct LoomState {
    std::mutex mutex;
    Runtime::WeakRef<Loom> current;
    // By run number, not by address: a new application may stand where the last one stood.
    uint64_t initializedFor = 0;
};

LoomState& State() {
    static LoomState state;
    return state;
}

void RunGuarded(const std::function<void()>& action, const char* where) {
    try {
        if (action)
            action();
    } catch (const std::exception& e) {
        log.Error("{}: 动作执行异常: {}", where, e.what());
    } catch (...) {
        log.Error("{}: 动作执行异常", where);
    }
}

// A small fixed pool: at most maxThreads actions at once, the callers wait for a free slot.
class Pool {
public:
    static Pool& Instance() {
        static Pool pool;
        return pool;
    }

    void Run(std::function<void()> action) {
        std::unique_lock lock(_mutex);
        _slotFree.wait(lock, [&] { return _running < Loom::maxThreads; });
        ++_running;
        _queue.push_back(std::move(action));
        EnsureWorkers();
        _work.notify_one();
    }

    int Running() {
        std::lock_guard lock(_mutex);
        return _running;
    }

    ~Pool() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _work.notify_all();
        for (auto& t : _threads)
            t.join();
    }

private:
    void EnsureWorkers() {
        if (!_threads.empty())
            return;
        for (int i = 0; i < Loom::maxThreads; ++i)
            _threads.emplace_back([this] { Work(); });
    }

    void Work() {
        for (;;) {
            std::function<void()> action;
            {
                std::unique_lock lock(_mutex);
                _work.wait(lock, [&] { return _stopping || !_queue.empty(); });
                if (_queue.empty())
                    return;
                action = std::move(_queue.front());
                _queue.pop_front();
            }
            RunGuarded(action, "RunAsync");
            {
                std::lock_guard lock(_mutex);
                --_running;
            }
            _slotFree.notify_one();
        }
    }

    std::mutex _mutex;
    std::condition_variable _work;
    std::condition_variable _slotFree;
    std::deque<std::function<void()>> _queue;
    std::vector<std::thread> _threads;
    int _running = 0;
    bool _stopping = false;
};

} // namespace

Loom* Loom::Current() {
    Initialize();
    std::lock_guard lock(State().mutex);
    return State().current.Get();
}

void Loom::Initialize() {
    auto* app = Runtime::Application::Current();
    // Creating the screen object is main-thread work; other threads rely on an earlier use.
    if (!app || !Runtime::Application::IsMainThread())
        return;
    {
        std::lock_guard lock(State().mutex);
        if (State().initializedFor == app->RunNumber())
            return;
        State().initializedFor = app->RunNumber();
    }
    auto* object = Runtime::Object::Create("Loom");
    if (!object)
        return;
    auto* loom = object->AddComponent<Loom>();
    std::lock_guard lock(State().mutex);
    State().current = loom->WeakAs<Loom>();
}

void Loom::QueueOnMainThread(std::function<void()> action) {
    QueueOnMainThread(std::move(action), 0.0f);
}

void Loom::QueueOnMainThread(std::function<void()> action, float time) {
    if (!action)
        return;
    // Only the main thread can create the dispatcher; other threads rely on an earlier use.
    if (Runtime::Application::IsMainThread())
        Initialize();
    // Held while appending: the dispatcher cannot be destroyed under a producer on another thread.
    std::lock_guard state(State().mutex);
    Loom* loom = State().current.Get();
    if (!loom)
        return;
    if (time == 0.0f) {
        std::lock_guard lock(loom->_actionsLock);
        loom->_actions.push_back(std::move(action));
    } else {
        std::lock_guard lock(loom->_delayedLock);
        loom->_delayed.push_back({Runtime::Time::time() + static_cast<double>(time), std::move(action)});
    }
}

void Loom::RunAsync(std::function<void()> action) {
    Initialize();
    Pool::Instance().Run(std::move(action));
}

int Loom::RunningThreads() {
    return Pool::Instance().Running();
}

void Loom::RunAction(const std::function<void()>& action) {
    RunGuarded(action, "RunAction");
}

void Loom::Update() {
    {
        std::lock_guard lock(_actionsLock);
        _currentActions.clear();
        _currentActions.swap(_actions);
    }
    for (auto& action : _currentActions)
        RunAction(action);
    _currentActions.clear();

    {
        std::lock_guard lock(_delayedLock);
        _currentDelayed.clear();
        const double now = Runtime::Time::time();
        auto due = [&](const DelayedQueueItem& item) { return item.time <= now + Runtime::Time::EPSILON; };
        for (auto& item : _delayed)
            if (due(item))
                _currentDelayed.push_back(std::move(item));
        std::erase_if(_delayed, [&](const DelayedQueueItem& item) { return !item.action || due(item); });
    }
    for (auto& item : _currentDelayed)
        RunAction(item.action);
    _currentDelayed.clear();
}

void Loom::Forget() {
    std::lock_guard lock(State().mutex);
    if (State().current.Get() == this)
        State().current.Reset();
}

void Loom::OnDisable() {
    Forget();
}
void Loom::OnDestroy() {
    Forget();
}

} // namespace Zove::Core
