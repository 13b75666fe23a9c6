// Drawing a full 1080 x 1920 page of 300 elements (images, sliced panels, labels, a fill) with
// the software renderer, and an idle frame, which must issue no draw call.
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Display.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace Runtime;

struct Page {
    HeadlessDriver driver;
    std::unique_ptr<Display> display;
    std::vector<Image*> images;

    Page() {
        display = Display::Create({.headless = true});
        auto* canvas = Object::Create("Canvas");
        canvas->AddComponent<Canvas>();
        auto panelTexture = std::make_shared<Texture2D>(16, 16);
        panelTexture->Fill({230, 230, 230, 255});
        auto panel = Sprite::Create(panelTexture, std::nullopt, {0.5f, 0.5f}, {4, 4, 4, 4});
        // 100 rows of a background panel, an icon and a label: 300 elements.
        for (int i = 0; i < 100; ++i) {
            const float x = static_cast<float>((i % 4) * 270), y = static_cast<float>((i / 4) * 76);
            auto* row = Object::Create("Row" + std::to_string(i), canvas);
            auto* rt = row->AddComponent<RectTransform>();
            rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
            rt->anchoredPosition = {x + 4, y + 4};
            rt->sizeDelta = {262, 70};
            auto* back = row->AddComponent<Image>();
            back->sprite = panel;
            back->type = Image::Type::Sliced;
            images.push_back(back);

            auto* icon = Object::Create("Icon", row);
            auto* irt = icon->AddComponent<RectTransform>();
            irt->anchorMin = irt->anchorMax = {0, 0.5f};
            irt->anchoredPosition = {35, 0};
            irt->sizeDelta = {50, 50};
            auto* fill = icon->AddComponent<Image>();
            fill->color = {0.1f, 0.6f, 0.6f, 1};
            fill->type = Image::Type::Filled;
            fill->fillAmount = 0.7f;
            images.push_back(fill);

            auto* label = Object::Create("Label", row);
            auto* lrt = label->AddComponent<RectTransform>();
            lrt->anchorMin = {0, 0};
            lrt->anchorMax = {1, 1};
            lrt->sizeDelta = {-80, 0};
            lrt->anchoredPosition = {35, 0};
            auto* text = label->AddComponent<Text>();
            text->text = "设备 Device " + std::to_string(i);
            text->fontSize = 28;
            text->color = Color::Black();
            text->alignment = TextAnchor::MiddleLeft;
        }
        display->Attach(driver.App());
        driver.Step(); // warm the caches
    }
};

void BM_DrawChangedPage(benchmark::State& state) {
    Page page;
    int flip = 0;
    for (auto _ : state) {
        page.images[0]->color.a = (++flip % 2) ? 0.99f : 1.f; // one change redraws the whole screen
        page.driver.Step();
    }
    state.counters["draw_calls"] = page.display->LastDrawCalls();
}
BENCHMARK(BM_DrawChangedPage)->Unit(benchmark::kMillisecond);

void BM_IdleFrame(benchmark::State& state) {
    Page page;
    page.driver.Step();
    const auto before = page.display->TotalDrawCalls();
    for (auto _ : state) page.driver.Step();
    state.counters["draw_calls"] = static_cast<double>(page.display->TotalDrawCalls() - before);
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
