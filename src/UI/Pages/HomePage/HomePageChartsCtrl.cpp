/*
 * Loads the home page's kill charts from the cloud for the selected device. ChangeChart switches
 * tabs and bar charts, stores the period in nowChartIndex and starts Init, which awaits the kill
 * count and then today's heat map points under one overlay. nowChartIndex may change while a
 * request is under way, so the count reply is compared with the period it was asked for before
 * anything is drawn. _busy counts the overlays of overlapping refreshes, so each is given back
 * once.
 */
#include "UI/Pages/HomePage/HomePageChartsCtrl.h"
#include "Managers/DataBase/JsonRecord.h"

#include "Managers/DataBase/StatisticsRecords.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Platform/Http/UrlText.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/Barchart.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/RadarHeatmap.h"
#include "UI/Pages/HomePage/HomePageRelay.h"

#include <algorithm>
#include <ctime>
#include <exception>

#include <fmt/format.h>

namespace Zove::UI::Pages {

namespace {

using Components::LoadingUI;

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string Escaped(std::string_view value) {
    return Platform::UrlText::EscapeComponent(value);
}

} // namespace

// These words become part of the request path. A new period needs a case here and in BarCount, a
// higher PERIOD_COUNT, and its own bar chart and pair of tabs.
std::string_view HomePageChartsCtrl::TimeTypeName(TimeType type) {
    switch (type) {
    case TimeType::daily:
        return "daily";
    case TimeType::weekly:
        return "weekly";
    case TimeType::monthly:
        return "monthly";
    case TimeType::annual:
        return "annual";
    }
    return "daily";
}

// The number of bars drawn whatever the reply holds; a month has 31 slots even when it is shorter.
int HomePageChartsCtrl::BarCount(TimeType type) {
    switch (type) {
    case TimeType::daily:
        return 24;
    case TimeType::weekly:
        return 7;
    case TimeType::monthly:
        return 31;
    case TimeType::annual:
        return 12;
    }
    return 0;
}

// Empty when no device is selected or it has no MAC; both requests then end without being sent.
std::string HomePageChartsCtrl::DeviceMac() {
    const auto& device = HomePageRelay::SelectedDevice();
    return device ? device->ble_mac.value_or("") : std::string();
}

Runtime::Task<> HomePageChartsCtrl::Init() {
    ++_busy;
    LoadingUI::Show();
    try {
        // A refused or empty count reply leaves its chart as it was; the heat map is asked for anyway.
        co_await GetKillCount();
        co_await GetKillRecords();
    } catch (const std::exception& e) {
        _log.Error("Init 异常: {}", e.what());
    }
    if (_busy > 0) {
        --_busy;
        LoadingUI::Hide();
    }
}

void HomePageChartsCtrl::OnDestroy() {
    // A refresh that can no longer finish gives back the overlay it showed.
    while (_busy > 0) {
        --_busy;
        LoadingUI::Hide();
    }
}

void HomePageChartsCtrl::ChangeChart(int index) {
    if (index < 0 || index >= PERIOD_COUNT) {
        _log.Warning("无效的图表序号: {}", index);
        return;
    }
    for (int i = 0; i < static_cast<int>(changeChartBtns.size()); ++i) {
        auto* tab = changeChartBtns[static_cast<size_t>(i)].Get();
        if (!tab)
            continue;
        // The first four entries are the selected looks, the next four the normal ones, and
        // exactly one of each pair is on. For index 1, entries 1, 4, 6 and 7 are shown, while 0,
        // 2, 3 and 5 are hidden.
        tab->SetActive(i < PERIOD_COUNT ? i == index : i != index + PERIOD_COUNT);
    }
    for (int i = 0; i < static_cast<int>(barcharts.size()); ++i)
        if (auto* chart = barcharts[static_cast<size_t>(i)].Get())
            chart->GetObject().SetActive(i == index);
    // The period must be set before Init, because GetKillCount reads it when it builds its
    // request. Init is started and not awaited, so this method can return before the replies
    // arrive.
    nowChartIndex = static_cast<TimeType>(index);
    Init();
}

Runtime::Task<bool> HomePageChartsCtrl::GetKillCount() {
    auto* network = Network::NetworkCtrl::Instance();
    const std::string mac = DeviceMac();
    if (!network || mac.empty())
        co_return false;
    // Copied before the await, since the user may pick another tab while the request is out.
    const TimeType asked = nowChartIndex;
    const std::tm today = LocalNow();
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections; tm_mon 0 is printed
    // as 01.
    const std::string date =
        fmt::format("{:04}-{:02}-{:02}", today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
    using Reply = Managers::ResponseModels::KillCountDataResponse;
    const std::string path = Network::CloudApi::KillCount(Escaped(mac), TimeTypeName(asked), Escaped(date));
    const auto response = co_await network->Get<Reply>(path);
    bool drawn = false;
    // Captures by reference: asked and drawn live in this coroutine, and drawn is read right after
    // the call.
    Network::ResponseCodeHandler::HandleResponse<Reply>(response, [&](const Reply& reply) {
        if (!reply.data) {
            _log.Warning("灭蚊数量回复缺少数据");
            return;
        }
        if (asked != nowChartIndex) {
            // The user has moved on to another period: this reply belongs to a chart not shown.
            _log.Info("丢弃过期的灭蚊数量回复: {}", TimeTypeName(asked));
            return;
        }
        if (auto* total = totalText.Get())
            total->text = std::to_string(reply.data->total_count);
        const auto& stats = reply.data->stats;
        // Missing entries stay 0 and surplus ones are dropped: a weekly reply with 5 stats gives 5
        // counts followed by two zeros.
        std::vector<int32_t> values(static_cast<size_t>(BarCount(asked)), 0);
        for (size_t i = 0; stats && i < values.size() && i < stats->size(); ++i)
            values[i] = (*stats)[i].count;
        const auto slot = static_cast<size_t>(asked);
        // The enum value is also the position in barcharts; if the template lists fewer charts,
        // the total is still updated.
        if (slot < barcharts.size()) {
            if (auto* chart = barcharts[slot].Get()) {
                chart->Init(values);
                chart->GetObject().SetActive(true);
            }
        }
        drawn = true;
    });
    co_return drawn;
}

Runtime::Task<> HomePageChartsCtrl::GetKillRecords() {
    auto* network = Network::NetworkCtrl::Instance();
    const std::string mac = DeviceMac();
    if (!network || mac.empty())
        co_return;
    const std::tm now = LocalNow();
    const std::string day = fmt::format("{:04}-{:02}-{:02}", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
    const std::string start = day + " 00:00:00";
    // Uses the same clock reading as the day above, so the range cannot run across midnight
    // between two calls. The heat map covers today up to now, whichever period the bars show.
    const std::string end = fmt::format("{} {:02}:{:02}:{:02}", day, now.tm_hour, now.tm_min, now.tm_sec);
    using Reply = Managers::ResponseModels::HeatmapDataListResponse;
    // The times hold a space: escaped, or the request could not even be sent.
    const std::string path = Network::CloudApi::Heatmap(Escaped(mac), Escaped(start), Escaped(end));
    const auto response = co_await network->Get<Reply>(path);
    Network::ResponseCodeHandler::HandleResponse<Reply>(response, [this](const Reply& reply) {
        auto* map = radarHeatmap.Get();
        if (!map)
            return;
        if (!reply.data) {
            _log.Warning("热力图回复缺少数据");
            return;
        }
        const auto& points = reply.data->points;
        // An empty list means no kills today and clears the map, whereas a reply without data
        // leaves the old points in place.
        if (!points || points->empty()) {
            map->ClearData();
            return;
        }
        auto list = std::make_shared<std::vector<Components::RadarHeatmap::HeatmapData>>();
        list->reserve(points->size());
        // Shifts the angle so that straight ahead, 0, becomes 90, and limits it to 0 to 180: -30
        // gives 60, and -100 gives 0. Distance becomes a share of the detection range, so 3 metres
        // gives 0.5; it is not limited here.
        for (const auto& p : *points)
            list->emplace_back(std::clamp(p.angle + 90.0f, 0.0f, 180.0f),
                               p.distance / DETECTION_RANGE_METRES);
        map->SetData(list);
    });
}

} // namespace Zove::UI::Pages
