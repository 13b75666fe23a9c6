/*
 * Lays children out in a line, with one code path for both directions: sizes and flags are sorted
 * into "along" and "cross" and turned back into x and y only when Place is called. Arrange
 * measures every child, then shares out or aligns the leftover length, then places the children at
 * a running position. PreferredSize follows the same control flags and spacing, but leaves the
 * expand flags out.
 */
#include "Runtime/UI/HorizontalOrVerticalLayoutGroup.h"

#include "Runtime/Object.h"
#include "Runtime/UI/LayoutRebuilder.h"
#include "Runtime/UI/RectTransform.h"

#include <algorithm>

namespace Runtime {

void HorizontalOrVerticalLayoutGroup::Arrange() {
    auto* self = GetComponent<RectTransform>();
    if (!self)
        return;
    const auto children = LayoutChildren();
    if (children.empty())
        return;
    const Rect r = self->rect();
    const Vector2 inner{r.width - padding.Horizontal(), r.height - padding.Vertical()};
    const int along = _axis, cross = 1 - _axis;
    const bool controlAlong = along == 0 ? childControlWidth : childControlHeight;
    const bool controlCross = cross == 0 ? childControlWidth : childControlHeight;
    const bool expandAlong = along == 0 ? childForceExpandWidth : childForceExpandHeight;
    const bool expandCross = cross == 0 ? childForceExpandWidth : childForceExpandHeight;
    const float innerAlong = along == 0 ? inner.x : inner.y;
    const float innerCross = cross == 0 ? inner.x : inner.y;

    std::vector<float> sizes, crossSizes;
    // The count is unsigned, so an empty list has to be turned away before this subtraction.
    float total = spacing * static_cast<float>(children.size() - 1);
    for (auto* child : children) {
        const Vector2 current = child->Size();
        const float own = along == 0 ? current.x : current.y;
        const float ownCross = cross == 0 ? current.x : current.y;
        sizes.push_back(controlAlong ? LayoutRebuilder::PreferredSize(*child, along) : own);
        float c = controlCross ? LayoutRebuilder::PreferredSize(*child, cross) : ownCross;
        // Expanding across the line takes effect only when the group also controls that size;
        // otherwise the child keeps its own.
        if (controlCross && expandCross)
            c = innerCross;
        crossSizes.push_back(c);
        total += sizes.back();
    }
    // Free space: shared by the children when forced to expand, else placed by the alignment.
    const float free = std::max(0.f, innerAlong - total);
    // When the children overflow, free is 0, so both stay 0 and the line starts at the padding
    // whatever the alignment.
    float slotExtra = 0.f, offset = 0.f;
    const Vector2 align = AnchorFraction(childAlignment);
    if (expandAlong) {
        // An inner length of 300 with two children of 100 and spacing 20 leaves 80, so each slot
        // grows by 40.
        slotExtra = free / static_cast<float>(children.size());
    } else {
        offset = free * (along == 0 ? align.x : 1.f - align.y);
    }
    float pos = (along == 0 ? padding.left : padding.top) + offset;
    for (size_t i = 0; i < children.size(); ++i) {
        const float slot = sizes[i] + slotExtra;
        // A controlled child fills its slot. Any other keeps its size and is aligned inside the
        // slot: with 40 extra and a fraction of 0.5 it moves in by 20.
        const float size = controlAlong ? slot : sizes[i];
        const float inSlot = controlAlong ? 0.f : (slot - size) * (along == 0 ? align.x : 1.f - align.y);
        // Not clamped: a child larger than the inner space gives a negative value and overhangs
        // according to the alignment.
        const float crossFree = innerCross - crossSizes[i];
        const float crossPos =
            (cross == 0 ? padding.left + crossFree * align.x : padding.top + crossFree * (1.f - align.y));
        if (along == 0)
            Place(*children[i], pos + inSlot, crossPos, size, crossSizes[i]);
        else
            Place(*children[i], crossPos, pos + inSlot, crossSizes[i], size);
        pos += slot + spacing;
    }
}

float HorizontalOrVerticalLayoutGroup::PreferredSize(int axis) const {
    const auto children = LayoutChildren();
    const float pad = axis == 0 ? padding.Horizontal() : padding.Vertical();
    // An axis the group does not control counts with the child's present size.
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    float result = 0.f;
    for (auto* child : children) {
        const Vector2 size = child->Size();
        const float s =
            control ? LayoutRebuilder::PreferredSize(*child, axis) : (axis == 0 ? size.x : size.y);
        // Children add up along the line, while the largest decides across it: 100 and 150 give
        // 250 or 150.
        result = axis == _axis ? result + s : std::max(result, s);
    }
    // Without the empty check the unsigned count would wrap round; no children means the padding
    // alone.
    if (axis == _axis && !children.empty())
        result += spacing * static_cast<float>(children.size() - 1);
    return result + pad;
}

} // namespace Runtime
