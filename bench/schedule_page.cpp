// The schedule list opened from the home page with five tasks, as main() runs the app against
// the stand-in cloud and the installation's simulated device, on the manual clock at 120 frames
// a second with a headless screen: from the tap's call to the list's first drawn frame with its
// five rows filled (goal below 30 ms). The rows are filled as the device's answer fills them.
// The home bundle keeps the templates it has read and the pictures it has decoded; with
// freshBundle each round opens it afresh (not timed), as the first opening after start meets it.
#include "App/AppScreen.h"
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
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "UI/Pages/HomePage/ScheduleSetting/ScheduleSettingPage.h"
#include "UI/UIManager.h"
#include "cloud/CloudServer.h"
#include "cloud/DemoSeed.h"

#include "HomeApp.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Zove::Bluetooth::Protocol::ScheduleTask;
using Zove::Bluetooth::Protocol::ScheduleTaskMode;
using Zove::UI::UIManager;
using Zove::UI::Pages::HomePageCtrl;
using Zove::UI::Pages::ScheduleSettingPage;

constexpr double FRAME = 1.0 / 120.0;

std::vector<ScheduleTask> FiveTasks() {
    std::vector<ScheduleTask> tasks;
    for (int i = 0; i < 5; ++i) {
        ScheduleTask t;
        t.Enabled = i % 2 == 0;
        t.StartHour = static_cast<uint8_t>(6 + 3 * i);
        t.EndHour = static_cast<uint8_t>(8 + 3 * i);
        t.EndMinute = 30;
        t.Mode = static_cast<ScheduleTaskMode>(i % 3);
        t.Repeat = static_cast<uint8_t>(0x7F >> i);
        tasks.push_back(t);
    }
    return tasks;
}

void BM_ScheduleListOpenToFirstFrame(benchmark::State& state) {
    const bool fresh = state.range(0) != 0;
    HomeApp app;
    if (!app.Start()) {
        state.SkipWithError(app.error.c_str());
        return;
    }
    const auto tasks = FiveTasks();
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            HomeApp::ReopenBundle(ScheduleSettingPage::BUNDLE);
            state.ResumeTiming();
        }
        auto* home = HomePageCtrl::Instance();
        const int64_t drawn = app.display->FramesDrawn();
        home->ShowScheduleSettingPage();
        auto* page = home->GetObject().GetComponentInChildren<ScheduleSettingPage>();
        if (!page) {
            state.SkipWithError("the schedule page did not open");
            break;
        }
        page->UpdateScheduleUI(tasks);
        if (!app.Until([&] { return app.display->FramesDrawn() > drawn; })) {
            state.SkipWithError("the schedule page was not drawn");
            break;
        }
        state.PauseTiming();
        // Its own read's answer, then closed again as the close button does.
        for (int i = 0; i < 30; ++i)
            app.Step();
        page->ClosePage();
        for (int i = 0; i < 30; ++i)
            app.Step();
        state.ResumeTiming();
    }
}

// Our own share of the above: building the page from its template and filling the rows, without
// the frame (layout and the headless software rasteriser).
void BM_ScheduleListBuildAndFill(benchmark::State& state) {
    HomeApp app;
    if (!app.Start()) {
        state.SkipWithError(app.error.c_str());
        return;
    }
    const auto tasks = FiveTasks();
    for (auto _ : state) {
        auto* home = HomePageCtrl::Instance();
        home->ShowScheduleSettingPage();
        auto* page = home->GetObject().GetComponentInChildren<ScheduleSettingPage>();
        if (!page) {
            state.SkipWithError("the schedule page did not open");
            break;
        }
        page->UpdateScheduleUI(tasks);
        state.PauseTiming();
        page->ClosePage();
        for (int i = 0; i < 30; ++i)
            app.Step();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ScheduleListOpenToFirstFrame)
    ->ArgName("freshBundle")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_ScheduleListBuildAndFill)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
