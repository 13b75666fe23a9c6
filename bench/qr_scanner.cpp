// The QR scanner on a 1920 x 1080 camera frame holding a device label, in Release:
//  - the worker's decode of one preview (608 x 1080, what a portrait screen shows): goal below 30 ms;
//  - the main thread's cost per camera frame: turning and cropping the frame into the preview and
//    uploading it: goal below 2 ms; and, once per decode attempt, copying it for the worker.
#include "Platform/Camera/CameraFeed.h"
#include "Platform/Qr/QrDecoder.h"
#include "Platform/Qr/QrEncoder.h"
#include "Runtime/Render/Texture2D.h"
#include "UI/Pages/ConnectDevice/ScanQRcode.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Zove::UI::Pages::ScanQRcode;

constexpr int W = 1920, H = 1080;

Platform::CameraFrame LabelFrame() {
    Platform::CameraFrame frame;
    frame.width = W;
    frame.height = H;
    frame.sequence = 1;
    frame.rgba.assign(static_cast<size_t>(W) * H * 4, 0);
    // A noisy light background, as a camera gives, with the label in the middle.
    uint32_t seed = 12345;
    for (size_t i = 0; i < frame.rgba.size(); i += 4) {
        seed = seed * 1664525u + 1013904223u;
        const auto v = static_cast<uint8_t>(200 + (seed >> 27));
        frame.rgba[i] = frame.rgba[i + 1] = frame.rgba[i + 2] = v;
        frame.rgba[i + 3] = 255;
    }
    const int side = 420;
    auto qr =
        Platform::QrEncoder::Encode("SN:ZV-0001;MAC:A4:C1:38:0F:22:9B", {.width = side, .height = side});
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (qr.matrix->Get(x, y)) {
                const size_t at =
                    (static_cast<size_t>(H - 1 - ((H - side) / 2 + y)) * W + (W - side) / 2 + x) * 4;
                frame.rgba[at] = frame.rgba[at + 1] = frame.rgba[at + 2] = 25;
            }
    return frame;
}

void BM_MainThreadPerCameraFrame(benchmark::State& state) {
    const auto frame = LabelFrame();
    const auto [pw, ph] = ScanQRcode::PreviewSize(W, H, 1080, 1920);
    Runtime::Texture2D preview(pw, ph);
    std::vector<Runtime::Color32> pixels;
    for (auto _ : state) {
        ScanQRcode::CutAndRotate(frame, 1.0f, pw, ph, pixels);
        preview.SetPixels32(pixels);
        preview.Apply();
        benchmark::DoNotOptimize(preview.GetPixels32().data());
    }
    state.counters["previewW"] = pw;
    state.counters["previewH"] = ph;
}
BENCHMARK(BM_MainThreadPerCameraFrame)->Unit(benchmark::kMillisecond);

// Once per decode attempt (at most every 50 ms): the worker's own copy of the preview.
void BM_MainThreadPerDecodeHandOff(benchmark::State& state) {
    const auto [pw, ph] = ScanQRcode::PreviewSize(W, H, 1080, 1920);
    std::vector<Runtime::Color32> pixels(static_cast<size_t>(pw) * ph);
    for (auto _ : state) {
        auto rgb = ScanQRcode::ToRgbTopFirst(pixels, pw, ph);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_MainThreadPerDecodeHandOff)->Unit(benchmark::kMillisecond);

void BM_WorkerDecodePerFrame(benchmark::State& state) {
    const auto frame = LabelFrame();
    const auto [pw, ph] = ScanQRcode::PreviewSize(W, H, 1080, 1920);
    std::vector<Runtime::Color32> pixels;
    ScanQRcode::CutAndRotate(frame, 1.0f, pw, ph, pixels);
    const auto rgb = ScanQRcode::ToRgbTopFirst(pixels, pw, ph);
    size_t found = 0;
    for (auto _ : state) {
        auto text = Platform::QrDecoder::DecodeRgb(rgb, pw, ph);
        found += text && ScanQRcode::ExtractMacAddress(*text) == "A4:C1:38:0F:22:9B";
    }
    if (found != static_cast<size_t>(state.iterations()))
        state.SkipWithError("the label was not read every time");
}
BENCHMARK(BM_WorkerDecodePerFrame)->Unit(benchmark::kMillisecond);

void BM_WorkerDecodeFrameWithoutCode(benchmark::State& state) {
    auto frame = LabelFrame();
    for (size_t i = 0; i < frame.rgba.size(); i += 4)
        frame.rgba[i] = frame.rgba[i + 1] = frame.rgba[i + 2] = 210;
    const auto [pw, ph] = ScanQRcode::PreviewSize(W, H, 1080, 1920);
    std::vector<Runtime::Color32> pixels;
    ScanQRcode::CutAndRotate(frame, 1.0f, pw, ph, pixels);
    const auto rgb = ScanQRcode::ToRgbTopFirst(pixels, pw, ph);
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::QrDecoder::DecodeRgb(rgb, pw, ph));
}
BENCHMARK(BM_WorkerDecodeFrameWithoutCode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
