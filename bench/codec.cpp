// Device codec: CRC-16 throughput over a firmware-sized buffer, and building and parsing frames.
#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/Protocol/BLEProtocolStructs.h"
#include "Runtime/Log.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace Zove::Bluetooth;
using namespace Zove::Bluetooth::Protocol;

namespace {

Bytes RandomBytes(size_t n) {
    std::mt19937 rng(7);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

void BM_CRC16_1MiB(benchmark::State& state) {
    const Bytes image = RandomBytes(1 << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(CRC16::Calculate(image));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
}
BENCHMARK(BM_CRC16_1MiB)->Unit(benchmark::kMicrosecond);

// A firmware packet: 2-byte index plus 253 bytes, the largest frame the app sends.
void BM_BuildFrame(benchmark::State& state) {
    const Bytes data = RandomBytes(static_cast<size_t>(state.range(0)));
    Runtime::LogCapture quiet; // debug builds write a line per frame
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            BLECommunicationManager::GetCommandBytes(BLEConstants::CMD_OTA_TRANSFER_DATA, data));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_BuildFrame)->Arg(1)->Arg(255);

void BM_ParseFrame(benchmark::State& state) {
    const Bytes bytes =
        BLECommunicationManager::GetCommandBytes(0xA0, 0, RandomBytes(static_cast<size_t>(state.range(0))));
    Runtime::LogCapture quiet;
    BLEFrame frame;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BLEFrame::TryParse(bytes, frame));
        benchmark::DoNotOptimize(BLEResponse::FromFrame(frame));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ParseFrame)->Arg(1)->Arg(255);

// The reply of a full user list, the costliest record parse.
void BM_ParseUserList(benchmark::State& state) {
    Bytes payload{14};
    for (int i = 0; i < 14; ++i) {
        Bytes entry(18, 0);
        entry[0] = static_cast<uint8_t>('a' + i);
        payload.insert(payload.end(), entry.begin(), entry.end());
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(UserListResponse::FromBytes(0, payload));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ParseUserList);

} // namespace

BENCHMARK_MAIN();
