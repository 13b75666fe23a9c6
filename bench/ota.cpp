// Firmware transfer of a 1 MiB image over the simulated link, on the manual clock at 120 frames
// per second: (a) the CPU cost per packet with no link latency (app, simulated device and frame
// loop together, so an upper bound of the app's own share); (b) the simulated time of the packet
// phase with a 15 ms round trip, against 4,145 x 2 frames (69.1 s: each answer is taken when it
// arrives and handed over at the next tick, which sends the next packet); goal within 2 %.
#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Bluetooth/OTAManager.h"
#include "Platform/Ble/SimulatedBleCentral.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Time.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <random>
#include <stdexcept>

using namespace Zove::Bluetooth;

namespace {

constexpr double FRAME = 1.0 / 120.0;
constexpr size_t IMAGE_SIZE = 1 << 20;
constexpr int PACKETS = 4145;

struct Caller : Runtime::Component {};

// The three managers on a headless runtime, linked to one simulated device.
struct Link {
    Runtime::HeadlessDriver driver{FRAME};
    std::shared_ptr<Platform::SimulatedBleCentral> sim = Platform::SimulatedBleCentral::Create();
    std::shared_ptr<Platform::SimulatedDevice> device = std::make_shared<Platform::SimulatedDevice>();
    BluetoothManager* bt = nullptr;
    BLECommunicationManager* comm = nullptr;
    OTAManager* ota = nullptr;
    Caller* caller = nullptr;
    bool ready = false;
    Runtime::Subscription readySub;

    Link() {
        Platform::SimulatedBleCentral::Peripheral p;
        p.address = "7C:DF:A1:00:00:01";
        p.name = "ZOVE-BENCH";
        p.manufacturerData = Platform::SimulatedBleCentral::ManufacturerData("A4:C1:38:0F:22:9B");
        p.device = device;
        sim->AddPeripheral(p);
        auto* root = Runtime::Object::Create("BLE");
        bt = root->AddComponent<BluetoothManager>(sim, sim);
        comm = root->AddComponent<BLECommunicationManager>(bt->WeakAs<BluetoothManager>());
        ota = root->AddComponent<OTAManager>();
        caller = Runtime::Object::Create("Page")->AddComponent<Caller>();
        readySub = bt->OnConnectedSuccess.Subscribe([this] { ready = true; });
        if (!driver.RunUntil([this] { return bt->IsInitialized(); }))
            throw std::runtime_error("no init");
        bt->Connect(p.address);
        if (!driver.RunUntil([this] { return ready; }))
            throw std::runtime_error("no link");
        driver.Step(2);
    }

    // Runs the whole sequence; returns the simulated seconds from the first packet to the last answer.
    double Upgrade(const std::vector<uint8_t>& image) {
        std::optional<bool> result;
        double firstPacket = -1, lastAnswer = -1;
        auto s1 = ota->OnStateChanged.Subscribe([&](OTAState s) {
            if (s == OTAState::Transferring && firstPacket < 0)
                firstPacket = Runtime::Time::time();
        });
        auto s2 = ota->OnTransferComplete.Subscribe([&](bool) { lastAnswer = Runtime::Time::time(); });
        caller->StartRoutine(ota->PerformFullUpgrade(image, 1020304, [&](bool ok) { result = ok; }));
        if (!driver.RunUntil([&] { return result.has_value(); }, 200000) || !*result ||
            device->firmwareImage != image)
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

void BM_OtaCpuPerPacket_ZeroLatency(benchmark::State& state) {
    QuietLog();
    const auto image = Image();
    for (auto _ : state) {
        state.PauseTiming();
        auto link = std::make_unique<Link>();
        state.ResumeTiming();
        link->Upgrade(image);
        state.PauseTiming();
        link.reset();
        state.ResumeTiming();
    }
    state.counters["per_packet"] =
        benchmark::Counter(static_cast<double>(PACKETS),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OtaCpuPerPacket_ZeroLatency)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OtaSimulatedTime_15msRoundTrip(benchmark::State& state) {
    QuietLog();
    const auto image = Image();
    double simulated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto link = std::make_unique<Link>();
        link->sim->replyDelay = 0.015;
        state.ResumeTiming();
        simulated = link->Upgrade(image);
        state.PauseTiming();
        link.reset();
        state.ResumeTiming();
    }
    const double goal = PACKETS * 2 * FRAME;
    state.counters["simulated_s"] = simulated;
    state.counters["goal_s"] = goal;
    state.counters["ratio"] = simulated / goal;
    state.counters["per_packet_ms"] = simulated / PACKETS * 1000.0;
}
BENCHMARK(BM_OtaSimulatedTime_15msRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
