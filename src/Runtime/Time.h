#pragma once

#include <cstdint>

namespace Runtime {

// The clock as sampled at the start of the current frame; constant within a frame, unscaled.
struct Time {
    static double time();
    static double deltaTime();
    static double fixedDeltaTime();
    static int64_t frameCount();
    // Two instants compare with this slack so that stepped clocks wake exactly on their frame.
    static constexpr double EPSILON = 1e-9;

    // Set by the frame loop.
    static void Set(double now, double delta, int64_t frame);
    static void Reset();
};

} // namespace Runtime
