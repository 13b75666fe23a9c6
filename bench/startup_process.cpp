// Start-up to the first page as a person starts the program: the built zove, headless, on a fresh
// data folder, against the stand-in cloud on loopback, from the spawn to the log line of its first
// opened page (process start, libraries, installation, screen, managers, start-up sequence and
// page load all counted). Goal: under 120 ms.
#include "App/AppProcess.h"
#include "cloud/CloudServer.h"

#include "BenchFolder.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* FIRST_PAGE = "页面已打开";

// The shipped installation with the start and test servers pointing at the stand-in, as
// scripts/run writes it (the official address must stay https).
bool WriteInstallation(const std::filesystem::path& file, const std::string& base) {
    std::ifstream in(std::string(ZOVE_BUILT_SHIPPED_DIR) + "/installation.json");
    auto settings = nlohmann::json::parse(in, nullptr, false);
    if (settings.is_discarded() || !settings.contains("server"))
        return false;
    settings["server"].update({{"baseUrl", base}, {"testUrl", base}, {"switchEnabled", true}});
    std::ofstream(file) << settings.dump(2);
    return true;
}

// Starts the program and reads its output until the first page opens; false when it ends, or
// takes ten seconds, first.
bool TimeToFirstPage(const std::filesystem::path& installation, double& ms, std::string& output) {
    BenchFolder data;
    const auto start = Clock::now();
    AppProcess app({"--headless", "--frames", "0"}, {{"ZOVE_DATA_DIR", data.path.string()},
                                                     {"ZOVE_SHIPPED_DIR", ZOVE_BUILT_SHIPPED_DIR},
                                                     {"ZOVE_INSTALLATION_FILE", installation.string()}});
    const bool seen = app.WaitForOutput(FIRST_PAGE, std::chrono::seconds(10));
    ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    output = app.Output();
    ::kill(app.Pid(), SIGKILL);
    return seen;
}

void BM_StartupWholeProcess(benchmark::State& state) {
    ZoveCloud::CloudServer cloud;
    if (cloud.Start() == 0) {
        state.SkipWithError("the stand-in cloud did not start");
        return;
    }
    cloud.State().SetBundleDir(ZOVE_BUILT_SHIPPED_DIR);
    BenchFolder folder;
    const auto installation = folder.path / "installation.json";
    if (!WriteInstallation(installation, cloud.BaseUrl())) {
        state.SkipWithError("the shipped installation could not be read");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        double ms = 0;
        std::string output;
        if (!TimeToFirstPage(installation, ms, output)) {
            state.SkipWithError(
                ("no first page: " + output.substr(output.size() > 2000 ? output.size() - 2000 : 0)).c_str());
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        total += ms;
    }
    state.counters["goal_ms"] = 120;
    state.counters["ratio"] = total / static_cast<double>(state.iterations()) / 120.0;
}

BENCHMARK(BM_StartupWholeProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
