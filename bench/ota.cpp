// Firmware transfer of a 1 MiB image over the simulated link, on the manual clock at 120 frames
// per second: (a) the CPU cost per packet with no link latency (app, simulated device and frame
// loop together, so an upper bound of the app's own share); (b) the simulated time of the packet
// phase with a 15 ms round trip, against 4,145 x 2 frames (69.1 s: each answer is taken when it
// arrives and handed over at the next tick, which sends the next packet); goal within 2 %.
#include "OtaLink.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace OtaBench;

namespace {

struct Caller : Runtime::Component {};

struct Link : OtaLink {
    Caller* caller = nullptr;

    Link() {
        caller = Runtime::Object::Create("Page")->AddComponent<Caller>();
        Connect();
    }

    // Runs the whole sequence.
    double Upgrade(const std::vector<uint8_t>& image) {
        std::optional<bool> result;
        const double seconds = TimeTransfer(
            image,
            [&] {
                caller->StartRoutine(ota->PerformFullUpgrade(image, 1020304, [&](bool ok) { result = ok; }));
            },
            [&] { return result.has_value(); });
        if (!*result)
            throw std::runtime_error("upgrade failed");
        return seconds;
    }
};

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
