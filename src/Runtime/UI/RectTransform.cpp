/*
 * Turns anchors, pivot, size, scale and rotation into a placed rectangle, and that into screen
 * positions. PlaceIn holds the arithmetic; rect, localPosition and LocalMatrix read its result,
 * and LocalToWorld multiplies the matrices up the chain of parent rectangles. Corners, bounds and
 * hit tests build on that matrix. Nothing is stored between calls, so a query climbs the parents
 * again and sees the fields as they are now.
 */
#include "Runtime/UI/RectTransform.h"

#include "Runtime/Input.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/LayoutGroup.h"

#include <algorithm>
#include <cmath>

namespace Runtime {

// Only the direct parent counts: an object without a rectangle in between breaks the chain, and
// the child is then placed in the screen.
RectTransform* RectTransform::ParentRect() const {
    auto* parent = GetObject().Parent();
    return parent ? parent->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::ParentRectInParentSpace() const {
    if (auto* parent = ParentRect())
        return parent->rect();
    return {0.f, 0.f, static_cast<float>(Input::ScreenWidth()), static_cast<float>(Input::ScreenHeight())};
}

// The walk goes on past the first canvas it finds, so the topmost one wins.
Canvas* RectTransform::RootCanvas() const {
    Canvas* found = nullptr;
    for (const Object* o = &GetObject(); o; o = o->Parent())
        if (auto* c = o->GetComponent<Canvas>())
            found = c;
    return found;
}

RectTransform::Placement RectTransform::Place() const {
    return PlaceIn(ParentRectInParentSpace());
}

RectTransform::Placement RectTransform::PlaceIn(const Rect& parent) const {
    if (auto* canvas = GetComponent<Canvas>(); canvas && !ParentRect()) {
        // A root canvas covers the screen at its scale factor.
        const float scale = canvas->ScaleFactor();
        const Vector2 screen{static_cast<float>(Input::ScreenWidth()),
                             static_cast<float>(Input::ScreenHeight())};
        // At scale 2 a 1920 by 1080 screen gives 960 by 540 units, which the matrix scales back up
        // to cover the screen.
        const Vector2 size = screen / scale;
        const Affine2 local =
            Affine2::Translate({screen.x * pivot.x, screen.y * pivot.y}) * Affine2::Scale(scale, scale);
        return {size, local, {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y}};
    }
    const Vector2 aMin{parent.x + anchorMin.x * parent.width, parent.y + anchorMin.y * parent.height};
    const Vector2 aMax{parent.x + anchorMax.x * parent.width, parent.y + anchorMax.y * parent.height};
    const Vector2 span = aMax - aMin;
    // Parent width 400, anchors 0 to 1 and sizeDelta.x -20 give a width of 380; where the anchors
    // coincide the span is 0 and sizeDelta alone is the size.
    const Vector2 size = span + sizeDelta;
    const Vector2 position{aMin.x + span.x * pivot.x + anchoredPosition.x,
                           aMin.y + span.y * pivot.y + anchoredPosition.y};
    // A point goes through these from right to left, so scale and turns act about the pivot and
    // the translation then puts the pivot at `position`.
    const Affine2 local = Affine2::Translate(position) * Affine2::TurnY(localRotationY) *
                          Affine2::Rotate(localRotationZ) * Affine2::Scale(localScale.x, localScale.y);
    return {size, local, {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y}};
}

uint64_t RectTransform::LayoutSettings() const {
    SettingsHash hash;
    hash.Add(anchorMin).Add(anchorMax).Add(pivot).Add(sizeDelta);
    // A group puts its children back where it wants them.
    if (const Object* parent = GetObject().Parent(); parent && parent->GetComponent<LayoutGroup>())
        hash.Add(anchoredPosition);
    return hash.Value();
}

Rect RectTransform::rect() const {
    return Place().rect;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    // With a parent 400 wide and anchors 0.25 to 0.75, a wanted width of 150 gives sizeDelta.x =
    // 150 - 200 = -50.
    const Rect parent = ParentRectInParentSpace();
    if (axis == Axis::Horizontal)
        sizeDelta.x = size - parent.width * (anchorMax.x - anchorMin.x);
    else
        sizeDelta.y = size - parent.height * (anchorMax.y - anchorMin.y);
}

Vector2 RectTransform::localPosition() const {
    const Affine2 m = Place().local;
    return {m.tx, m.ty};
}

void RectTransform::SetLocalPosition(Vector2 position) {
    // Outside a root canvas the pivot moves one to one with anchoredPosition, so adding the
    // difference reaches the target without solving for the anchors.
    anchoredPosition += position - localPosition();
}

float RectTransform::LocalEulerZ() const {
    float z = std::fmod(localRotationZ, 360.f);
    // fmod keeps the sign of its input, so -90 needs the added turn to become 270, while 450 is
    // already 90.
    return z < 0.f ? z + 360.f : z;
}

Affine2 RectTransform::LocalMatrix() const {
    return Place().local;
}

Affine2 RectTransform::LocalToWorld() const {
    const Affine2 local = LocalMatrix();
    if (auto* parent = ParentRect())
        return parent->LocalToWorld() * local;
    return local;
}

std::array<Vector2, 4> RectTransform::GetWorldCorners() const {
    const Rect r = rect();
    const Affine2 m = LocalToWorld();
    return {m.Apply({r.xMin(), r.yMin()}), m.Apply({r.xMin(), r.yMax()}), m.Apply({r.xMax(), r.yMax()}),
            m.Apply({r.xMax(), r.yMin()})};
}

Rect RectTransform::WorldBounds() const {
    const auto corners = GetWorldCorners();
    Vector2 lo = corners[0], hi = corners[0];
    for (const auto& p : corners) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return Rect::MinMax(lo, hi);
}

std::optional<Vector2> RectTransform::ScreenPointToLocalPoint(Vector2 screenPoint) const {
    const auto inverse = LocalToWorld().Inverse();
    if (!inverse)
        return std::nullopt;
    return inverse->Apply(screenPoint);
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
    const auto local = ScreenPointToLocalPoint(screenPoint);
    // Testing in local space keeps the answer exact for a rotated rectangle, where WorldBounds
    // would be too large.
    return local && rect().Contains(*local);
}

RectTransform* RectTransform::Ensure(Object& object) {
    if (auto* existing = object.GetComponent<RectTransform>())
        return existing;
    return object.AddComponent<RectTransform>();
}

} // namespace Runtime
