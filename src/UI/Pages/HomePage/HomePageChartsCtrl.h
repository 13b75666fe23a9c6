#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"

#include <string>
#include <string_view>
#include <vector>

namespace Runtime {
class Object;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {
class Barchart;
class RadarHeatmap;
} // namespace Zove::UI::Components

namespace Zove::UI::Pages {

// The kill charts of the home page: the bars of one of four periods with its total, and today's
// kills on the heat map, both read back from the cloud for the page's selected device.
class HomePageChartsCtrl : public Runtime::Component {
public:
    enum class TimeType { daily = 0, weekly = 1, monthly = 2, annual = 3 };
    static constexpr int PERIOD_COUNT = 4;
    static constexpr float DETECTION_RANGE_METRES = 6.0f;

    TimeType nowChartIndex = TimeType::daily;
    std::vector<Runtime::WeakRef<Components::Barchart>> barcharts;
    Runtime::WeakRef<Components::RadarHeatmap> radarHeatmap;
    Runtime::WeakRef<Runtime::Text> totalText;
    // 0-3 the selected look of the period tabs, 4-7 their normal look.
    std::vector<Runtime::WeakRef<Runtime::Object>> changeChartBtns;

    static std::string_view TimeTypeName(TimeType type);
    static int BarCount(TimeType type);

    Runtime::Task<> Init();
    void ChangeChart(int index);
    // Each request draws only into the period it was made for, so a late reply never lands in another.
    Runtime::Task<bool> GetKillCount();
    Runtime::Task<> GetKillRecords();

private:
    // The selected device's MAC, empty without one.
    static std::string DeviceMac();
    int _busy = 0;
    Runtime::Logger _log{"HomePageChartsCtrl"};

protected:
    void OnDestroy() override;
};

} // namespace Zove::UI::Pages
