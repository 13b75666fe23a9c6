/*
 * Fixes the shared layout group's constructor argument to 1 and adds nothing else.
 */
#pragma once

#include "Runtime/UI/HorizontalOrVerticalLayoutGroup.h"

namespace Runtime {

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(1) {}
};

} // namespace Runtime
