#pragma once

#include "Runtime/UI/RectOffset.h"
#include "Runtime/UI/TextAnchor.h"
#include "Runtime/UI/TrackedComponent.h"

#include <vector>

namespace Runtime {

class RectTransform;

// Places the active children of its rectangle (those without LayoutElement.ignoreLayout).
// Children are anchored at the parent's top-left corner while a group drives them.
class LayoutGroup : public TrackedComponent {
public:
    using Kind = LayoutGroup;
    static inline const uint32_t KIND_BIT = NewKindBit();
    LayoutGroup() { AddKind(KIND_BIT); }

    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    uint64_t Settings() const override { return SettingsHash().Add(padding).Add(childAlignment).Value(); }

    // Positions (and, where the group controls it, sizes) the children.
    virtual void Arrange() = 0;
    // The size the group needs for its children along an axis (0 width, 1 height).
    virtual float PreferredSize(int axis) const = 0;

protected:
    std::vector<RectTransform*> LayoutChildren() const;
    // Places a child's rectangle with its top-left corner at (left, top) below the parent's
    // top-left corner, at the given size.
    static void Place(RectTransform& child, float left, float top, float width, float height);
};

} // namespace Runtime
