#pragma once

#include "Runtime/Tween/Tween.h"

#include <functional>
#include <memory>
#include <vector>

namespace Runtime {

// Tweens placed on one time line. Append puts an element after everything so far, Join starts
// it with the element appended last; an element's delay is part of its place on the line.
// Elements begin in time order, so a later one takes its start value from where the earlier
// ones left it, even when one long frame covers several of them.
class Sequence final : public Tween {
public:
    static std::shared_ptr<Sequence> Create();

    Sequence& Append(const TweenPtr& tween);
    Sequence& Join(const TweenPtr& tween);
    Sequence& AppendInterval(double seconds);
    Sequence& AppendCallback(std::function<void()> callback);

    double Duration() const override { return _length; }
    size_t ElementCount() const { return _elements.size(); }

protected:
    void Render(double local, float eased) override;

private:
    Sequence();
    void Place(const TweenPtr& tween, double at);

    struct Element {
        double at;
        TweenPtr tween;
    };
    std::vector<Element> _elements;
    double _length = 0.0;
    double _lastStart = 0.0;
};

using SequencePtr = std::shared_ptr<Sequence>;

} // namespace Runtime
