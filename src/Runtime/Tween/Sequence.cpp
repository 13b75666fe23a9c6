/*
 * Plays tweens along one time line by seeking each of them to the line's time minus its own place.
 * Place takes a tween over from the runner, records where it starts and extends the line; Append
 * and Join differ only in the start they pass. Starts never decrease from one element to the next,
 * so the stored order is also the order of play.
 */
#include "Runtime/Tween/Sequence.h"

#include "Runtime/Log.h"
#include "Runtime/Time.h"
#include "Runtime/Tween/TweenRunner.h"

#include <algorithm>
#include <utility>

namespace Runtime {

namespace {

// A zero-length element that runs a callback when the line reaches it.
class CallbackTween final : public Tween {
public:
    explicit CallbackTween(std::function<void()> callback) : Tween(0.0), _callback(std::move(callback)) {}

protected:
    void Render(double, float) override {
        // Emptied before the call, so the callback cannot run twice even if it leads back here.
        if (_callback)
            std::exchange(_callback, nullptr)();
    }

private:
    std::function<void()> _callback;
};

class IntervalTween final : public Tween {
public:
    explicit IntervalTween(double seconds) : Tween(seconds) {}

protected:
    void Render(double, float) override {}
};

} // namespace

std::shared_ptr<Sequence> Sequence::Create() {
    auto sequence = std::shared_ptr<Sequence>(new Sequence());
    TweenRunner::Play(sequence);
    return sequence;
}

Sequence::Sequence() : Tween(0.0) {
    // Render ignores the eased progress, so the line itself is never bent; elements apply their
    // own curves.
    SetEase(Ease::Linear);
}

void Sequence::Place(const TweenPtr& tween, double at) {
    if (!tween || tween.get() == this)
        return;
    if (tween->_inSequence || tween->HasBegun()) {
        Logger("Tween").Warning("a tween that already plays cannot join a sequence");
        return;
    }
    // From now on the sequence drives it, not the runner.
    tween->_inSequence = true;
    _elements.push_back({at, tween});
    _lastStart = at;
    // The span includes the delay: on a line of length 2, appending a tween with delay 0.5 and
    // duration 1 gives 3.5.
    _length = std::max(_length, at + tween->Span());
}

Sequence& Sequence::Append(const TweenPtr& tween) {
    Place(tween, _length);
    return *this;
}

Sequence& Sequence::Join(const TweenPtr& tween) {
    Place(tween, _lastStart);
    return *this;
}

Sequence& Sequence::AppendInterval(double seconds) {
    Place(std::make_shared<IntervalTween>(seconds), _length);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    Place(std::make_shared<CallbackTween>(std::move(callback)), _length);
    return *this;
}

void Sequence::Render(double local, float) {
    // Copy: a callback may append or kill while the line is being played.
    auto elements = _elements;
    for (const auto& e : elements) {
        if (!IsRunning())
            return;
        if (local + Time::EPSILON < e.at)
            continue;
        // An element that is already over returns from Seek at once, so passing over it again each
        // frame has no effect.
        e.tween->Seek(local - e.at);
    }
}

} // namespace Runtime
