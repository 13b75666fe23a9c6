#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// The phone window's flags, system-UI bits and status-bar colour, set from the platform's UI
// thread. This machine has no status bar: the host records the calls in order, which is also
// what tests read.
class WindowHost {
public:
    struct Call {
        std::string name; // "setFlags", "setSystemUiVisibility", "setStatusBarColor"
        int64_t value = 0;
        int64_t mask = 0;
        bool operator==(const Call&) const = default;
    };

    static WindowHost& Instance();

    // Runs the action on the platform UI thread (here: the start of the next frame).
    virtual void RunOnUiThread(std::function<void()> action);
    virtual void SetFlags(int32_t flags, int32_t mask);
    virtual void SetSystemUiVisibility(int32_t bits);
    virtual void SetStatusBarColor(int32_t argb);
    virtual ~WindowHost() = default;

    const std::vector<Call>& Calls() const { return _calls; }
    void ClearCalls() { _calls.clear(); }

private:
    std::vector<Call> _calls;
};

} // namespace Platform
