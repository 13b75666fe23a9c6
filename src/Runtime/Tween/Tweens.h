#pragma once

#include "Runtime/Math.h"
#include "Runtime/Tween/PropertyTween.h"
#include "Runtime/Tween/Sequence.h"

#include <functional>
#include <memory>

namespace Runtime {

// Makes tweens and starts them on the current application. Each returns the tween so that the
// caller can set its easing, delay and completion, append it to a sequence, or kill it.
class Tweens {
public:
    // A float reached through a getter and a setter.
    static TweenPtr Float(std::function<float()> get, std::function<void(float)> set, float to, double duration);
    static TweenPtr Vector(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 to, double duration);
    static SequencePtr NewSequence() { return Sequence::Create(); }

    // The signed turn in degrees from `from` to `to` that is at most half a turn.
    static float ShortestTurn(float from, float to);

    template <typename T>
    static std::shared_ptr<PropertyTween<T>> Start(typename PropertyTween<T>::Getter get, typename PropertyTween<T>::Setter set,
                                                   typename PropertyTween<T>::EndRule end, double duration) {
        auto tween = PropertyTween<T>::Create(std::move(get), std::move(set), std::move(end), duration);
        Play(tween);
        return tween;
    }

private:
    static void Play(const TweenPtr& tween);
};

} // namespace Runtime
