#pragma once

#include "Runtime/Dispatcher.h"

#include <chrono>
#include <thread>

// Runs the main thread's hand-over until `done` holds, for at most a few seconds of real time.
template <typename F> bool RunUntil(F done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < limit) {
        Runtime::Dispatcher::RunPending();
        std::this_thread::yield();
    }
    return done();
}
