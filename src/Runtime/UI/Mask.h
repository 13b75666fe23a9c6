#pragma once

#include "Runtime/UI/TrackedComponent.h"

namespace Runtime {

// Clips the drawing and the pointer rays of the children to this object's rectangle (its
// screen bounds). The object's own graphic is drawn unless showMaskGraphic is off.
class Mask : public TrackedComponent {
public:
    using Kind = Mask;
    static inline const uint32_t KIND_BIT = NewKindBit();
    Mask() { AddKind(KIND_BIT); }

    bool showMaskGraphic = true;

    uint64_t Settings() const override { return SettingsHash().Add(showMaskGraphic).Value(); }
};

} // namespace Runtime
