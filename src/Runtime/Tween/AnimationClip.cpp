/*
 * Plays keyframed curves onto the components of an object tree. AddCurve sorts a curve's keys and
 * extends the clip's length; Sample then finds each curve's object by path, gets a pointer to the
 * animated float and overwrites it with the value from Evaluate. Evaluate relies on that sorting
 * and does not check it.
 */
#include "Runtime/Tween/AnimationClip.h"

#include "Runtime/Object.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/Graphic.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Runtime {

namespace {

// Names match exactly, including case; a property missing from this table cannot be reached
// through PropertyFromName.
constexpr std::array<std::pair<std::string_view, ClipProperty>, 12> PROPERTY_NAMES = {{
    {"anchoredPosition.x", ClipProperty::AnchoredPositionX},
    {"anchoredPosition.y", ClipProperty::AnchoredPositionY},
    {"localScale.x", ClipProperty::ScaleX},
    {"localScale.y", ClipProperty::ScaleY},
    {"localScale.z", ClipProperty::ScaleZ},
    {"localRotationZ", ClipProperty::RotationZ},
    {"color.r", ClipProperty::ColorR},
    {"color.g", ClipProperty::ColorG},
    {"color.b", ClipProperty::ColorB},
    {"color.a", ClipProperty::ColorA},
    {"alpha", ClipProperty::GroupAlpha},
    {"fillAmount", ClipProperty::FillAmount},
}};

// The field a property lives in, or null when the object lacks its component.
float* Field(Object& o, ClipProperty p) {
    // The pointer leads straight into the component, so it is valid only while that component
    // lives; Sample writes through it at once and does not keep it.
    switch (p) {
    case ClipProperty::AnchoredPositionX:
    case ClipProperty::AnchoredPositionY:
    case ClipProperty::ScaleX:
    case ClipProperty::ScaleY:
    case ClipProperty::ScaleZ:
    case ClipProperty::RotationZ: {
        auto* rt = o.GetComponent<RectTransform>();
        if (!rt)
            return nullptr;
        if (p == ClipProperty::AnchoredPositionX)
            return &rt->anchoredPosition.x;
        if (p == ClipProperty::AnchoredPositionY)
            return &rt->anchoredPosition.y;
        if (p == ClipProperty::ScaleX)
            return &rt->localScale.x;
        if (p == ClipProperty::ScaleY)
            return &rt->localScale.y;
        if (p == ClipProperty::ScaleZ)
            return &rt->localScale.z;
        return &rt->localRotationZ;
    }
    case ClipProperty::ColorR:
    case ClipProperty::ColorG:
    case ClipProperty::ColorB:
    case ClipProperty::ColorA: {
        auto* g = o.GetComponent<Graphic>();
        if (!g)
            return nullptr;
        if (p == ClipProperty::ColorR)
            return &g->color.r;
        if (p == ClipProperty::ColorG)
            return &g->color.g;
        if (p == ClipProperty::ColorB)
            return &g->color.b;
        return &g->color.a;
    }
    case ClipProperty::GroupAlpha: {
        auto* group = o.GetComponent<CanvasGroup>();
        return group ? &group->alpha : nullptr;
    }
    case ClipProperty::FillAmount: {
        auto* image = o.GetComponent<Image>();
        return image ? &image->fillAmount : nullptr;
    }
    }
    return nullptr;
}

} // namespace

// Interpolates linearly between the two keys around the time and holds the end values outside
// them. With keys (0, 10) and (2, 30), time 0.5 gives 10 + 20 * 0.25 = 15, and time 3 gives 30.
float AnimationCurve::Evaluate(float time) const {
    if (keys.empty())
        return 0.f;
    if (time <= keys.front().time)
        return keys.front().value;
    if (time >= keys.back().time)
        return keys.back().value;
    // The two returns above leave a time strictly between the first and last key, so the search
    // ends neither at begin nor at end and both neighbours exist.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    const float span = b.time - a.time;
    if (span <= 0.f)
        return b.value;
    return a.value + (b.value - a.value) * ((time - a.time) / span);
}

AnimationClip& AnimationClip::AddCurve(AnimationCurve curve) {
    // Stable, so keys sharing a time keep their given order; between other keys such a pair makes
    // a jump, with the later one's value holding from that instant.
    std::stable_sort(curve.keys.begin(), curve.keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    if (!curve.keys.empty())
        _length = std::max(_length, curve.keys.back().time);
    _curves.push_back(std::move(curve));
    return *this;
}

// Curves apply in the order they were added, so the last one wins on a shared field. A missing
// object or component skips just that curve, while a curve without keys writes 0.
void AnimationClip::Sample(Object& root, float time) const {
    for (const auto& curve : _curves) {
        Object* target = curve.path.empty() ? &root : root.Find(curve.path);
        if (!target)
            continue;
        if (float* field = Field(*target, curve.property))
            *field = curve.Evaluate(time);
    }
}

std::optional<ClipProperty> AnimationClip::PropertyFromName(std::string_view name) {
    for (const auto& [n, p] : PROPERTY_NAMES)
        if (n == name)
            return p;
    return std::nullopt;
}

} // namespace Runtime
