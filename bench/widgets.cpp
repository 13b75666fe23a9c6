// The shared input widgets under load, in Release:
//  - dragging a ruler of 1,000 ticks at 120 frames a second: the CPU cost of one frame (input,
//    drag, highlight, layout and the draw list; with and without the software rasteriser).
//    Goal: below 1 ms.
//  - opening the country sheet with every country of the shipped table up to its first drawn
//    frame (cloning the rows, marking and centring the chosen one, layout, drawing).
//    Goal: below 30 ms. The common bundle keeps the sheet's template once read and its pictures
//    once decoded, as it does in the app, where it stays open from start.
#include "Managers/LanguageManager.h"
#include "Managers/LoadRes.h"
#include "Platform/InstallationSettings.h"
#include "Platform/Preferences.h"
#include "Runtime/Bundles/BundleWorker.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Input.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Display.h"
#include "Runtime/Render/FrameBuilder.h"
#include "Runtime/Templates/Template.h"
#include "Runtime/UI/Canvas.h"
#include "UI/Components/Account/AccountWidgetComponents.h"
#include "UI/Components/Account/SelectCountry.h"
#include "UI/Components/SlideSelector.h"
#include "UI/MainScreen.h"
#include "UI/UIManager.h"

#include "BenchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The app's screen from the build's shipped bundles, its common bundles open.
struct Screen {
    BenchFolder data;
    Runtime::HeadlessDriver driver{1.0 / 120.0};
    std::unique_ptr<Runtime::Display> display;
    Runtime::Object* root = nullptr;

    explicit Screen(bool draw) {
        Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Error);
        ::setenv("ZOVE_DATA_DIR", data.path.c_str(), 1);
        ::setenv("ZOVE_SHIPPED_DIR", ZOVE_BUILT_SHIPPED_DIR, 1);
        Platform::Preferences::ReplaceInstance(Platform::Preferences::Open(data.path / "prefs"));
        Platform::InstallationSettings settings;
        settings.commonList = {"common", "language"};
        Zove::UI::Components::AccountWidgetComponents::RegisterAll(Runtime::ComponentRegistry::Default());
        root = Zove::UI::MainScreen::Build(settings);
        if (!root)
            return;
        driver.Step(1);
        auto init = Zove::Managers::LoadRes::Instance()->Init();
        for (int i = 0; i < 600 && !init.IsDone(); ++i) {
            Runtime::BundleWorker::WaitUntilIdle();
            driver.Step(1);
        }
        if (draw)
            display = Runtime::Display::Create({.headless = true});
        if (display)
            display->Attach(driver.App());
        else
            driver.App().AddFrameEndHook([] { Runtime::FrameBuilder::Build(); });
    }
    ~Screen() { Platform::Preferences::ReplaceInstance(nullptr); }

    Runtime::Object* Open(const std::string& name) {
        auto t = Zove::Managers::LoadRes::Instance()->LoadAsset<Runtime::Template>("common", name);
        return t ? t->Instantiate(Zove::UI::UIManager::Instance()->bg.Get()) : nullptr;
    }
};

void BM_RulerDragFrame1000Ticks(benchmark::State& state) {
    Screen screen(state.range(0) != 0);
    auto* o = screen.root ? screen.Open("SlideSelector") : nullptr;
    if (!o) {
        state.SkipWithError("the ruler did not open");
        return;
    }
    auto* ruler = o->GetComponent<Zove::UI::Components::SlideSelector>();
    ruler->MinValue = 0;
    ruler->MaxValue = 100;
    ruler->Step = 0.1f;
    ruler->DefaultValue = 50;
    screen.driver.Step(1);
    ruler->Initialize();
    screen.driver.Step(2);
    const Runtime::Vector2 start{540, 960};
    screen.driver.TouchDown(start);
    float x = start.x;
    // Past the drag threshold, then back and forth by 6 px a frame.
    for (int i = 0; i < 4; ++i)
        screen.driver.TouchMove({x -= 6, start.y});
    int frame = 0;
    for (auto _ : state) {
        x += (frame++ / 40) % 2 == 0 ? -6.f : 6.f;
        Runtime::Input::QueuePointerMove(0, {x, start.y});
        screen.driver.Step(1);
    }
    state.counters["ticks"] = static_cast<double>(ruler->ticks.size());
    state.SetLabel(state.range(0) ? "with the software rasteriser" : "draw list only");
}
BENCHMARK(BM_RulerDragFrame1000Ticks)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CountrySheetToFirstDrawnFrame(benchmark::State& state) {
    Screen screen(state.range(0) != 0);
    if (!screen.root || !Zove::Managers::LanguageManager::Instance() ||
        Zove::Managers::LanguageManager::Instance()->countryList.empty()) {
        state.SkipWithError("no screen or no country table");
        return;
    }
    size_t rows = 0;
    for (auto _ : state) {
        auto* sheet = screen.Open("SelectCountry");
        auto* country = sheet->GetComponent<SelectCountry>();
        country->Init("FR", true);
        screen.driver.Step(1); // the frame that lays it out and draws it
        rows = country->_items.size();
        state.PauseTiming();
        Runtime::Object::Destroy(sheet);
        screen.driver.Step(1);
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetLabel(state.range(0) ? "with the software rasteriser" : "draw list only");
}
BENCHMARK(BM_CountrySheetToFirstDrawnFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
