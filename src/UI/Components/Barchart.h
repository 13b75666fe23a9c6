#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"

#include <cstdint>
#include <vector>

namespace Runtime {
class Object;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {

// One bar per value, scaled to the list's largest value rounded up to a multiple of 3, with
// three labels on the value axis. A bar is a copy of `sonTemplate` whose image fill is its height.
class Barchart : public Runtime::Component {
public:
    int32_t dataCount = 10;
    std::vector<int32_t> data;
    // Bottom to top, at least 3.
    std::vector<Runtime::WeakRef<Runtime::Text>> yAxisTexts;
    Runtime::WeakRef<Runtime::Object> sonTemplate;
    Runtime::WeakRef<Runtime::Object> parent;

    // Rebuilds the bars; an empty list only removes the old ones. Values missing past the end of
    // the list count as 0.
    void Init(const std::vector<int32_t>& values);
    // The top of the value axis for these values.
    static float AxisTop(const std::vector<int32_t>& values);

    void Start() override;
};

} // namespace Zove::UI::Components
