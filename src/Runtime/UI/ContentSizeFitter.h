#pragma once

#include "Runtime/UI/TrackedComponent.h"

namespace Runtime {

// Sizes its own rectangle to what its content asks for: the layout group's children, or the
// graphic (a text's extent, a sprite's pixels).
class ContentSizeFitter : public TrackedComponent {
public:
    using Kind = ContentSizeFitter;
    static inline const uint32_t KIND_BIT = NewKindBit();
    ContentSizeFitter() { AddKind(KIND_BIT); }

    enum class FitMode { Unconstrained, PreferredSize };

    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void Fit();

    uint64_t Settings() const override { return SettingsHash().Add(horizontalFit).Add(verticalFit).Value(); }
};

} // namespace Runtime
