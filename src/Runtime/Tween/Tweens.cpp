/*
 * Builds the ready-made tweens for UI components, each from a getter, a setter and a rule for the
 * end value. Those on a component hold a raw pointer to it and link its liveness, so that the
 * tween is killed before it touches a component that is gone. Float and Vector take the caller's
 * own functions and add no link.
 */
#include "Runtime/Tween/Tweens.h"

#include "Runtime/Tween/TweenRunner.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/Graphic.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"

#include <cmath>

namespace Runtime {

void Tweens::Play(const TweenPtr& tween) {
    TweenRunner::Play(tween);
}

// No link is made here, so whatever the two functions capture must outlive the tween, or the
// caller must link it.
TweenPtr Tweens::Float(std::function<float()> get, std::function<void(float)> set, float to,
                       double duration) {
    return Start<float>(
        std::move(get), [set = std::move(set)](const float& v) { set(v); }, [to](const float&) { return to; },
        duration);
}

TweenPtr Tweens::Vector(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 to,
                        double duration) {
    return Start<Vector2>(
        std::move(get), [set = std::move(set)](const Vector2& v) { set(v); },
        [to](const Vector2&) { return to; }, duration);
}

namespace {

// A tween of one field of a component, linked to it.
template <typename T, typename C>
TweenPtr FieldTween(C& target, T C::*field, typename PropertyTween<T>::EndRule end, double duration) {
    C* c = &target;
    auto tween = Tweens::Start<T>([c, field] { return c->*field; }, [c, field](const T& v) { c->*field = v; },
                                  std::move(end), duration);
    // The accessors above hold only the raw pointer; without this link they would be called after
    // the component's end.
    tween->Link(target.Liveness());
    return tween;
}

// The end rule for absolute targets: the start value is ignored.
template <typename T> typename PropertyTween<T>::EndRule To(T to) {
    return [to](const T&) { return to; };
}

} // namespace

TweenPtr Tweens::AnchorPos(RectTransform& rect, Vector2 to, double duration) {
    return FieldTween(rect, &RectTransform::anchoredPosition, To(to), duration);
}

// The offset is added to the position found when the tween begins, not when it is created. Two of
// these appended to a sequence, each by 10 from 0, end at 10 and then 20.
TweenPtr Tweens::AnchorPosBy(RectTransform& rect, Vector2 offset, double duration) {
    return FieldTween<Vector2>(
        rect, &RectTransform::anchoredPosition, [offset](const Vector2& start) { return start + offset; },
        duration);
}

// Reads and writes y alone, so x stays free for other code or another tween. A member pointer
// cannot name a field inside anchoredPosition, hence the separate accessors instead of FieldTween.
TweenPtr Tweens::AnchorPosY(RectTransform& rect, float y, double duration) {
    RectTransform* r = &rect;
    auto tween = Start<float>([r] { return r->anchoredPosition.y; },
                              [r](const float& v) { r->anchoredPosition.y = v; }, To(y), duration);
    tween->Link(rect.Liveness());
    return tween;
}

TweenPtr Tweens::Scale(RectTransform& rect, Vector3 to, double duration) {
    return FieldTween(rect, &RectTransform::localScale, To(to), duration);
}

// Turns the short way, so the end may lie outside 0..360: from 350 to 10 the turn is 20 and the
// end value 370.
TweenPtr Tweens::RotateZ(RectTransform& rect, float degrees, double duration) {
    return FieldTween<float>(
        rect, &RectTransform::localRotationZ,
        [degrees](const float& start) { return start + ShortestTurn(start, degrees); }, duration);
}

// Blends the plain numbers, unlike RotateZ: from 350 to 10 it turns back through 340 degrees.
TweenPtr Tweens::RotateY(RectTransform& rect, float degrees, double duration) {
    return FieldTween(rect, &RectTransform::localRotationY, To(degrees), duration);
}

// Writes only the alpha channel, leaving the others to whoever else sets them.
TweenPtr Tweens::Fade(Graphic& graphic, float alpha, double duration) {
    Graphic* g = &graphic;
    auto tween = Start<float>([g] { return g->color.a; }, [g](const float& v) { g->color.a = v; }, To(alpha),
                              duration);
    tween->Link(graphic.Liveness());
    return tween;
}

TweenPtr Tweens::Fade(CanvasGroup& group, float alpha, double duration) {
    return FieldTween(group, &CanvasGroup::alpha, To(alpha), duration);
}

// Writes the whole colour each time, alpha included, so it competes with a Fade running on the
// same graphic.
TweenPtr Tweens::ColorTo(Graphic& graphic, Color to, double duration) {
    return FieldTween(graphic, &Graphic::color, To(to), duration);
}

TweenPtr Tweens::Fill(Image& image, float amount, double duration) {
    return FieldTween(image, &Image::fillAmount, To(amount), duration);
}

// Signed turn within -180..180 that leads from one angle to the other. fmod drops whole turns and
// keeps the sign: 0 to 730 gives 10, and 0 to 270 gives 270 - 360 = -90. An exact half turn keeps
// its direction, so 0 to 180 gives 180 and 180 to 0 gives -180.
float Tweens::ShortestTurn(float from, float to) {
    float turn = std::fmod(to - from, 360.f);
    if (turn > 180.f)
        turn -= 360.f;
    if (turn < -180.f)
        turn += 360.f;
    return turn;
}

} // namespace Runtime
