#pragma once

#include "Runtime/Component.h"

namespace Runtime {

// Clips the drawing and the pointer rays of the children to this object's rectangle (its
// screen bounds). The object's own graphic is drawn unless showMaskGraphic is off.
class Mask : public Component {
public:
    bool showMaskGraphic = true;
};

} // namespace Runtime
