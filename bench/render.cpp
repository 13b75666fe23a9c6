// Frames of a full 1080 x 1920 page (sliced panels, filled icons, labels) with the software
// renderer: an idle frame at 300 and 3,000 elements (goals 20 us and 100 us, no draw call, no
// allocation), a frame in which one 200 x 80 element changes (goal 1 ms, only its rectangle
// redrawn), and the first full draw for scale. Each reports its time as a ratio to its goal.
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Display.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

// Counts allocations; the replaced operators pair malloc with free, which GCC cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<uint64_t> g_allocations{0};

} // namespace

void* operator new(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

using namespace Runtime;

// Rows of a background panel, an icon and a label: three elements a row, in a grid that fills
// the screen.
struct Page {
    HeadlessDriver driver;
    std::unique_ptr<Display> display;
    Image* changing = nullptr;

    explicit Page(int elements) {
        display = Display::Create({.headless = true});
        auto* canvas = Object::Create("Canvas");
        canvas->AddComponent<Canvas>();
        auto panelTexture = std::make_shared<Texture2D>(16, 16);
        panelTexture->Fill({230, 230, 230, 255});
        auto panel = Sprite::Create(panelTexture, std::nullopt, {0.5f, 0.5f}, {4, 4, 4, 4});
        const int rows = elements / 3;
        const int columns = std::max(1, static_cast<int>(std::lround(4.0 * std::sqrt(rows / 100.0))));
        const int lines = (rows + columns - 1) / columns;
        const float cellW = 1080.f / static_cast<float>(columns), cellH = 1800.f / static_cast<float>(lines);
        for (int i = 0; i < rows; ++i) {
            const float x = static_cast<float>(i % columns) * cellW,
                        y = static_cast<float>(i / columns) * cellH;
            auto* row = Object::Create("Row" + std::to_string(i), canvas);
            auto* rt = row->AddComponent<RectTransform>();
            rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
            rt->anchoredPosition = {x + 4, y + 4};
            rt->sizeDelta = {cellW - 8, cellH - 6};
            auto* back = row->AddComponent<Image>();
            back->sprite = panel;
            back->type = Image::Type::Sliced;

            auto* icon = Object::Create("Icon", row);
            auto* irt = icon->AddComponent<RectTransform>();
            irt->anchorMin = irt->anchorMax = {0, 0.5f};
            irt->anchoredPosition = {cellH * 0.4f, 0};
            irt->sizeDelta = {cellH * 0.6f, cellH * 0.6f};
            auto* fill = icon->AddComponent<Image>();
            fill->color = {0.1f, 0.6f, 0.6f, 1};
            fill->type = Image::Type::Filled;
            fill->fillAmount = 0.7f;

            auto* label = Object::Create("Label", row);
            auto* lrt = label->AddComponent<RectTransform>();
            lrt->anchorMin = {0, 0};
            lrt->anchorMax = {1, 1};
            lrt->sizeDelta = {-cellH * 0.8f, 0};
            lrt->anchoredPosition = {cellH * 0.4f, 0};
            auto* text = label->AddComponent<Text>();
            text->text = "设备 Device " + std::to_string(i);
            text->fontSize = std::max(8, static_cast<int>(cellH * 0.35f));
            text->color = Color::Black();
            text->alignment = TextAnchor::MiddleLeft;
        }
        // The element that changes: a 200 x 80 badge over the page, in the bottom strip.
        auto* badge = Object::Create("Badge", canvas);
        auto* brt = badge->AddComponent<RectTransform>();
        brt->anchorMin = brt->anchorMax = brt->pivot = {0, 0};
        brt->anchoredPosition = {440, 1830};
        brt->sizeDelta = {200, 80};
        changing = badge->AddComponent<Image>();
        changing->sprite = panel;
        changing->type = Image::Type::Sliced;
        display->Attach(driver.App());
        driver.Step(); // warm the caches
        driver.Step();
    }
};

template <typename Body> double MicrosecondsPerIteration(benchmark::State& state, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / static_cast<double>(state.iterations());
}

void BM_IdleFrame(benchmark::State& state) {
    const int elements = static_cast<int>(state.range(0));
    const double goalUs = elements <= 300 ? 20.0 : 100.0;
    Page page(elements);
    const auto drawCalls = page.display->TotalDrawCalls();
    const auto allocations = g_allocations.load();
    const double us = MicrosecondsPerIteration(state, [&] { page.driver.Step(); });
    state.counters["draw_calls"] = static_cast<double>(page.display->TotalDrawCalls() - drawCalls);
    state.counters["allocs/frame"] =
        static_cast<double>(g_allocations.load() - allocations) / static_cast<double>(state.iterations());
    state.counters["goal_us"] = goalUs;
    state.counters["ratio"] = us / goalUs;
}
BENCHMARK(BM_IdleFrame)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);

void BM_OneElementChanges(benchmark::State& state) {
    Page page(300);
    int flip = 0;
    int64_t pixels = 0;
    const double us = MicrosecondsPerIteration(state, [&] {
        page.changing->color.a = (++flip % 2) ? 0.5f : 1.f;
        page.driver.Step();
        pixels += page.display->LastDrawnPixels();
    });
    state.counters["draw_calls"] = page.display->LastDrawCalls();
    state.counters["pixels/frame"] = static_cast<double>(pixels) / static_cast<double>(state.iterations());
    state.counters["goal_us"] = 1000.0;
    state.counters["ratio"] = us / 1000.0;
}
BENCHMARK(BM_OneElementChanges)->Unit(benchmark::kMicrosecond);

// For scale: what every changed frame cost before partial redraws.
void BM_FullRedraw(benchmark::State& state) {
    Page page(300);
    for (auto _ : state) {
        page.display->Invalidate();
        page.driver.Step();
    }
    state.counters["draw_calls"] = page.display->LastDrawCalls();
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
