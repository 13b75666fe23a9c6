// The home page's angle, distance, fill-light and safety pages, as main() runs them against the
// stand-in cloud on loopback and the installation's simulated device, on the manual clock at 120
// frames a second with a headless screen:
// - open: from the home page's button to the page's first drawn frame (goal below 30 ms);
// - glide: one frame of the distance page while its ruler glides to rest (goal below 1 ms).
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
#include "UI/Components/SlideSelector.h"
#include "UI/Pages/HomePage/FovSettingPage.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "UI/Pages/HomePage/LensSettingPage.h"
#include "UI/Pages/HomePage/LightSettingPage.h"
#include "UI/Pages/HomePage/SafetySettingPage.h"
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

// The open page of a kind, or none (the hidden template does not count).
template <typename P> P* Live() {
    auto* home = HomePageCtrl::Instance();
    if (!home)
        return nullptr;
    for (auto* p : home->GetObject().GetComponentsInChildren<P>(true))
        if (p->GetObject().ActiveInHierarchy() && !p->GetObject().IsDestroying())
            return p;
    return nullptr;
}

template <typename P> void OpenToFirstFrame(benchmark::State& state, void (HomePageCtrl::*open)()) {
    HomeApp app;
    if (!app.Start()) {
        state.SkipWithError(app.error.c_str());
        return;
    }
    for (auto _ : state) {
        const int64_t drawn = app.display->FramesDrawn();
        (HomePageCtrl::Instance()->*open)();
        if (!app.Until([&] { return Live<P>() && app.display->FramesDrawn() > drawn; })) {
            state.SkipWithError("the page was not drawn");
            break;
        }
        state.PauseTiming();
        for (int i = 0; i < 60; ++i) // its read answered
            app.Step();
        if (auto* page = Live<P>())
            page->ClosePage();
        app.Until([] { return Live<P>() == nullptr; });
        for (int i = 0; i < 60; ++i)
            app.Step();
        state.ResumeTiming();
    }
}

void BM_OpenFovPage(benchmark::State& state) {
    OpenToFirstFrame<Zove::UI::Pages::FovSettingPage>(state, &HomePageCtrl::ShowFovSettingPage);
}
void BM_OpenDistancePage(benchmark::State& state) {
    OpenToFirstFrame<Zove::UI::Pages::LensSettingPage>(state, &HomePageCtrl::ShowLensSettingPage);
}
void BM_OpenFillLightPage(benchmark::State& state) {
    OpenToFirstFrame<Zove::UI::Pages::LightSettingPage>(state, &HomePageCtrl::ShowLightSettingPage);
}
void BM_OpenSafetyPage(benchmark::State& state) {
    OpenToFirstFrame<Zove::UI::Pages::SafetySettingPage>(state, &HomePageCtrl::ShowSafetySettingPage);
}

void BM_DistanceRulerGlideFrame(benchmark::State& state) {
    using Zove::UI::Pages::LensSettingPage;
    HomeApp app;
    if (!app.Start()) {
        state.SkipWithError(app.error.c_str());
        return;
    }
    HomePageCtrl::Instance()->ShowLensSettingPage();
    if (!app.Until([] { return Live<LensSettingPage>() != nullptr; })) {
        state.SkipWithError("the distance page did not open");
        return;
    }
    for (int i = 0; i < 120; ++i)
        app.Step();
    auto* page = Live<LensSettingPage>();
    auto* ruler = page->slideSelectors[0].Get();
    bool far = true;
    int64_t frames = 0;
    for (auto _ : state) {
        if (!ruler->IsGliding()) {
            state.PauseTiming();
            ruler->SetValue(far ? 5.5f : 2.5f, true);
            far = !far;
            state.ResumeTiming();
        }
        app.Step();
        ++frames;
    }
    state.counters["frames"] = static_cast<double>(frames);
}

BENCHMARK(BM_OpenFovPage)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenDistancePage)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenFillLightPage)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenSafetyPage)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DistanceRulerGlideFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
