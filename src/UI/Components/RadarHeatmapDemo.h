#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"

#include <cstdint>
#include <random>

namespace Runtime {
class Button;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {

class RadarHeatmap;

// Drives a heat map on its own with made-up points, for template previews.
class RadarHeatmapDemo : public Runtime::Component {
public:
    Runtime::WeakRef<RadarHeatmap> heatmap;
    Runtime::WeakRef<Runtime::Button> generateButton;
    Runtime::WeakRef<Runtime::Button> clearButton;
    Runtime::WeakRef<Runtime::Text> infoText;
    int32_t testDataCount = 5;
    bool randomData = true;

    void GenerateTestData();
    void ClearData();
    void AddRandomPoint();

    void Start() override;
    void OnDestroy() override;

private:
    void ShowCount();
    std::mt19937 _random{std::random_device{}()};
};

} // namespace Zove::UI::Components
