// The home page with a linked device, as main() runs it against the stand-in cloud on loopback
// and the installation's simulated device, on the manual clock at 120 frames a second with a
// headless screen:
// - idle: the CPU time of one frame (goal below 0.5 ms), and how many frames drew (a frame in
//   which nothing changed draws nothing);
// - open: from asking for the home page, its bundle already loaded, to its first drawn frame
//   (goal below 50 ms). The bundle keeps the templates it has read and the pictures it has
//   decoded, so an opening after the first finds them ready; the first opening after start, with
//   the home bundle freshly opened, is measured too.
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

namespace {

using Zove::UI::UIManager;
using Zove::UI::Pages::HomePageCtrl;

constexpr double FRAME = 1.0 / 120.0;

void BM_HomePageIdleFrame(benchmark::State& state) {
    HomeApp app;
    if (!app.Start()) {
        state.SkipWithError(app.error.c_str());
        return;
    }
    const int64_t drawnBefore = app.display->FramesDrawn();
    const uint64_t callsBefore = app.display->TotalDrawCalls();
    for (auto _ : state)
        app.Step();
    state.counters["framesDrawn"] = benchmark::Counter(
        static_cast<double>(app.display->FramesDrawn() - drawnBefore), benchmark::Counter::kAvgIterations);
    state.counters["drawCalls"] = benchmark::Counter(
        static_cast<double>(app.display->TotalDrawCalls() - callsBefore), benchmark::Counter::kAvgIterations);
}

void BM_HomePageOpenToFirstFrame(benchmark::State& state) {
    const bool fresh = state.range(0) != 0;
    HomeApp app;
    if (!app.Start()) {
        state.SkipWithError(app.error.c_str());
        return;
    }
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            HomeApp::ReopenBundle("home");
            state.ResumeTiming();
        }
        // By handle: the new page may well sit at the old one's address.
        const auto before = HomePageCtrl::Instance()->WeakAs<HomePageCtrl>();
        const int64_t drawn = app.display->FramesDrawn();
        UIManager::Instance()->OpenMainPage(UIManager::PageName::homePage);
        if (!app.Until(
                [&] { return HomePageCtrl::Instance() && !before && app.display->FramesDrawn() > drawn; })) {
            state.SkipWithError("the home page was not drawn");
            break;
        }
        state.PauseTiming();
        app.Until([] { return HomeApp::Ready(); });
        state.ResumeTiming();
    }
}

BENCHMARK(BM_HomePageIdleFrame)->Unit(benchmark::kMicrosecond)->MinTime(3.0);
BENCHMARK(BM_HomePageOpenToFirstFrame)
    ->ArgName("freshBundle")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
