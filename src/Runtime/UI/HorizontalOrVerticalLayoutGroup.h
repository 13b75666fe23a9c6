#pragma once

#include "Runtime/UI/LayoutGroup.h"

namespace Runtime {

// Lines the children up along one axis (top to bottom, or left to right) with spacing.
// childControl*: the group sets the child's size to its preferred size on that axis.
// childForceExpand*: the children share the free space on that axis (and fill the cross axis).
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.f;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;

    void Arrange() override;
    float PreferredSize(int axis) const override;
    uint64_t Settings() const override {
        return SettingsHash()
            .Add(LayoutGroup::Settings())
            .Add(spacing)
            .Add(childControlWidth)
            .Add(childControlHeight)
            .Add(childForceExpandWidth)
            .Add(childForceExpandHeight)
            .Value();
    }

protected:
    explicit HorizontalOrVerticalLayoutGroup(int axis) : _axis(axis) {}

private:
    int _axis; // 0: horizontal, 1: vertical
};

} // namespace Runtime
