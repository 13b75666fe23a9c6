// A typed command's round trip (ReadWorkMode: queued, written, answered, reassembled, called back)
// over the simulated central and over the BlueZ backend against the stand-in BlueZ on a private
// bus. The app, the frame loop and the device model are the same in both, so the difference of
// the two times is the BlueZ backend's own cost per command (bus thread, D-Bus hops through
// dbus-daemon, stand-in). The manual clock stands while the bus works, as in the tests; every
// frame stepped is counted. On a loaded machine the wall time is mostly waiting to be scheduled,
// so the CPU time of every process involved (this one with its bus thread, dbus-daemon and the
// stand-in) is counted per command too: app_cpu_us for this process with its bus thread,
// bus_cpu_us for dbus-daemon and the stand-in.
#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Bluetooth/Protocol/SystemRecords.h"
#include "Platform/Ble/BluezBleCentral.h"
#include "Platform/Ble/SimulatedBleCentral.h"
#include "PrivateBluez.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

using namespace Zove::Bluetooth;
using namespace std::chrono_literals;

namespace {

constexpr const char* ADDRESS = "7C:DF:A1:00:00:01";

// User plus system CPU seconds of one process, all its threads.
double CpuSeconds(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14)
            utime = std::stol(f);
        if (i == 15)
            stime = std::stol(f);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Link {
    std::unique_ptr<Runtime::HeadlessDriver> driver = std::make_unique<Runtime::HeadlessDriver>();
    std::unique_ptr<Tools::PrivateBluez> bus;
    std::shared_ptr<Platform::BluezBleCentral> bluez;
    std::shared_ptr<Platform::SimulatedBleCentral> sim;
    BluetoothManager* bt = nullptr;
    BLECommunicationManager* comm = nullptr;
    bool ready = false;
    Runtime::Subscription readySub;
    int64_t frames = 0;

    explicit Link(bool overBluez) {
        Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Error);
        std::shared_ptr<Platform::IBleCentral> central;
        std::shared_ptr<Platform::IBluetoothAdapter> adapter;
        if (overBluez) {
            std::string error;
            bus = Tools::PrivateBluez::Start({.standIn = ZOVE_BLUEZ_STANDIN, .args = {"--address", ADDRESS}},
                                             error);
            if (!bus)
                throw std::runtime_error(error);
            bluez = Platform::BluezBleCentral::Create({.busAddress = bus->Address(), .nameKeyword = "Zove"});
            central = bluez;
            adapter = bluez;
        } else {
            sim = Platform::SimulatedBleCentral::Create();
            Platform::SimulatedBleCentral::Peripheral p;
            p.address = ADDRESS;
            p.name = "Zove-SIM";
            p.manufacturerData = Platform::SimulatedBleCentral::ManufacturerData("A4:C1:38:0F:22:9B");
            p.device = std::make_shared<Platform::SimulatedDevice>();
            sim->AddPeripheral(p);
            central = sim;
            adapter = sim;
        }
        auto* root = Runtime::Object::Create("BLE");
        bt = root->AddComponent<BluetoothManager>(central, adapter);
        comm = root->AddComponent<BLECommunicationManager>(bt->WeakAs<BluetoothManager>());
        readySub = bt->OnConnectedSuccess.Subscribe([this] { ready = true; });
        if (!Until([this] { return bt->IsInitialized(); }))
            throw std::runtime_error("no init");
        bt->StartScan(10);
        if (!Until([this] { return !bt->DiscoveredDevices().empty(); }))
            throw std::runtime_error("no scan");
        bt->StopScan();
        bt->Connect(ADDRESS);
        if (!Until([this] { return ready; }))
            throw std::runtime_error("no link");
        for (int i = 0; i < 3; ++i)
            Step();
        frames = 0;
    }
    ~Link() {
        readySub = {};
        driver.reset();
        bluez.reset();
        bus.reset();
    }

    // This process (app and bus thread), and dbus-daemon with the stand-in.
    std::pair<double, double> Cpu() const {
        double others = 0;
        if (bus)
            for (auto pid : bus->Processes())
                others += CpuSeconds(std::to_string(pid));
        return {CpuSeconds("self"), others};
    }

    void Step() {
        if (bluez && !bluez->Settle(5s))
            throw std::runtime_error("BlueZ stand-in does not answer");
        driver->Step(1);
        ++frames;
    }
    bool Until(const std::function<bool()>& done, int maxFrames = 5000) {
        for (int i = 0; i < maxFrames && !done(); ++i)
            Step();
        return done();
    }
};

void TypedRoundTrip(benchmark::State& state, bool overBluez) {
    Link link(overBluez);
    const auto cpuBefore = link.Cpu();
    for (auto _ : state) {
        std::optional<Protocol::WorkModeSetting> read;
        link.comm->ReadWorkMode([&](Protocol::ReadReply<Protocol::WorkModeSetting> r) { read = r.Record; });
        if (!link.Until([&] { return read.has_value(); }))
            state.SkipWithError("no answer");
        benchmark::DoNotOptimize(read);
    }
    const auto cpuAfter = link.Cpu();
    const double perCommand = 1e6 / static_cast<double>(state.iterations());
    state.counters["app_cpu_us"] = benchmark::Counter((cpuAfter.first - cpuBefore.first) * perCommand);
    state.counters["bus_cpu_us"] = benchmark::Counter((cpuAfter.second - cpuBefore.second) * perCommand);
    state.counters["frames/command"] =
        benchmark::Counter(static_cast<double>(link.frames) / static_cast<double>(state.iterations()));
}

void BM_TypedRoundTrip_Simulated(benchmark::State& state) {
    TypedRoundTrip(state, false);
}
void BM_TypedRoundTrip_Bluez(benchmark::State& state) {
    TypedRoundTrip(state, true);
}

} // namespace

BENCHMARK(BM_TypedRoundTrip_Simulated)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypedRoundTrip_Bluez)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
