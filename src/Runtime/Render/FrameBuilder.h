#pragma once

#include "Runtime/Render/DrawCommand.h"

#include <vector>

namespace Runtime {

// The draw commands of the whole screen: layout first, then every root canvas in order.
class FrameBuilder {
public:
    static std::vector<DrawCommand> Build();
};

} // namespace Runtime
