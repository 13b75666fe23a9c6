// The media widgets' costs, in Release:
//  - a 720p test video at its 30 frames a second, decoded on the player's worker, each due frame
//    swapped into the target and the page drawn: the main thread's CPU time per frame (goal < 2 ms)
//    and the frames dropped (goal 0); with a target of the video's size (as the video widget makes
//    it, drawn scaled) and, for comparison, one of the size it is drawn at (scaled by the worker);
//  - building and drawing the QR card (goal < 5 ms);
//  - the colour picker's round trip over all 16,777,216 byte colours (goal < 1 s).
#include "Platform/Video/FfmpegVideoPlayer.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Display.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RawImage.h"
#include "Runtime/UI/RectTransform.h"
#include "Support/TestVideo.h"
#include "UI/Components/ColorPicker.h"
#include "UI/Components/QRCodeGenerator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The calling thread's own CPU time: what a frame costs the main thread, whatever else runs.
double ThreadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Screen {
    Runtime::HeadlessDriver driver;
    std::unique_ptr<Runtime::Display> display = Runtime::Display::Create({.headless = true});
    Runtime::Object* canvas = Runtime::Object::Create("Canvas");

    Screen() {
        canvas->AddComponent<Runtime::Canvas>();
        if (display)
            display->Attach(driver.App());
    }
    Runtime::RawImage* View(Runtime::Vector2 size) {
        auto* o = Runtime::Object::Create("View", canvas);
        o->AddComponent<Runtime::RectTransform>()->sizeDelta = size;
        return o->AddComponent<Runtime::RawImage>();
    }
};

void BM_Video720pMainThreadPerFrame(benchmark::State& state) {
    const fs::path folder = fs::temp_directory_path() / "zove-bench-video";
    fs::create_directories(folder);
    const fs::path file = folder / "720p.mp4";
    TestVideo spec;
    spec.width = 1280;
    spec.height = 720;
    spec.fps = 30;
    spec.frames = 90;
    spec.keyInterval = 30;
    if (!fs::exists(file) && !spec.Write(file, nullptr, true)) {
        state.SkipWithError("cannot make the test video");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Screen screen;
        auto* view = screen.View({1080, 608});
        Platform::FfmpegVideoPlayer player({folder, false, 6});
        const bool drawnSize = state.range(0) != 0;
        auto target =
            std::make_shared<Runtime::RenderTexture>(drawnSize ? 1080 : 1280, drawnSize ? 608 : 720);
        view->texture = target;
        player.SetTargetTexture(target);
        player.SetUrl(file.string());
        player.Prepare();
        player.WaitUntilBuffered(10);
        player.Update(0);
        player.WaitUntilBuffered(10);
        bool ended = false;
        auto sub = player.loopPointReached.Subscribe([&] { ended = true; });
        player.Play();
        const auto start = Clock::now();
        double busy = 0, update = 0, cpu = 0;
        int frames = 0;
        for (int i = 0; !ended && i < 200; ++i) {
            // Paced as the screen would: one frame every 1/30 s of real time.
            std::this_thread::sleep_until(start + std::chrono::microseconds(i * 33333));
            const auto t0 = Clock::now();
            const double c0 = ThreadSeconds();
            player.Update(std::chrono::duration<double>(t0 - start).count());
            update += ThreadSeconds() - c0;
            screen.driver.Step(1);
            cpu += ThreadSeconds() - c0;
            busy += std::chrono::duration<double>(Clock::now() - t0).count();
            ++frames;
        }
        state.ResumeTiming();
        state.counters["main_cpu_ms_per_frame"] = cpu * 1000.0 / frames;
        state.counters["main_wall_ms_per_frame"] = busy * 1000.0 / frames;
        state.counters["update_ms_per_frame"] = update * 1000.0 / frames;
        state.counters["dropped"] = static_cast<double>(player.DroppedFrames());
        state.counters["frames"] = frames;
    }
}
BENCHMARK(BM_Video720pMainThreadPerFrame)
    ->ArgName("drawnSizeTarget")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

void BM_QrCardBuildAndDraw(benchmark::State& state) {
    Screen screen;
    auto* view = screen.View({600, 600});
    auto* qr = view->GetObject().AddComponent<Zove::UI::Components::QRCodeGenerator>();
    qr->qrCodeImage = view->WeakAs<Runtime::RawImage>();
    screen.driver.Step(1);
    int id = 1000;
    for (auto _ : state) {
        qr->Generate(std::to_string(++id));
        screen.driver.Step(1);
    }
}
BENCHMARK(BM_QrCardBuildAndDraw)->Unit(benchmark::kMillisecond);

void BM_ColourRoundTripAllByteColours(benchmark::State& state) {
    using Zove::UI::Components::ColorPicker;
    for (auto _ : state) {
        int changed = 0;
        for (int r = 0; r < 256; ++r)
            for (int g = 0; g < 256; ++g)
                for (int b = 0; b < 256; ++b) {
                    float h, s, v;
                    ColorPicker::RGBToHSV({r / 255.f, g / 255.f, b / 255.f, 1.f}, h, s, v);
                    const auto c =
                        Runtime::Color32::From(ColorPicker::OnBytes(ColorPicker::HSVToRGB(h, s, v)));
                    changed += (c.r != r || c.g != g || c.b != b) ? 1 : 0;
                }
        benchmark::DoNotOptimize(changed);
        state.counters["changed"] = changed;
    }
}
BENCHMARK(BM_ColourRoundTripAllByteColours)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
