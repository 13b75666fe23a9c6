#pragma once

#include "Runtime/UI/TrackedComponent.h"

namespace Runtime {

// Overrides what layout groups read from a child. Negative sizes mean "not set".
class LayoutElement : public TrackedComponent {
public:
    using Kind = LayoutElement;
    static inline const uint32_t KIND_BIT = NewKindBit();
    LayoutElement() { AddKind(KIND_BIT); }

    bool ignoreLayout = false;
    float preferredWidth = -1.f;
    float preferredHeight = -1.f;

    uint64_t Settings() const override {
        return SettingsHash().Add(ignoreLayout).Add(preferredWidth).Add(preferredHeight).Value();
    }
};

} // namespace Runtime
