/*
 * Keeps the frame clock in three variables that Set replaces together, so reads between two calls
 * agree; until the first call all three are zero.
 */
#include "Runtime/Time.h"

namespace Runtime {

namespace {
double g_time = 0.0;
double g_delta = 0.0;
int64_t g_frame = 0;
} // namespace

double Time::time() {
    return g_time;
}
double Time::deltaTime() {
    return g_delta;
}
double Time::fixedDeltaTime() {
    return 0.02;
}
int64_t Time::frameCount() {
    return g_frame;
}

void Time::Set(double now, double delta, int64_t frame) {
    g_time = now;
    g_delta = delta;
    g_frame = frame;
}

void Time::Reset() {
    Set(0.0, 0.0, 0);
}

} // namespace Runtime
