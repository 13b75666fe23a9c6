/*
 * Runs an application on a clock that moves only when told to. Step is the base of the other
 * stepping calls: it advances the clock through the dispatcher, which runs the deliveries due on
 * the way, and then runs one frame. The input helpers queue an event first and then step, so that
 * frame takes it in.
 */
#include "Runtime/HeadlessDriver.h"

#include "Runtime/Dispatcher.h"
#include "Runtime/Time.h"

#include <thread>

namespace Runtime {

HeadlessDriver::HeadlessDriver(double frameSeconds)
    : _frameSeconds(frameSeconds), _app(std::make_unique<Application>(_clock)) {}

HeadlessDriver::~HeadlessDriver() {
    // The application goes first, while the clock it was given and the log capture still exist.
    _app.reset();
}

void HeadlessDriver::Step(int frames) {
    Step(frames, _frameSeconds);
}

void HeadlessDriver::Step(int frames, double frameSeconds) {
    for (int i = 0; i < frames; ++i) {
        // Platform callbacks due before the tick are taken at their time, as the real loop does.
        Dispatcher::WaitUntil(_clock, _clock.Now() + frameSeconds);
        _app->RunFrame();
    }
}

void HeadlessDriver::StepSeconds(double seconds) {
    const double end = _clock.Now() + seconds;
    // EPSILON absorbs rounding, so a sum that falls just short of the end costs no extra frame.
    // With frames of 0.1, 0.25 seconds take three. The frame length must be above zero for the
    // loop to end.
    while (_clock.Now() + Time::EPSILON < end)
        Step(1);
}

bool HeadlessDriver::RunUntil(const std::function<bool()>& condition, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (condition())
            return true;
        Step(1);
    }
    // Checks the outcome of the last frame; with maxFrames 0 this is the only check.
    return condition();
}

bool HeadlessDriver::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit,
                             double frameSeconds) {
    // Measured in real time, because with frames of length 0 the manual clock stands still.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        Step(1, frameSeconds);
        // Leaves the core to the thread that does the I/O.
        std::this_thread::yield();
    }
    return true;
}

void HeadlessDriver::PressKey(Key key) {
    Input::QueueKeyDown(key);
    Step(1);
}

void HeadlessDriver::TouchDown(Vector2 screen, int finger) {
    Input::QueuePointerDown(finger, screen);
    Step(1);
}

void HeadlessDriver::TouchMove(Vector2 screen, int finger) {
    Input::QueuePointerMove(finger, screen);
    Step(1);
}

void HeadlessDriver::TouchUp(Vector2 screen, int finger) {
    Input::QueuePointerUp(finger, screen);
    Step(1);
}

// Two frames, so the application sees the touch begin before it sees it end.
void HeadlessDriver::Tap(Vector2 screen, int finger) {
    TouchDown(screen, finger);
    TouchUp(screen, finger);
}

void HeadlessDriver::Pause(bool paused) {
    _app->SetPaused(paused);
}

} // namespace Runtime
