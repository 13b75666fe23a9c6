// Cost of one frame of the runtime with 1,000 idle components and 100 waiting routines.
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"

#include <benchmark/benchmark.h>

using namespace Runtime;

namespace {

// Times single steps of a headless driver loaded with empty updates and parked routines, so what
// is measured is the runtime's own per-frame work.
struct Idle : Component {
    void Update() override {}
};

struct Sleeper : Component {
    // At 1/120 s a frame, 1e9 s takes 1.2e11 steps, so no routine resumes during the run.
    Task<> Sleep() { co_await WaitSeconds(1e9); }
};

void BM_FrameWithIdleComponentsAndWaitingRoutines(benchmark::State& state) {
    LogCapture quiet;
    HeadlessDriver driver(1.0 / 120.0);
    for (int i = 0; i < 1000; ++i)
        Object::Create("idle" + std::to_string(i))->AddComponent<Idle>();
    auto* holder = Object::Create("sleepers")->AddComponent<Sleeper>();
    for (int i = 0; i < 100; ++i)
        holder->StartRoutine(holder->Sleep());
    // One untimed frame keeps first-frame work for the new objects out of the measurement.
    driver.Step(1);
    for (auto _ : state)
        driver.Step(1);
    // Both counts are read after the loop, outside the timed frames.
    state.counters["components"] = static_cast<double>(driver.App().ComponentCount());
    state.counters["waiting"] = static_cast<double>(Scheduler::Main().WaitingCount());
}
BENCHMARK(BM_FrameWithIdleComponentsAndWaitingRoutines)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
