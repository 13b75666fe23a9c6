// The bench console's frame while a firmware transfer runs to the simulated device and the frame
// log scrolls at its 200-line limit, in Release: the CPU cost of one frame (link, transfer step,
// log lines, progress panel, layout and the draw list; with and without the software
// rasteriser). Goal: below 1 ms.
#include "App/ConsoleScreen.h"
#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Bluetooth/OTAManager.h"
#include "Core/Utils/AndroidFilePicker.h"
#include "Managers/LoadRes.h"
#include "Platform/Ble/SimulatedBleCentral.h"
#include "Platform/Ble/SimulatedDevice.h"
#include "Platform/InstallationSettings.h"
#include "Platform/Preferences.h"
#include "Runtime/Bundles/BundleWorker.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Display.h"
#include "Runtime/Render/FrameBuilder.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Text.h"
#include "UI/MainScreen.h"
#include "UI/Pages/Console/BluetoothDemoUI.h"
#include "UI/Pages/Console/ConsoleComponents.h"

#include "BenchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using Zove::UI::Pages::BluetoothDemoUI;

struct ConsoleBench {
    BenchFolder data;
    Runtime::HeadlessDriver driver{1.0 / 120.0};
    std::unique_ptr<Runtime::Display> display;
    std::shared_ptr<Platform::SimulatedBleCentral> sim = Platform::SimulatedBleCentral::Create();
    std::shared_ptr<Platform::SimulatedDevice> device = std::make_shared<Platform::SimulatedDevice>();
    Zove::Bluetooth::BluetoothManager* bt = nullptr;
    BluetoothDemoUI* console = nullptr;

    explicit ConsoleBench(bool draw) {
        Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Error);
        ::setenv("ZOVE_DATA_DIR", data.path.c_str(), 1);
        ::setenv("ZOVE_SHIPPED_DIR", ZOVE_BUILT_SHIPPED_DIR, 1);
        Platform::Preferences::ReplaceInstance(Platform::Preferences::Open(data.path / "prefs"));
        Platform::InstallationSettings settings;
        settings.commonList = {"common", "language"};
        Zove::UI::Pages::ConsoleComponents::RegisterAll(Runtime::ComponentRegistry::Default());
        if (!Zove::UI::MainScreen::Build(settings))
            return;
        Platform::SimulatedBleCentral::Peripheral p;
        p.address = "7c:df:a1:00:00:01";
        p.name = "ZOVE-001";
        p.manufacturerData = Platform::SimulatedBleCentral::ManufacturerData("A4:C1:38:0F:22:9B");
        p.device = device;
        sim->AddPeripheral(p);
        auto* root = Runtime::Object::Create("ConsoleManagers");
        bt = root->AddComponent<Zove::Bluetooth::BluetoothManager>(sim, sim);
        root->AddComponent<Zove::Bluetooth::BLECommunicationManager>(
            bt->WeakAs<Zove::Bluetooth::BluetoothManager>());
        root->AddComponent<Zove::Bluetooth::OTAManager>();
        root->AddComponent<Zove::Core::AndroidFilePicker>();
        driver.Step(1);
        auto init = Zove::Managers::LoadRes::Instance()->Init();
        for (int i = 0; i < 600 && !init.IsDone(); ++i) {
            Runtime::BundleWorker::WaitUntilIdle();
            driver.Step(1);
        }
        auto* made = Zove::ConsoleScreen::OpenConsole();
        console = made ? made->GetComponent<BluetoothDemoUI>() : nullptr;
        if (draw)
            display = Runtime::Display::Create({.headless = true});
        if (display)
            display->Attach(driver.App());
        else
            driver.App().AddFrameEndHook([] { Runtime::FrameBuilder::Build(); });
        driver.RunUntil([this] { return bt->IsInitialized(); }, 2000);
        bt->Connect(p.address);
        driver.RunUntil([this] { return bt->IsConnected(); }, 2000);
        driver.Step(120);
    }
    ~ConsoleBench() { Platform::Preferences::ReplaceInstance(nullptr); }
};

void BM_ConsoleFrameDuringAFlash(benchmark::State& state) {
    ConsoleBench bench(state.range(0) != 0);
    if (!bench.console || !bench.bt->IsConnected()) {
        state.SkipWithError("the console did not open or link");
        return;
    }
    const auto image = bench.data.path / "fw_v1.2.3.bin";
    {
        std::ofstream out(image, std::ios::binary);
        for (size_t i = 0; i < 1048576; ++i)
            out.put(static_cast<char>(i * 13));
    }
    bench.console->LoadFirmwareFile(image.string());
    for (int i = 0; i < 200; ++i)
        bench.console->AppendRawLine("→", "AA-55-A0-00-00-12-34");
    bench.driver.Step(2);
    int restarts = 0;
    for (auto _ : state) {
        if (!bench.console->IsUpgradeRoutineRunning()) {
            bench.console->OnOTAStartUpgradeClick();
            ++restarts;
        }
        bench.driver.Step(1);
    }
    const auto* log = bench.console->revicedText.Get();
    state.counters["log_lines"] =
        log ? static_cast<double>(std::count(log->text.begin(), log->text.end(), '\n') + 1) : 0;
    state.counters["packets"] = static_cast<double>(bench.device->packetsReceived);
    state.counters["starts"] = restarts;
    state.SetLabel(state.range(0) ? "with the software rasteriser" : "draw list only");
}
BENCHMARK(BM_ConsoleFrameDuringAFlash)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
