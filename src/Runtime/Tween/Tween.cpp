/*
 * Drives one tween from waiting through running to complete or killed. Advance, Complete and a
 * sequence all go through Seek, which checks the links, waits out the delay, calls Begin once and
 * then Render, and finishes at the end of the duration. Complete and killed are final.
 */
#include "Runtime/Tween/Tween.h"

#include "Runtime/Time.h"

#include <algorithm>

namespace Runtime {

Tween::Tween(double duration) : _duration(std::max(0.0, duration)), _createdFrame(Time::frameCount()) {}

Tween& Tween::SetEase(Ease ease) {
    _ease = ease;
    return *this;
}

Tween& Tween::SetDelay(double seconds) {
    _delay = std::max(0.0, seconds);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    _onComplete = std::move(callback);
    return *this;
}

Tween& Tween::Link(std::weak_ptr<void> liveness) {
    _links.push_back(std::move(liveness));
    return *this;
}

void Tween::Kill() {
    if (_state == State::Running)
        _state = State::Killed;
}

void Tween::Complete() {
    if (_state != State::Running)
        return;
    // Going through Seek lets a tween still in its delay take its start value first; an expired
    // link kills it instead.
    Seek(std::max(_elapsed, Span()));
}

bool Tween::LinksAlive() const {
    return std::none_of(_links.begin(), _links.end(), [](const auto& l) { return l.expired(); });
}

bool Tween::Advance(double seconds) {
    _elapsed += std::max(0.0, seconds);
    return Seek(_elapsed);
}

bool Tween::Seek(double time) {
    if (_state != State::Running)
        return true;
    // Checked before Begin and Render, since those may reach the linked object through raw
    // pointers.
    if (!LinksAlive()) {
        _state = State::Killed;
        return true;
    }
    _elapsed = std::max(_elapsed, time);
    if (_elapsed + Time::EPSILON < _delay)
        return false;
    if (!_begun) {
        _begun = true;
        Begin();
        if (_state != State::Running)
            return true;
    }
    const double local = _elapsed - _delay;
    const double duration = Duration();
    // A zero duration always ends here, which keeps the division below from dividing by zero.
    if (local + Time::EPSILON >= duration) {
        Render(duration, 1.f);
        // Render may run code that kills the tween; it then must not complete.
        if (_state == State::Running)
            Finish();
        return true;
    }
    Render(local, Easing::Evaluate(_ease, static_cast<float>(local / duration)));
    return _state != State::Running;
}

void Tween::Finish() {
    // Set before the callback, which therefore sees a finished tween and cannot complete it again.
    _state = State::Complete;
    if (_onComplete) {
        auto callback = std::move(_onComplete);
        _onComplete = nullptr;
        callback();
    }
}

} // namespace Runtime
