/*
 * Turns linear progress into eased progress and translates between curves and their names.
 * Evaluate settles both ends itself and passes only values strictly between 0 and 1 to Curve,
 * which holds the formulas. Name lookup compares normalised spellings, and the position in the
 * name table is the enum value.
 */
#include "Runtime/Tween/Easing.h"

#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

namespace Runtime {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// Indexed by the value of Ease, so the order must match the enumerators; a new curve needs its
// name at the same position.
constexpr std::array<std::string_view, 31> NAMES = {
    "Linear",    "InSine",     "OutSine",     "InOutSine", "InQuad",    "OutQuad",    "InOutQuad",
    "InCubic",   "OutCubic",   "InOutCubic",  "InQuart",   "OutQuart",  "InOutQuart", "InQuint",
    "OutQuint",  "InOutQuint", "InExpo",      "OutExpo",   "InOutExpo", "InCirc",     "OutCirc",
    "InOutCirc", "InBack",     "OutBack",     "InOutBack", "InElastic", "OutElastic", "InOutElastic",
    "InBounce",  "OutBounce",  "InOutBounce",
};

float InPower(float t, int n) {
    return std::pow(t, static_cast<float>(n));
}
float OutPower(float t, int n) {
    return 1.f - std::pow(1.f - t, static_cast<float>(n));
}
float InOutPower(float t, int n) {
    const float p = static_cast<float>(n);
    return t < 0.5f ? std::pow(2.f, p - 1.f) * std::pow(t, p) : 1.f - std::pow(-2.f * t + 2.f, p) / 2.f;
}

// Four parabolas joined where the value is 1, each after the first shifted to its own lowest
// point. The second covers t from about 0.364 to 0.727 and dips to 0.75 at 1.5 / 2.75, about
// 0.545; the third dips to 0.9375 and the last to 0.984375.
float OutBounce(float t) {
    constexpr float n1 = 7.5625f;
    constexpr float d1 = 2.75f;
    if (t < 1.f / d1)
        return n1 * t * t;
    if (t < 2.f / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}

// Expects t strictly between 0 and 1. Some formulas miss the ends slightly, such as InExpo, which
// would give 2^-10, about 0.001, at 0; Evaluate covers those ends.
float Curve(Ease ease, float t) {
    constexpr float c1 = Easing::BACK_OVERSHOOT;
    constexpr float c2 = c1 * 1.525f;
    constexpr float c3 = c1 + 1.f;
    // Angular rates of the elastic waves. Multiplied by 10t, c4 makes one full swing per 0.3 of
    // progress; c5, multiplied by 20t, makes one per 0.225.
    constexpr float c4 = 2.f * PI / 3.f;
    constexpr float c5 = 2.f * PI / 4.5f;
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InSine:
        return 1.f - std::cos(t * PI / 2.f);
    case Ease::OutSine:
        return std::sin(t * PI / 2.f);
    case Ease::InOutSine:
        return -(std::cos(PI * t) - 1.f) / 2.f;
    case Ease::InQuad:
        return InPower(t, 2);
    case Ease::OutQuad:
        return OutPower(t, 2);
    case Ease::InOutQuad:
        return InOutPower(t, 2);
    case Ease::InCubic:
        return InPower(t, 3);
    case Ease::OutCubic:
        return OutPower(t, 3);
    case Ease::InOutCubic:
        return InOutPower(t, 3);
    case Ease::InQuart:
        return InPower(t, 4);
    case Ease::OutQuart:
        return OutPower(t, 4);
    case Ease::InOutQuart:
        return InOutPower(t, 4);
    case Ease::InQuint:
        return InPower(t, 5);
    case Ease::OutQuint:
        return OutPower(t, 5);
    case Ease::InOutQuint:
        return InOutPower(t, 5);
    case Ease::InExpo:
        return std::pow(2.f, 10.f * t - 10.f);
    case Ease::OutExpo:
        return 1.f - std::pow(2.f, -10.f * t);
    case Ease::InOutExpo:
        return t < 0.5f ? std::pow(2.f, 20.f * t - 10.f) / 2.f
                        : (2.f - std::pow(2.f, -20.f * t + 10.f)) / 2.f;
    case Ease::InCirc:
        return 1.f - std::sqrt(1.f - t * t);
    case Ease::OutCirc:
        return std::sqrt(1.f - (t - 1.f) * (t - 1.f));
    case Ease::InOutCirc:
        return t < 0.5f ? (1.f - std::sqrt(1.f - 4.f * t * t)) / 2.f
                        : (std::sqrt(1.f - std::pow(-2.f * t + 2.f, 2.f)) + 1.f) / 2.f;
    case Ease::InBack:
        // Goes below zero first: at t = 0.5 it is about 0.338 - 0.425 = -0.088, so users of the
        // result must accept values outside 0..1.
        return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack:
        return 1.f + c3 * std::pow(t - 1.f, 3.f) + c1 * std::pow(t - 1.f, 2.f);
    case Ease::InOutBack:
        return t < 0.5f ? (std::pow(2.f * t, 2.f) * ((c2 + 1.f) * 2.f * t - c2)) / 2.f
                        : (std::pow(2.f * t - 2.f, 2.f) * ((c2 + 1.f) * (t * 2.f - 2.f) + c2) + 2.f) / 2.f;
    case Ease::InElastic:
        return -std::pow(2.f, 10.f * t - 10.f) * std::sin((t * 10.f - 10.75f) * c4);
    case Ease::OutElastic:
        return std::pow(2.f, -10.f * t) * std::sin((t * 10.f - 0.75f) * c4) + 1.f;
    case Ease::InOutElastic:
        return t < 0.5f ? -(std::pow(2.f, 20.f * t - 10.f) * std::sin((20.f * t - 11.125f) * c5)) / 2.f
                        : (std::pow(2.f, -20.f * t + 10.f) * std::sin((20.f * t - 11.125f) * c5)) / 2.f + 1.f;
    case Ease::InBounce:
        // The other bounce curves are built from OutBounce by running it backwards and upside
        // down, so a change there alters all three.
        return 1.f - OutBounce(1.f - t);
    case Ease::OutBounce:
        return OutBounce(t);
    case Ease::InOutBounce:
        return t < 0.5f ? (1.f - OutBounce(1.f - 2.f * t)) / 2.f : (1.f + OutBounce(2.f * t - 1.f)) / 2.f;
    }
    // Reached only by a value that is no enumerator, which then behaves as linear.
    return t;
}

// Reduces a name to lower case without separators or prefix, so "out-quad" and "easeOutQuad" both
// become "outquad".
std::string Normalise(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '-' || c == '_' || c == ' ')
            continue;
        // tolower is undefined for negative values other than EOF, which a plain char can hold,
        // hence the unsigned cast.
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    // The length test keeps a bare "ease" from turning into an empty name.
    if (out.starts_with("ease") && out.size() > 4)
        out.erase(0, 4);
    return out;
}

} // namespace

// The negated comparison also catches NaN, which yields 0 instead of spreading into the tweened
// value.
float Easing::Evaluate(Ease ease, float t) {
    // The ends are exact so that a finished tween lands on its value.
    if (!(t > 0.f))
        return 0.f;
    if (t >= 1.f)
        return 1.f;
    return Curve(ease, t);
}

std::optional<Ease> Easing::FromName(std::string_view name) {
    const std::string wanted = Normalise(name);
    for (size_t i = 0; i < NAMES.size(); ++i)
        if (Normalise(NAMES[i]) == wanted)
            return static_cast<Ease>(i);
    return std::nullopt;
}

std::string_view Easing::Name(Ease ease) {
    // A negative enum value turns into a huge index here, so the one bounds test rejects it too
    // and an empty view is returned.
    const auto i = static_cast<size_t>(ease);
    return i < NAMES.size() ? NAMES[i] : std::string_view{};
}

} // namespace Runtime
