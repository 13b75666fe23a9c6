#pragma once

#include "Runtime/Tween/Tween.h"

#include <functional>
#include <memory>
#include <utility>

namespace Runtime {

// Linear blend used by property tweens; types without arithmetic provide an overload.
template <typename T> T TweenLerp(const T& from, const T& to, float t) {
    return from + (to - from) * t;
}

// Tweens a value reached through a getter and a setter. The end value is worked out from the
// start value when the tween begins: absolute (the end as given), relative (start + offset) or
// any other rule, such as a rotation the shortest way.
template <typename T> class PropertyTween final : public Tween {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T&)>;
    using EndRule = std::function<T(const T& start)>;

    static std::shared_ptr<PropertyTween> Create(Getter get, Setter set, EndRule end, double duration) {
        return std::shared_ptr<PropertyTween>(
            new PropertyTween(std::move(get), std::move(set), std::move(end), duration));
    }

    const T& StartValue() const { return _start; }
    const T& EndValue() const { return _end; }

protected:
    void Begin() override {
        _start = _get();
        _end = _endRule(_start);
    }
    // The end is met exactly at 1; back and elastic curves pass beyond it on the way.
    void Render(double, float eased) override { _set(eased == 1.f ? _end : TweenLerp(_start, _end, eased)); }

private:
    PropertyTween(Getter get, Setter set, EndRule end, double duration)
        : Tween(duration), _get(std::move(get)), _set(std::move(set)), _endRule(std::move(end)) {}

    Getter _get;
    Setter _set;
    EndRule _endRule;
    T _start{};
    T _end{};
};

} // namespace Runtime
