// A 1 MiB firmware image sent by the firmware page over the simulated link, on the manual clock at
// 120 frames per second with a 15 ms round trip: the simulated time of the packet phase against
// the transfer layer's own figure (bench_ota: 4,145 x 2 frames, 69.1 s); goal within 2 %, so the
// page adds nothing to each packet. One run a process: the main-thread queue through which the
// page takes its result is made once per application.
#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Bluetooth/OTAManager.h"
#include "Managers/DataBase/FirmwareRecords.h"
#include "Platform/Ble/SimulatedBleCentral.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Time.h"
#include "UI/Pages/DeviceInfoPage/FirmwareUpdatePage.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <stdexcept>

using namespace Zove::Bluetooth;
using Zove::UI::Pages::FirmwareUpdatePage;

namespace {

constexpr double FRAME = 1.0 / 120.0;
constexpr size_t IMAGE_SIZE = 1 << 20;
constexpr int PACKETS = 4145;

// The link managers and the firmware page on a headless runtime, linked to one simulated device.
struct PageLink {
    Runtime::HeadlessDriver driver{FRAME};
    std::shared_ptr<Platform::SimulatedBleCentral> sim = Platform::SimulatedBleCentral::Create();
    std::shared_ptr<Platform::SimulatedDevice> device = std::make_shared<Platform::SimulatedDevice>();
    BluetoothManager* bt = nullptr;
    OTAManager* ota = nullptr;
    FirmwareUpdatePage* page = nullptr;
    bool ready = false;
    Runtime::Subscription readySub;

    PageLink() {
        Platform::SimulatedBleCentral::Peripheral p;
        p.address = "7C:DF:A1:00:00:01";
        p.name = "ZOVE-BENCH";
        p.manufacturerData = Platform::SimulatedBleCentral::ManufacturerData("A4:C1:38:0F:22:9B");
        p.device = device;
        sim->AddPeripheral(p);
        auto* root = Runtime::Object::Create("BLE");
        bt = root->AddComponent<BluetoothManager>(sim, sim);
        root->AddComponent<BLECommunicationManager>(bt->WeakAs<BluetoothManager>());
        ota = root->AddComponent<OTAManager>();
        page = Runtime::Object::Create("FirmwareUpdatePage")->AddComponent<FirmwareUpdatePage>();
        readySub = bt->OnConnectedSuccess.Subscribe([this] { ready = true; });
        if (!driver.RunUntil([this] { return bt->IsInitialized(); }))
            throw std::runtime_error("no init");
        bt->Connect(p.address);
        if (!driver.RunUntil([this] { return ready; }))
            throw std::runtime_error("no link");
        driver.Step(2);
    }

    // The page's BLE procedure from a checked image on; the simulated seconds from the first
    // packet to the last answer.
    double Upgrade(const std::vector<uint8_t>& image) {
        double firstPacket = -1, lastAnswer = -1;
        auto s1 = ota->OnStateChanged.Subscribe([&](OTAState s) {
            if (s == OTAState::Transferring && firstPacket < 0)
                firstPacket = Runtime::Time::time();
        });
        auto s2 = ota->OnTransferComplete.Subscribe([&](bool) { lastAnswer = Runtime::Time::time(); });
        Zove::Managers::OTAData release;
        release.version = "01.02.03.04";
        page->otaData = release;
        page->_selectedFirmwareData = image;
        page->isUpdating = true;
        page->StartRoutine(page->SendFirmwareOverBle());
        if (!driver.RunUntil([&] { return !page->isUpdating; }, 200000) || device->firmwareImage != image)
            throw std::runtime_error("transfer failed");
        return lastAnswer - firstPacket;
    }
};

std::vector<uint8_t> Image() {
    std::mt19937 rng(11);
    std::vector<uint8_t> image(IMAGE_SIZE);
    for (auto& b : image)
        b = static_cast<uint8_t>(rng());
    return image;
}

void QuietLog() {
    Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Error);
}

void BM_FirmwarePageSimulatedTime_15msRoundTrip(benchmark::State& state) {
    QuietLog();
    const auto image = Image();
    double simulated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto link = std::make_unique<PageLink>();
        link->sim->replyDelay = 0.015;
        state.ResumeTiming();
        simulated = link->Upgrade(image);
        state.PauseTiming();
        link.reset();
        state.ResumeTiming();
    }
    const double goal = PACKETS * 2 * FRAME;
    state.counters["simulated_s"] = simulated;
    state.counters["transfer_layer_s"] = goal;
    state.counters["ratio"] = simulated / goal;
}
BENCHMARK(BM_FirmwarePageSimulatedTime_15msRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
