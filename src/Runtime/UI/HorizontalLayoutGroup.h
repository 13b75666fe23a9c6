/*
 * Fixes the shared line layout to axis 0, so children run left to right.
 */
#pragma once

#include "Runtime/UI/HorizontalOrVerticalLayoutGroup.h"

namespace Runtime {

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(0) {}
};

} // namespace Runtime
