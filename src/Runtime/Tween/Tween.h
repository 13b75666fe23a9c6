#pragma once

#include "Runtime/Tween/Easing.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Runtime {

class Sequence;

// One animation over time: waits its delay, takes its start value when it begins, then moves
// towards its end value each frame, on the frame loop's clock. A tween stops silently (no
// completion callback) when one of the objects it is linked to is gone.
class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    Tween& SetEase(Ease ease);
    Tween& SetDelay(double seconds);
    Tween& OnComplete(std::function<void()> callback);
    // Ends the tween silently once `liveness` has expired.
    Tween& Link(std::weak_ptr<void> liveness);

    // Stops where it stands: no jump to the end, no completion callback.
    void Kill();
    // Jumps to the end and runs the completion callback.
    void Complete();

    // Not yet finished nor killed (waiting for its delay counts as running).
    bool IsRunning() const { return _state == State::Running; }
    bool IsComplete() const { return _state == State::Complete; }
    bool IsKilled() const { return _state == State::Killed; }
    bool HasBegun() const { return _begun; }

    Ease GetEase() const { return _ease; }
    double Delay() const { return _delay; }
    virtual double Duration() const { return _duration; }
    double Span() const { return _delay + Duration(); }

    // Moves the tween to `time` seconds after the start of its span (its delay included). Time
    // only moves forwards. True once the tween is over (finished, killed or unlinked).
    bool Seek(double time);
    // Advances by `seconds` of its own time; used by the runner for tweens that play alone.
    bool Advance(double seconds);

protected:
    explicit Tween(double duration);

    // The start value is taken here, when the delay is over.
    virtual void Begin() {}
    // Shows the state `local` seconds after the delay, `eased` being the eased progress.
    virtual void Render(double local, float eased) = 0;

private:
    friend class Sequence;
    friend class TweenRunner;
    enum class State { Running, Complete, Killed };

    bool LinksAlive() const;
    void Finish();

    double _duration;
    double _delay = 0.0;
    double _elapsed = 0.0;
    Ease _ease = Easing::DEFAULT;
    State _state = State::Running;
    bool _begun = false;
    bool _inSequence = false;
    int64_t _createdFrame = 0;
    std::function<void()> _onComplete;
    std::vector<std::weak_ptr<void>> _links;
};

using TweenPtr = std::shared_ptr<Tween>;

} // namespace Runtime
