#pragma once

#include "Runtime/UI/TrackedComponent.h"

namespace Runtime {

// Multiplies the alpha of everything drawn in this subtree (groups nest by multiplying).
class CanvasGroup : public TrackedComponent {
public:
    using Kind = CanvasGroup;
    static inline const uint32_t KIND_BIT = NewKindBit();
    CanvasGroup() { AddKind(KIND_BIT); }

    float alpha = 1.f;

    uint64_t Settings() const override { return SettingsHash().Add(alpha).Value(); }
};

} // namespace Runtime
