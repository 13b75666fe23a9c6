#pragma once

#include "Runtime/Task.h"
#include "Runtime/Time.h"

#include <coroutine>
#include <functional>
#include <vector>

namespace Runtime {

// Wakes suspended coroutines once per frame, after the components' per-frame calls.
// Main thread only.
class Scheduler {
public:
    static Scheduler& Main();

    void AddAfterSeconds(std::coroutine_handle<> h, detail::PromiseCore& core, double seconds);
    void AddNextFrame(std::coroutine_handle<> h, detail::PromiseCore& core);
    void AddUntil(std::coroutine_handle<> h, detail::PromiseCore& core, std::function<bool()> condition);

    // Resumes what is due; waits that begin during the pass are looked at from the next pass on.
    void RunPass();
    // Ends every parked coroutine (shutdown, or a fresh start in tests).
    void Clear();
    size_t WaitingCount() const { return _entries.size(); }

private:
    struct Entry {
        std::coroutine_handle<> handle;
        detail::PromiseCore* core;
        std::weak_ptr<void> frame;
        double due;
        int64_t frameAdded;
        std::function<bool()> condition;
    };
    void Add(Entry entry);
    std::vector<Entry> _entries;
};

namespace detail {
template <typename Derived> struct SchedulerAwaiter {
    PromiseCore* core = nullptr;
    bool await_ready() const noexcept { return false; }
    template <OurPromise P> void await_suspend(std::coroutine_handle<P> h) {
        if (!EnterSuspension(h))
            return;
        core = &h.promise();
        static_cast<Derived*>(this)->Register(h, h.promise());
    }
    void await_resume() noexcept {
        if (core)
            core->suspended = false;
    }
};
} // namespace detail

// Resumes at the first frame whose time is at least `seconds` after the wait began (never the
// same frame).
struct WaitSeconds : detail::SchedulerAwaiter<WaitSeconds> {
    explicit WaitSeconds(double s) : seconds(s) {}
    double seconds;
    void Register(std::coroutine_handle<> h, detail::PromiseCore& c) {
        Scheduler::Main().AddAfterSeconds(h, c, seconds);
    }
};

// Resumes in the next frame.
struct NextFrame : detail::SchedulerAwaiter<NextFrame> {
    void Register(std::coroutine_handle<> h, detail::PromiseCore& c) { Scheduler::Main().AddNextFrame(h, c); }
};

// Resumes in the first later frame in which the condition holds.
// g++ 12 may destroy a temporary lambda in a co_await expression twice; with captures that own
// something (a shared_ptr), build the awaiter as a named local first: `WaitUntil w(...); co_await w;`.
struct WaitUntil : detail::SchedulerAwaiter<WaitUntil> {
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
    void Register(std::coroutine_handle<> h, detail::PromiseCore& c) {
        Scheduler::Main().AddUntil(h, c, std::move(condition));
    }
};

} // namespace Runtime
