/*
 * Keeps a shared list of points and a pool of cloned markers, and places each marker from its
 * point's angle and distance. SetData, ClearData and SetRadius run RefreshHeatmap, which pairs
 * points and markers by index over the whole list, while AddDataPoint clones a single marker and
 * leaves the others alone.
 */
#include "UI/Components/RadarHeatmap.h"

#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace Zove::UI::Components {

namespace {
const Runtime::Logger kLog("RadarHeatmap");
}

RadarHeatmap::HeatmapData::HeatmapData(float a, float d, std::any data)
    : angle(std::clamp(a, 0.f, 180.f)), distance(std::clamp(d, 0.f, 1.f)), customData(std::move(data)) {}

void RadarHeatmap::Awake() {
    if (!radarBackground)
        if (auto* own = GetComponent<Runtime::Image>())
            radarBackground = own->WeakAs<Runtime::Image>();
}

Runtime::Vector2 RadarHeatmap::CalculatePosition(float angle, float distance) const {
    // Angles run from left to right over the top: at full distance 0 gives (-radius, 0) and 180
    // gives (radius, 0). With radius 200, angle 90 and distance 0.5 give about (0, 100).
    const float theta = (180.f - angle) * 0.017453292f;
    return {std::cos(theta) * distance * radius, std::sin(theta) * distance * radius};
}

void RadarHeatmap::SetData(DataList data) {
    // A null list becomes an empty one, because the other methods dereference dataPoints
    // unchecked.
    dataPoints = data ? std::move(data) : std::make_shared<std::vector<HeatmapData>>();
    RefreshHeatmap();
}

void RadarHeatmap::AddDataPoint(HeatmapData point) {
    dataPoints->push_back(point);
    CreateMarker(point);
}

void RadarHeatmap::ClearData() {
    // Empties the list itself, so a caller that shares it sees its points go too.
    dataPoints->clear();
    RefreshHeatmap();
}

void RadarHeatmap::SetRadius(float newRadius) {
    radius = newRadius;
    RefreshHeatmap();
}

int RadarHeatmap::GetDataPointCount() const {
    return static_cast<int>(dataPoints->size());
}

std::optional<RadarHeatmap::HeatmapData> RadarHeatmap::GetDataPoint(int index) const {
    if (index < 0 || index >= GetDataPointCount())
        return std::nullopt;
    return (*dataPoints)[static_cast<size_t>(index)];
}

void RadarHeatmap::Place(Runtime::Object& marker, const HeatmapData& point) const {
    if (auto* rect = marker.GetComponent<Runtime::RectTransform>())
        rect->anchoredPosition = CalculatePosition(point.angle, point.distance);
}

void RadarHeatmap::CreateMarker(const HeatmapData& point) {
    Runtime::Object* marker = heatPointTemplate.Get();
    if (!marker) {
        kLog.Error("热力点预制体未设置！");
        return;
    }
    // Without a container the markers become children of this object.
    Runtime::Object* container = heatPointContainer ? &heatPointContainer->GetObject() : &GetObject();
    Runtime::Object* copy = Runtime::ObjectCloner::Clone(*marker, container);
    if (!copy)
        return;
    Place(*copy, point);
    // A hidden template stays hidden; every marker that shows a point is shown.
    copy->SetActive(true);
    heatPointPool.push_back(copy->Weak());
}

void RadarHeatmap::RefreshHeatmap() {
    // Copied first: the caller's list may grow while markers are made.
    const auto points = *dataPoints;
    // Markers already shown stay on (only moved), so new points of the same count change no tree.
    for (size_t i = points.size(); i < heatPointPool.size(); ++i)
        if (auto* o = heatPointPool[i].Get())
            o->SetActive(false);
    // With five markers and three points, the loop above hides markers 3 and 4 and this one moves
    // 0 to 2. With seven points, five markers are moved and two are cloned.
    for (size_t i = 0; i < points.size(); ++i) {
        if (i < heatPointPool.size()) {
            if (auto* o = heatPointPool[i].Get()) {
                Place(*o, points[i]);
                o->SetActive(true);
            }
        } else {
            CreateMarker(points[i]);
        }
    }
}

} // namespace Zove::UI::Components
