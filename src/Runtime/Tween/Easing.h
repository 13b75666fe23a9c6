#pragma once

#include <optional>
#include <string_view>

namespace Runtime {

// The standard easing curves. Templates name them ("OutQuad", "out-quad", "easeOutQuad").
enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

class Easing {
public:
    static constexpr Ease DEFAULT = Ease::OutQuad;
    // Overshoot of the back curves.
    static constexpr float BACK_OVERSHOOT = 1.70158f;

    // Eased progress for t in 0..1 (clamped); 0 maps to 0 and 1 to 1 for every curve.
    static float Evaluate(Ease ease, float t);
    // Case, '-', '_', spaces and a leading "ease" are ignored.
    static std::optional<Ease> FromName(std::string_view name);
    static std::string_view Name(Ease ease);
};

} // namespace Runtime
