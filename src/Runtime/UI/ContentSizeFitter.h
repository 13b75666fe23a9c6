#pragma once

#include "Runtime/Component.h"

namespace Runtime {

// Sizes its own rectangle to what its content asks for: the layout group's children, or the
// graphic (a text's extent, a sprite's pixels).
class ContentSizeFitter : public Component {
public:
    enum class FitMode { Unconstrained, PreferredSize };

    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void Fit();
};

} // namespace Runtime
