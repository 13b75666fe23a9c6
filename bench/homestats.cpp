// The home page's statistics work, with the app, the stand-in cloud on loopback and a simulated
// device of its own, on the manual clock at 120 frames a second with a headless screen:
// - upload: 10,000 kill records pulled from the device and uploaded in batches, the app's
//   (main thread's) CPU time from the pull to the last batch's answer (goal below 200 ms);
// - charts: one frame in which the four bar charts and a heat map of 1,000 points are given new
//   data and drawn (goal below 4 ms).
#include "App/AppScreen.h"
#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Platform/Ble/SimulatedBleCentral.h"
#include "Platform/Ble/SimulatedDevice.h"
#include "Platform/Files.h"
#include "Platform/Http/HttpClient.h"
#include "Platform/InstallationSettings.h"
#include "Platform/Preferences.h"
#include "Platform/Reachability/Reachability.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Display.h"
#include "Runtime/Render/FontLibrary.h"
#include "UI/Components/Barchart.h"
#include "UI/Components/RadarHeatmap.h"
#include "UI/Pages/HomePage/HomePageChartsCtrl.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "cloud/CloudServer.h"
#include "cloud/DemoSeed.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using Zove::UI::Pages::HomePageCtrl;

constexpr double FRAME = 1.0 / 120.0;
constexpr int RECORDS = 10000;
constexpr int HEAT_POINTS = 1000;

struct Folder {
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zove-bench-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data()))
            path = made;
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

struct StatsApp {
    Folder data, prefs;
    ZoveCloud::CloudServer cloud;
    Runtime::HeadlessDriver driver{FRAME};
    std::unique_ptr<Runtime::Display> display;
    std::shared_ptr<Platform::SimulatedBleCentral> sim = Platform::SimulatedBleCentral::Create();
    std::shared_ptr<Platform::SimulatedDevice> device = std::make_shared<Platform::SimulatedDevice>();
    std::string error;

    void Step() { driver.Step(1, Platform::HttpClient::Main().ActiveCount() > 0 ? 0.0 : FRAME); }
    bool Until(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            Step();
        }
        return true;
    }

    bool Start(int records) {
        Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Error);
        ::setenv("ZOVE_DATA_DIR", data.path.c_str(), 1);
        ::setenv("ZOVE_SHIPPED_DIR", ZOVE_BUILT_SHIPPED_DIR, 0);
        Platform::Reachability::SetOverride(Platform::Reachability::Status::ReachableViaLocalAreaNetwork);
        Platform::Preferences::ReplaceInstance(Platform::Preferences::Open(prefs.path));
        if (cloud.Start() == 0)
            return Fail("the stand-in cloud did not start");
        cloud.State().SetBundleDir(ZOVE_BUILT_SHIPPED_DIR);
        const std::string user = cloud.State().AddUser({.email = "bench@zove.test", .pin = "135790"});
        cloud.State().AddDevice({ZoveCloud::DemoSeed::HOME_DEVICE_MAC, "Zove", user, false});
        Platform::Preferences::Instance().SetSealedString("token", cloud.State().IssueToken(user));

        device->killRecords = Platform::SimulatedDevice::SampleKillRecords(records);
        Platform::SimulatedBleCentral::Peripheral p;
        p.address = "7C:DF:A1:00:00:01";
        p.name = "Zove-001";
        p.manufacturerData =
            Platform::SimulatedBleCentral::ManufacturerData(ZoveCloud::DemoSeed::HOME_DEVICE_MAC);
        p.device = device;
        sim->AddPeripheral(p);
        auto* root = Runtime::Object::Create("BLE");
        auto* bt = root->AddComponent<Zove::Bluetooth::BluetoothManager>(
            sim, std::shared_ptr<Platform::IBluetoothAdapter>(sim));
        root->AddComponent<Zove::Bluetooth::BLECommunicationManager>(
            bt->WeakAs<Zove::Bluetooth::BluetoothManager>());

        auto loaded = Platform::InstallationSettings::LoadShipped();
        if (!loaded)
            return Fail(loaded.error);
        Platform::InstallationSettings settings = *loaded.settings;
        settings.serverBaseUrl = cloud.BaseUrl();
        settings.serverBaseUrls = {cloud.BaseUrl(), cloud.BaseUrl()};
        Runtime::FontLibrary::SetFontPath(settings.fontPath);
        display = Runtime::Display::Create({.headless = true});
        if (!display)
            return Fail("no headless screen");
        display->Attach(driver.App());
        if (!Zove::AppScreen::Build(settings))
            return Fail("the main screen was not built");
        if (!Until([] {
                auto* page = HomePageCtrl::Instance();
                return page && page->hasBluetooth && !page->isQueryingStatus && !page->IsPullingRecords() &&
                       !page->isDeviceStateInitializing;
            }))
            return Fail("the home page did not link to the device");
        if (auto* plane = HomePageCtrl::Instance()->LockButtonPlane.Get())
            plane->SetActive(false);
        return true;
    }

    bool Fail(std::string why) {
        error = std::move(why);
        return false;
    }

    ~StatsApp() {
        Zove::AppScreen::Unwire();
        display.reset();
        cloud.Stop();
        Platform::Files::WaitForWorker(std::chrono::seconds(5));
        Platform::Preferences::ReplaceInstance(nullptr);
        Platform::Reachability::SetOverride(std::nullopt);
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

void BM_ChartsAndHeatmapFrame(benchmark::State& state) {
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
        app.display->Invalidate();
        app.Step();
    }
}

BENCHMARK(BM_UploadPulledKillRecords)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ChartsAndHeatmapFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
