// What every fuzz program shares: the log kept quiet (refusals are expected and printing them
// slows the run) and a check that stops the run on a broken property.
#pragma once

#include "Runtime/Log.h"

#include <cstdlib>

namespace Fuzz {

inline void Quiet() {
    static const bool once = [] {
        Runtime::Log::SetConsoleLevel(static_cast<Runtime::LogLevel>(3));
        return true;
    }();
    (void)once;
}

inline void Check(bool ok) {
    if (!ok) std::abort();
}

} // namespace Fuzz
