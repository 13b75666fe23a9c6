#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace Runtime {

// An operation that finishes on the main thread in a later frame. A coroutine polls IsDone()
// once per frame and then reads Result(); the callback form gets the result when it arrives.
template <typename T> class AsyncRequest {
public:
    using Callback = std::function<void(const T&)>;

    bool IsDone() const { return _done; }
    // Meaningful once IsDone(); an empty result means the operation failed.
    const T& Result() const { return _result; }

    // Main thread only: stores the result and runs the callback once.
    void Complete(T result) {
        if (_done)
            return;
        _result = std::move(result);
        _done = true;
        if (auto callback = std::move(_callback)) {
            _callback = nullptr;
            callback(_result);
        }
    }

    explicit AsyncRequest(Callback callback = nullptr) : _callback(std::move(callback)) {}

private:
    bool _done = false;
    T _result{};
    Callback _callback;
};

} // namespace Runtime
