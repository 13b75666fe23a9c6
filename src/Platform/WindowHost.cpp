/*
 * Appends each window call to a list instead of acting on it, and passes UI-thread actions to the
 * Dispatcher.
 */
#include "Platform/WindowHost.h"

#include "Runtime/Dispatcher.h"

namespace Platform {

WindowHost& WindowHost::Instance() {
    static WindowHost host;
    return host;
}

void WindowHost::RunOnUiThread(std::function<void()> action) {
    Runtime::Dispatcher::Post(std::move(action));
}

void WindowHost::SetFlags(int32_t flags, int32_t mask) {
    // The mask is recorded here; the other setters store 0.
    _calls.push_back({"setFlags", flags, mask});
}

void WindowHost::SetSystemUiVisibility(int32_t bits) {
    _calls.push_back({"setSystemUiVisibility", bits, 0});
}

void WindowHost::SetStatusBarColor(int32_t argb) {
    _calls.push_back({"setStatusBarColor", argb, 0});
}

} // namespace Platform
