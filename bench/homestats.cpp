// The home page's statistics work, with the app, the stand-in cloud on loopback and a simulated
// device of its own, on the manual clock at 120 frames a second with a headless screen:
// - upload: 10,000 kill records pulled from the device and uploaded in batches, the app's
//   (main thread's) CPU time from the pull to the last batch's answer (goal below 200 ms);
// - charts: one frame in which the four bar charts and a heat map of 1,000 points are given new
//   data and drawn (goal below 4 ms); drawn as the app draws (what changed), and once more with
//   the whole screen redrawn every frame for comparison.
#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Platform/Ble/SimulatedBleCentral.h"
#include "Platform/Ble/SimulatedDevice.h"
#include "UI/Components/Barchart.h"
#include "UI/Components/RadarHeatmap.h"
#include "UI/Pages/HomePage/HomePageChartsCtrl.h"

#include "HomeApp.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using Zove::UI::Pages::HomePageCtrl;

constexpr int RECORDS = 10000;
constexpr int HEAT_POINTS = 1000;

// The signed-in home app linked to a simulated device of its own, whose kill records it sets.
struct StatsApp : HomeApp {
    std::shared_ptr<Platform::SimulatedBleCentral> sim = Platform::SimulatedBleCentral::Create();
    std::shared_ptr<Platform::SimulatedDevice> device = std::make_shared<Platform::SimulatedDevice>();

    bool Start(int records) {
        device->killRecords = Platform::SimulatedDevice::SampleKillRecords(records);
        Platform::SimulatedBleCentral::Peripheral p;
        p.address = "7C:DF:A1:00:00:01";
        p.name = "Zove-001";
        p.manufacturerData =
            Platform::SimulatedBleCentral::ManufacturerData(ZoveCloud::DemoSeed::HOME_DEVICE_MAC);
        p.device = device;
        sim->AddPeripheral(p);
        const bool started = HomeApp::Start([this] {
            auto* root = Runtime::Object::Create("BLE");
            auto* bt = root->AddComponent<Zove::Bluetooth::BluetoothManager>(
                sim, std::shared_ptr<Platform::IBluetoothAdapter>(sim));
            root->AddComponent<Zove::Bluetooth::BLECommunicationManager>(
                bt->WeakAs<Zove::Bluetooth::BluetoothManager>());
        });
        if (!started)
            return false;
        if (!Until([] { return !HomePageCtrl::Instance()->IsPullingRecords(); }))
            return Fail("the home page did not finish its record pull");
        return true;
    }
};

void BM_UploadPulledKillRecords(benchmark::State& state) {
    StatsApp app;
    if (!app.Start(0)) {
        state.SkipWithError(app.error.c_str());
        return;
    }
    app.device->killRecords = Platform::SimulatedDevice::SampleKillRecords(RECORDS);
    for (auto _ : state) {
        auto* page = HomePageCtrl::Instance();
        const size_t before = app.cloud.Requests().Count("POST", "/api/v1/stats/device/records");
        page->OnGetAllMosquitoDataClick();
        const size_t batches = (RECORDS + 499) / 500;
        if (!app.Until([&] {
                return !page->IsPullingRecords() &&
                       app.cloud.Requests().Count("POST", "/api/v1/stats/device/records") >=
                           before + batches &&
                       Platform::HttpClient::Main().ActiveCount() == 0;
            })) {
            state.SkipWithError("the records were not uploaded");
            break;
        }
        state.PauseTiming();
        app.cloud.State().With([](ZoveCloud::CloudData& d) { d.killRecords.clear(); });
        for (int i = 0; i < 30; ++i)
            app.Step();
        state.ResumeTiming();
    }
    state.counters["records"] = RECORDS;
}

// New data for all four charts and the heat map, then one frame; with `wholeScreen` the frame
// redraws the whole screen, else only what the new data changed (as the app draws).
void ChartsFrame(benchmark::State& state, bool wholeScreen) {
    StatsApp app;
    if (!app.Start(0)) {
        state.SkipWithError(app.error.c_str());
        return;
    }
    auto* charts = HomePageCtrl::Instance()->chartsCtrl.Get();
    if (!charts || charts->barcharts.size() < 4 || !charts->radarHeatmap) {
        state.SkipWithError("the home page has no charts");
        return;
    }
    for (auto& chart : charts->barcharts)
        chart->GetObject().SetActive(true);
    int round = 0;
    int64_t pixels = 0, frames = 0;
    for (auto _ : state) {
        ++round;
        for (int c = 0; c < 4; ++c) {
            const int bars = Zove::UI::Pages::HomePageChartsCtrl::BarCount(
                static_cast<Zove::UI::Pages::HomePageChartsCtrl::TimeType>(c));
            std::vector<int32_t> values(static_cast<size_t>(bars));
            for (int i = 0; i < bars; ++i)
                values[static_cast<size_t>(i)] = (i * 7 + round) % 40;
            charts->barcharts[static_cast<size_t>(c)]->Init(values);
        }
        auto points = std::make_shared<std::vector<Zove::UI::Components::RadarHeatmap::HeatmapData>>();
        for (int i = 0; i < HEAT_POINTS; ++i)
            points->emplace_back(static_cast<float>((i * 37 + round) % 180),
                                 static_cast<float>(i % 100) / 100.0f);
        charts->radarHeatmap->SetData(points);
        if (wholeScreen)
            app.display->Invalidate();
        app.Step();
        pixels += app.display->LastDrawnPixels();
        ++frames;
    }
    state.counters["drawnPixels"] = frames ? static_cast<double>(pixels) / static_cast<double>(frames) : 0.0;
}

void BM_ChartsAndHeatmapFrame(benchmark::State& state) {
    ChartsFrame(state, false);
}

void BM_ChartsAndHeatmapWholeScreenFrame(benchmark::State& state) {
    ChartsFrame(state, true);
}

BENCHMARK(BM_UploadPulledKillRecords)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ChartsAndHeatmapFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ChartsAndHeatmapWholeScreenFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
