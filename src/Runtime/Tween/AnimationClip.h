#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {

class Object;

// A UI property that a clip can drive.
enum class ClipProperty {
    AnchoredPositionX,
    AnchoredPositionY,
    ScaleX,
    ScaleY,
    ScaleZ,
    RotationZ,
    ColorR,
    ColorG,
    ColorB,
    ColorA,
    GroupAlpha,
    FillAmount,
};

struct Keyframe {
    float time = 0.f;
    float value = 0.f;
};

// Keyframes of one property of one object (by path from the player's object; empty: itself),
// blended linearly between keys and held before the first and after the last.
struct AnimationCurve {
    std::string path;
    ClipProperty property = ClipProperty::AnchoredPositionX;
    std::vector<Keyframe> keys;

    float Evaluate(float time) const;
};

// A named, keyframed animation of a subtree.
class AnimationClip {
public:
    AnimationClip(std::string name, bool loop = false) : _name(std::move(name)), _loop(loop) {}

    const std::string& Name() const { return _name; }
    bool Loops() const { return _loop; }
    // The time of the last key of any curve.
    float Length() const { return _length; }

    // Keys may come in any order.
    AnimationClip& AddCurve(AnimationCurve curve);
    const std::vector<AnimationCurve>& Curves() const { return _curves; }

    // Writes every curve's value at `time` into the subtree of `root`; curves whose object or
    // component is missing are passed over.
    void Sample(Object& root, float time) const;

    // "anchoredPosition.x", "localScale.y", "localRotationZ", "color.a", "alpha", "fillAmount" ...
    static std::optional<ClipProperty> PropertyFromName(std::string_view name);

private:
    std::string _name;
    bool _loop;
    float _length = 0.f;
    std::vector<AnimationCurve> _curves;
};

} // namespace Runtime
