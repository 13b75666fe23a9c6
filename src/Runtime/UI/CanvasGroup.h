#pragma once

#include "Runtime/Component.h"

namespace Runtime {

// Multiplies the alpha of everything drawn in this subtree (groups nest by multiplying).
class CanvasGroup : public Component {
public:
    float alpha = 1.f;
};

} // namespace Runtime
