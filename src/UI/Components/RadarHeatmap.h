#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Math.h"

#include <any>
#include <memory>
#include <optional>
#include <vector>

namespace Runtime {
class Image;
class Object;
class RectTransform;
} // namespace Runtime

namespace Zove::UI::Components {

// One marker per kill on the half-disc in front of the device: its direction from the centre is
// the kill's angle, its distance from the centre the kill's distance (a fraction of `radius`).
class RadarHeatmap : public Runtime::Component {
public:
    struct HeatmapData {
        // Held within 0 .. 180 degrees and 0 .. 1.
        HeatmapData(float angle, float distance, std::any customData = {});
        float angle = 0.f;
        float distance = 0.f;
        std::any customData;
    };
    // Shared with the caller, who may keep filling it; the map shows the list it was given.
    using DataList = std::shared_ptr<std::vector<HeatmapData>>;

    Runtime::WeakRef<Runtime::Image> radarBackground;
    float radius = 200.f;
    Runtime::WeakRef<Runtime::Object> heatPointTemplate;
    DataList dataPoints = std::make_shared<std::vector<HeatmapData>>();
    std::vector<Runtime::WeakRef<Runtime::Object>> heatPointPool;
    Runtime::WeakRef<Runtime::RectTransform> heatPointContainer;

    void SetData(DataList data);
    void AddDataPoint(HeatmapData point);
    void ClearData();
    void SetRadius(float newRadius);
    Runtime::Vector2 CalculatePosition(float angle, float distance) const;
    int GetDataPointCount() const;
    std::optional<HeatmapData> GetDataPoint(int index) const;

    void Awake() override;

private:
    void RefreshHeatmap();
    void CreateMarker(const HeatmapData& point);
    void Place(Runtime::Object& marker, const HeatmapData& point) const;
};

} // namespace Zove::UI::Components
