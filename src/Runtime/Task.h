#pragma once

#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"

#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Runtime {

namespace detail {

// What every coroutine frame of ours carries: its owner (when it has one), a token that ends with
// the frame, and whether it is parked at a suspension point.
struct PromiseCore {
    std::weak_ptr<void> owner;
    bool hasOwner = false;
    bool suspended = false;
    bool stopRequested = false;
    Lifetime frameLife;

    bool OwnerGone() const { return hasOwner && owner.expired(); }
};

template <typename P>
concept OurPromise = std::derived_from<P, PromiseCore>;

struct TaskStateBase {
    std::coroutine_handle<> frame;
    PromiseCore* core = nullptr;
    std::coroutine_handle<> continuation;
    PromiseCore* continuationCore = nullptr;
    std::weak_ptr<void> continuationFrame;
    bool done = false;
    std::exception_ptr error;

    void Park(std::coroutine_handle<> h, PromiseCore& c) {
        continuation = h;
        continuationCore = &c;
        continuationFrame = c.frameLife.Watch();
    }

    // The awaiting frame, when it may still run; a frame whose owner is gone is destroyed instead.
    std::coroutine_handle<> TakeContinuation() {
        auto c = continuation;
        continuation = nullptr;
        if (!c || continuationFrame.expired())
            return nullptr;
        if (continuationCore->OwnerGone() || continuationCore->stopRequested) {
            c.destroy();
            return nullptr;
        }
        return c;
    }

    // This work can never finish: whoever awaits it can never resume either.
    void Abandon() {
        auto c = continuation;
        continuation = nullptr;
        if (c && !continuationFrame.expired())
            c.destroy();
    }

    void Complete() {
        done = true;
        if (auto c = TakeContinuation())
            c.resume();
    }
};

template <typename T> struct TaskState : TaskStateBase { std::optional<T> value; };
template <> struct TaskState<void> : TaskStateBase {};

} // namespace detail

template <typename T = void> class Task;

namespace detail {

template <typename T> struct PromiseBase : PromiseCore {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();

    PromiseBase() = default;
    // A member coroutine of a component (or of anything with Liveness()) is owned by it.
    template <typename Self, typename... Args>
    requires requires(Self& s) {
        { s.Liveness() } -> std::convertible_to<std::weak_ptr<void>>;
    }
    explicit PromiseBase(Self& self, Args&&...) {
        owner = self.Liveness();
        hasOwner = true;
    }
    template <typename First, typename... Args> explicit PromiseBase(First&&, Args&&...) {}

    ~PromiseBase() {
        state->frame = nullptr;
        state->core = nullptr;
        if (!state->done)
            state->Abandon();
    }

    std::suspend_never initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            auto state = h.promise().state;
            state->done = true;
            if (state->error && !state->continuation) {
                try {
                    std::rethrow_exception(state->error);
                } catch (const std::exception& e) {
                    Log::Error(std::string("[Task] unhandled exception: ") + e.what());
                } catch (...) {
                    Log::Error("[Task] unhandled exception");
                }
            }
            auto next = state->TakeContinuation();
            h.destroy();
            return next ? next : std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() { state->error = std::current_exception(); }
};

// Marks the frame suspended, and honours a stop asked for while it was running.
template <typename P> bool EnterSuspension(std::coroutine_handle<P> h) {
    auto& core = static_cast<PromiseCore&>(h.promise());
    if (core.stopRequested) {
        h.destroy();
        return false;
    }
    core.suspended = true;
    return true;
}

// Parks the awaiting frame on a task's state and hands the result or error back when it resumes.
template <typename T> struct TaskAwaiterBase {
    explicit TaskAwaiterBase(std::shared_ptr<TaskState<T>> s) : state(std::move(s)) {}
    TaskAwaiterBase(const TaskAwaiterBase&) = delete;
    TaskAwaiterBase& operator=(const TaskAwaiterBase&) = delete;

    std::shared_ptr<TaskState<T>> state;
    std::coroutine_handle<> parked;
    PromiseCore* core = nullptr;

    bool await_ready() const noexcept { return !state || state->done; }
    template <OurPromise P> bool await_suspend(std::coroutine_handle<P> h) {
        if (!EnterSuspension(h))
            return true;
        state->Park(h, h.promise());
        parked = h;
        core = &h.promise();
        return true;
    }
    // Throws what the task threw.
    void Resumed() {
        parked = nullptr;
        if (core)
            core->suspended = false;
        if (!state)
            throw std::runtime_error("awaited an empty task");
        if (state->error)
            std::rethrow_exception(state->error);
    }
    ~TaskAwaiterBase() {
        if (state && parked && state->continuation == parked)
            state->continuation = nullptr;
    }
};

// Ends a task's frame at its current wait, or at its next one when it is running now.
template <typename T> void StopTask(const std::shared_ptr<TaskState<T>>& state) {
    if (!state || state->done || !state->core)
        return;
    state->core->stopRequested = true;
    if (state->core->suspended)
        state->frame.destroy();
}

} // namespace detail

// Awaitable work continued on the main thread. It starts at once (runs until its first wait);
// dropping the Task does not stop it. A member coroutine of a component is never resumed once the
// component is gone.
template <typename T> class Task {
public:
    struct promise_type : detail::PromiseBase<T> {
        using detail::PromiseBase<T>::PromiseBase;
        Task get_return_object() {
            this->state->frame = std::coroutine_handle<promise_type>::from_promise(*this);
            this->state->core = this;
            return Task(this->state);
        }
        template <typename U> void return_value(U&& v) { this->state->value.emplace(std::forward<U>(v)); }
    };

    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<T>> state) : _state(std::move(state)) {}

    bool IsValid() const { return _state != nullptr; }
    bool IsDone() const { return _state && _state->done; }
    bool HasError() const { return _state && _state->error; }
    // Valid once done without error.
    const T& Result() const { return *_state->value; }

    // Ends the work at its current wait, or at its next one when it is running now.
    void Stop() const { detail::StopTask(_state); }

    struct Awaiter : detail::TaskAwaiterBase<T> {
        using detail::TaskAwaiterBase<T>::TaskAwaiterBase;
        T await_resume() {
            this->Resumed();
            return std::move(*this->state->value);
        }
    };
    auto operator co_await() const { return Awaiter(_state); }

private:
    std::shared_ptr<detail::TaskState<T>> _state;
};

template <> class Task<void> {
public:
    struct promise_type : detail::PromiseBase<void> {
        using detail::PromiseBase<void>::PromiseBase;
        Task get_return_object() {
            state->frame = std::coroutine_handle<promise_type>::from_promise(*this);
            state->core = this;
            return Task(state);
        }
        void return_void() {}
    };

    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<void>> state) : _state(std::move(state)) {}

    bool IsValid() const { return _state != nullptr; }
    bool IsDone() const { return _state && _state->done; }
    bool HasError() const { return _state && _state->error; }
    bool IsRunning() const { return _state && !_state->done && _state->frame; }

    void Stop() const { detail::StopTask(_state); }

    struct Awaiter : detail::TaskAwaiterBase<void> {
        using detail::TaskAwaiterBase<void>::TaskAwaiterBase;
        void await_resume() { Resumed(); }
    };
    auto operator co_await() const { return Awaiter(_state); }

    friend bool operator==(const Task& a, const Task& b) { return a._state == b._state; }

private:
    std::shared_ptr<detail::TaskState<void>> _state;
};

// Completes a Task from plain code (a callback, a per-frame poll). When the last copy is dropped
// without a result, whoever awaits the task is ended too.
template <typename T = void> class TaskSource {
public:
    TaskSource() : _completer(std::make_shared<Completer>()) {}

    Task<T> GetTask() const { return Task<T>(_completer->state); }
    bool IsDone() const { return _completer->state->done; }

    template <typename... U> void SetResult(U&&... value) {
        auto& s = *_completer->state;
        if (s.done)
            return;
        if constexpr (!std::is_void_v<T>)
            s.value.emplace(std::forward<U>(value)...);
        s.Complete();
    }
    void SetException(std::exception_ptr error) {
        auto& s = *_completer->state;
        if (s.done)
            return;
        s.error = std::move(error);
        s.Complete();
    }

private:
    struct Completer {
        std::shared_ptr<detail::TaskState<T>> state = std::make_shared<detail::TaskState<T>>();
        ~Completer() {
            if (!state->done)
                state->Abandon();
        }
    };
    std::shared_ptr<Completer> _completer;
};

} // namespace Runtime
