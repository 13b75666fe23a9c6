#pragma once

#include "Runtime/Application.h"
#include "Runtime/Clock.h"
#include "Runtime/Input.h"
#include "Runtime/Log.h"

#include <chrono>
#include <functional>
#include <memory>

namespace Runtime {

// Drives an application on a manual clock, frame by frame, as tests need it: step frames,
// run until a condition (with a frame limit), inject keys, touches and pause, read the log.
class HeadlessDriver {
public:
    static constexpr std::chrono::milliseconds DEFAULT_WAIT{30'000};

    explicit HeadlessDriver(double frameSeconds = 1.0 / 120.0);
    ~HeadlessDriver();

    Application& App() { return *_app; }
    ManualClock& GetClock() { return _clock; }
    LogCapture& Logs() { return _log; }
    double FrameSeconds() const { return _frameSeconds; }
    void SetFrameSeconds(double seconds) { _frameSeconds = seconds; }

    // Advances the clock by one frame length, then runs a frame; `frames` times.
    void Step(int frames = 1);
    void Step(int frames, double frameSeconds);
    // Steps whole frames until at least `seconds` of clock time have passed.
    void StepSeconds(double seconds);
    // Steps until the condition holds, at most maxFrames frames; false when it never did.
    bool RunUntil(const std::function<bool()>& condition, int maxFrames = 10000);
    // Frames of `frameSeconds` until the condition holds or `limit` of real time has passed: for
    // what waits on real I/O (a loopback server, a worker thread). False when it never held.
    bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = DEFAULT_WAIT,
                 double frameSeconds = 0.0);

    void PressKey(Key key);
    void PressBack() { PressKey(Key::Escape); }
    void TouchDown(Vector2 screen, int finger = 0);
    void TouchMove(Vector2 screen, int finger = 0);
    void TouchUp(Vector2 screen, int finger = 0);
    // Down in one frame, up in the next.
    void Tap(Vector2 screen, int finger = 0);
    void Pause(bool paused);

private:
    double _frameSeconds;
    ManualClock _clock;
    LogCapture _log;
    std::unique_ptr<Application> _app;
};

} // namespace Runtime
