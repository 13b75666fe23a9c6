#pragma once

#include "Runtime/Math.h"
#include "Runtime/Tween/PropertyTween.h"
#include "Runtime/Tween/Sequence.h"
#include "Runtime/UI/Color.h"

#include <functional>
#include <memory>

namespace Runtime {

class CanvasGroup;
class Graphic;
class Image;
class RectTransform;

inline Color TweenLerp(const Color& from, const Color& to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

// Makes tweens and starts them on the current application. Each returns the tween so that the
// caller can set its easing, delay and completion, append it to a sequence, or kill it.
class Tweens {
public:
    // A float reached through a getter and a setter.
    static TweenPtr Float(std::function<float()> get, std::function<void(float)> set, float to,
                          double duration);
    static TweenPtr Vector(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 to,
                           double duration);
    static SequencePtr NewSequence() { return Sequence::Create(); }

    // UI properties; each tween is linked to its target and ends silently with it.
    static TweenPtr AnchorPos(RectTransform& rect, Vector2 to, double duration);
    // Moves by `offset` from wherever the rectangle is when the tween begins.
    static TweenPtr AnchorPosBy(RectTransform& rect, Vector2 offset, double duration);
    static TweenPtr AnchorPosY(RectTransform& rect, float y, double duration);
    static TweenPtr Scale(RectTransform& rect, Vector3 to, double duration);
    static TweenPtr Scale(RectTransform& rect, float to, double duration) {
        return Scale(rect, Vector3(to, to, to), duration);
    }
    // Turns the z rotation to `degrees` the shortest way round.
    static TweenPtr RotateZ(RectTransform& rect, float degrees, double duration);
    // Turns the y rotation to `degrees` as given, without wrapping round.
    static TweenPtr RotateY(RectTransform& rect, float degrees, double duration);
    // The graphic's colour alpha, or the group alpha.
    static TweenPtr Fade(Graphic& graphic, float alpha, double duration);
    static TweenPtr Fade(CanvasGroup& group, float alpha, double duration);
    static TweenPtr ColorTo(Graphic& graphic, Color to, double duration);
    static TweenPtr Fill(Image& image, float amount, double duration);

    // The signed turn in degrees from `from` to `to` that is at most half a turn.
    static float ShortestTurn(float from, float to);

    template <typename T>
    static std::shared_ptr<PropertyTween<T>> Start(typename PropertyTween<T>::Getter get,
                                                   typename PropertyTween<T>::Setter set,
                                                   typename PropertyTween<T>::EndRule end, double duration) {
        auto tween = PropertyTween<T>::Create(std::move(get), std::move(set), std::move(end), duration);
        Play(tween);
        return tween;
    }

private:
    static void Play(const TweenPtr& tween);
};

} // namespace Runtime
