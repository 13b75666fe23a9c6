/*
 * Feeds a heat map with generated points and shows their count in a text. Start finds the map,
 * binds the two buttons and makes a first set. GenerateTestData replaces the map's whole list,
 * while AddRandomPoint appends to it.
 */
#include "UI/Components/RadarHeatmapDemo.h"

#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/RadarHeatmap.h"

#include <fmt/format.h>

namespace Zove::UI::Components {

namespace {
const Runtime::Logger kLog("RadarHeatmapDemo");
}

void RadarHeatmapDemo::Start() {
    // A map assigned beforehand wins over one on the same object.
    if (!heatmap)
        if (auto* own = GetComponent<RadarHeatmap>())
            heatmap = own->WeakAs<RadarHeatmap>();
    if (auto* b = generateButton.Get())
        b->onClick.AddListener(Guard([this] { GenerateTestData(); }));
    if (auto* b = clearButton.Get())
        b->onClick.AddListener(Guard([this] { ClearData(); }));
    GenerateTestData();
}

void RadarHeatmapDemo::OnDestroy() {
    // Clears every listener on the button, including any added elsewhere.
    if (auto* b = generateButton.Get())
        b->onClick.RemoveAllListeners();
    if (auto* b = clearButton.Get())
        b->onClick.RemoveAllListeners();
}

void RadarHeatmapDemo::GenerateTestData() {
    auto* map = heatmap.Get();
    if (!map)
        return;
    auto points = std::make_shared<std::vector<RadarHeatmap::HeatmapData>>();
    if (randomData) {
        // The random set stays within 30 degrees either side of 90, straight ahead, while
        // AddRandomPoint covers the full 0 to 180.
        std::uniform_real_distribution<float> angle(60.f, 120.f), distance(0.1f, 1.f);
        for (int32_t i = 0; i < testDataCount; ++i)
            points->emplace_back(angle(_random), distance(_random));
    } else {
        // Seven fixed points, whatever testDataCount says. The first entry names the pair type,
        // which lets the others be bare braces.
        for (auto [a, d] : {std::pair{0.f, 0.3f},
                            {30.f, 0.5f},
                            {60.f, 0.7f},
                            {90.f, 0.4f},
                            {120.f, 0.6f},
                            {150.f, 0.8f},
                            {180.f, 0.2f}})
            points->emplace_back(a, d);
    }
    // Read before the move, which leaves points null.
    const auto count = points->size();
    map->SetData(std::move(points));
    ShowCount();
    kLog.Info("生成了 {} 个测试数据点", count);
}

void RadarHeatmapDemo::ClearData() {
    if (auto* map = heatmap.Get())
        map->ClearData();
    if (auto* t = infoText.Get())
        t->text = "数据已清除";
    kLog.Info("数据已清除");
}

void RadarHeatmapDemo::AddRandomPoint() {
    auto* map = heatmap.Get();
    if (!map)
        return;
    std::uniform_real_distribution<float> angle(0.f, 180.f), distance(0.1f, 1.f);
    map->AddDataPoint({angle(_random), distance(_random)});
    ShowCount();
}

void RadarHeatmapDemo::ShowCount() {
    if (auto* t = infoText.Get(); t && heatmap)
        t->text = fmt::format("数据点数量: {}", heatmap->GetDataPointCount());
}

} // namespace Zove::UI::Components
