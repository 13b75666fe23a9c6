#pragma once

#include "Runtime/Component.h"

namespace Runtime {

// Overrides what layout groups read from a child. Negative sizes mean "not set".
class LayoutElement : public Component {
public:
    bool ignoreLayout = false;
    float preferredWidth = -1.f;
    float preferredHeight = -1.f;
};

} // namespace Runtime
