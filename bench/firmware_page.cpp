// A 1 MiB firmware image sent by the firmware page over the simulated link, on the manual clock at
// 120 frames per second with a 15 ms round trip: the simulated time of the packet phase against
// the transfer layer's own figure (bench_ota: 4,145 x 2 frames, 69.1 s); goal within 2 %, so the
// page adds nothing to each packet. One run a process: the main-thread queue through which the
// page takes its result is made once per application.
#include "Managers/DataBase/FirmwareRecords.h"
#include "OtaLink.h"
#include "UI/Pages/DeviceInfoPage/FirmwareUpdatePage.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace OtaBench;
using Zove::UI::Pages::FirmwareUpdatePage;

namespace {

// The link managers and the firmware page.
struct PageLink : OtaLink {
    FirmwareUpdatePage* page = nullptr;

    PageLink() {
        page = Runtime::Object::Create("FirmwareUpdatePage")->AddComponent<FirmwareUpdatePage>();
        Connect();
    }

    // The page's BLE procedure from a checked image on.
    double Upgrade(const std::vector<uint8_t>& image) {
        return TimeTransfer(
            image,
            [&] {
                Zove::Managers::OTAData release;
                release.version = "01.02.03.04";
                page->otaData = release;
                page->_selectedFirmwareData = image;
                page->isUpdating = true;
                page->StartRoutine(page->SendFirmwareOverBle());
            },
            [&] { return !page->isUpdating; });
    }
};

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
