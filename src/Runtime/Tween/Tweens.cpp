#include "Runtime/Tween/Tweens.h"

#include "Runtime/Tween/TweenRunner.h"

#include <cmath>

namespace Runtime {

void Tweens::Play(const TweenPtr& tween) { TweenRunner::Play(tween); }

TweenPtr Tweens::Float(std::function<float()> get, std::function<void(float)> set, float to, double duration) {
    return Start<float>(std::move(get), [set = std::move(set)](const float& v) { set(v); },
                        [to](const float&) { return to; }, duration);
}

TweenPtr Tweens::Vector(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 to, double duration) {
    return Start<Vector2>(std::move(get), [set = std::move(set)](const Vector2& v) { set(v); },
                          [to](const Vector2&) { return to; }, duration);
}

float Tweens::ShortestTurn(float from, float to) {
    float turn = std::fmod(to - from, 360.f);
    if (turn > 180.f) turn -= 360.f;
    if (turn < -180.f) turn += 360.f;
    return turn;
}

} // namespace Runtime
