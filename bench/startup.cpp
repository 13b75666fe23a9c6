// Start-up to the first page as main() runs it: installation, main screen with its managers, the
// start-up sequence against the stand-in cloud on loopback with the bundles up to date (version
// request, clean-up, manifest compare, session restore, first page), on the real clock with a
// headless screen and the frame loop run as fast as it goes. Goal: under 120 ms (in the process;
// process start and exit are not counted).
#include "App/AppScreen.h"
#include "App/AppStartup.h"
#include "Platform/Files.h"
#include "Platform/InstallationSettings.h"
#include "Platform/Preferences.h"
#include "Platform/Reachability/Reachability.h"
#include "Runtime/Application.h"
#include "Runtime/Clock.h"
#include "Runtime/Log.h"
#include "Runtime/Render/Display.h"
#include "Runtime/Render/FontLibrary.h"
#include "UI/UIManager.h"
#include "cloud/CloudServer.h"

#include "BenchFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The first page has been asked for and its load has ended, opened or not (a page bundle that
// is not there yet is logged and leaves the page root empty).
bool FirstPageDone(const Runtime::LogCapture& logs) {
    auto* startup = Zove::AppStartup::Instance();
    auto* ui = Zove::UI::UIManager::Instance();
    return startup && startup->IsStarted() && ui && (ui->nowPage || logs.Contains("页面模板加载失败"));
}

void BM_StartupToFirstPage(benchmark::State& state) {
    Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Warning);
    BenchFolder data;
    ::setenv("ZOVE_DATA_DIR", data.path.c_str(), 1);
    ::setenv("ZOVE_SHIPPED_DIR", ZOVE_BUILT_SHIPPED_DIR, 0);
    Platform::Reachability::SetOverride(Platform::Reachability::Status::ReachableViaLocalAreaNetwork);

    ZoveCloud::CloudServer cloud;
    if (cloud.Start() == 0) {
        state.SkipWithError("the stand-in cloud did not start");
        return;
    }
    cloud.State().SetBundleDir(ZOVE_BUILT_SHIPPED_DIR);
    auto loaded = Platform::InstallationSettings::LoadShipped();
    if (!loaded) {
        state.SkipWithError(loaded.error.c_str());
        return;
    }
    Platform::InstallationSettings settings = *loaded.settings;
    settings.serverBaseUrl = cloud.BaseUrl();
    settings.serverBaseUrls = {cloud.BaseUrl(), cloud.BaseUrl()};
    Runtime::FontLibrary::SetFontPath(settings.fontPath);

    int64_t frames = 0;
    const auto started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration paused{};
    for (auto _ : state) {
        const auto pauseStart = std::chrono::steady_clock::now();
        state.PauseTiming();
        BenchFolder prefs;
        Platform::Preferences::ReplaceInstance(Platform::Preferences::Open(prefs.path));
        Runtime::LogCapture logs;
        state.ResumeTiming();
        paused += std::chrono::steady_clock::now() - pauseStart;

        Runtime::RealClock clock;
        auto app = std::make_unique<Runtime::Application>(clock);
        auto display = Runtime::Display::Create({.headless = true});
        if (!display) {
            state.SkipWithError("no headless screen");
            break;
        }
        display->Attach(*app);
        if (!Zove::AppScreen::Build(settings)) {
            state.SkipWithError("the main screen was not built");
            break;
        }
        while (!FirstPageDone(logs)) {
            app->RunFrame();
            ++frames;
        }

        const auto teardownStart = std::chrono::steady_clock::now();
        state.PauseTiming();
        Zove::AppScreen::Unwire();
        display.reset();
        app.reset();
        Platform::Preferences::ReplaceInstance(nullptr);
        state.ResumeTiming();
        paused += std::chrono::steady_clock::now() - teardownStart;
    }
    const std::chrono::duration<double, std::milli> spent =
        std::chrono::steady_clock::now() - started - paused;
    const double ms = spent.count() / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["goal_ms"] = 120;
    state.counters["ratio"] = ms / 120.0;
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    Platform::Files::WaitForWorker(std::chrono::seconds(5));
    Platform::Reachability::SetOverride(std::nullopt);
}

BENCHMARK(BM_StartupToFirstPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
