// The device-message list with 1,000 rows loaded (50 pages of 20 from the stand-in cloud), scrolled
// by a finger held on it and moved 12 px a frame, at 120 frames a second on the headless screen:
// the CPU time of one frame, drawn (goal below 1 ms).
#include "Runtime/Input.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/ScrollRect.h"
#include "UI/Components/VerticalScrollLoader.h"
#include "UI/Pages/HomePage/MessageListPage.h"
#include "UI/Pages/HomePage/MessageTypeListPage.h"

#include "HomeApp.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

namespace {

using Zove::UI::Pages::HomePageCtrl;
using Zove::UI::Pages::MessageListPage;
using Zove::UI::Pages::MessageTypeListPage;

constexpr int ROWS = 1000;

// Looks at direct children only, in order, and gives the first that is active, not being destroyed
// and has a C; null if there is none.
template <typename C> C* ActiveChild(const Runtime::Object& parent) {
    for (size_t i = 0; i < parent.ChildCount(); ++i)
        if (auto* o = parent.Child(i); o->ActiveSelf() && !o->IsDestroying())
            if (auto* c = o->GetComponent<C>())
                return c;
    return nullptr;
}

MessageListPage* OpenFullList(HomeApp& app) {
    // The rows go in before the message page is opened, so its first request already finds them.
    // The bench account must exist by now.
    app.cloud.State().With([](ZoveCloud::CloudData& d) {
        const std::string user = d.FindAccountByEmail("bench@zove.test")->id;
        // The times count up a minute a row: row 75 gets 01:15:00 and the last, 999, gets
        // 16:39:00, so none repeats.
        for (int i = 0; i < ROWS; ++i)
            d.messages.push_back({d.NewId("M"), user, "device", fmt::format("设备消息 {}", i + 1),
                                  "客厅 Zove 按计划在 19:00 进入扫描模式，并在 23:30 回到待机。",
                                  fmt::format("2026-07-01 {:02}:{:02}:00", (i / 60) % 24, i % 60),
                                  i % 3 == 0});
    });
    auto* home = HomePageCtrl::Instance();
    home->EnterMessagePage();
    MessageTypeListPage* centre = nullptr;
    // The page may take some frames to appear, so the lookup is repeated until it gives one; the
    // same goes for the list below.
    if (!app.Until([&] { return (centre = ActiveChild<MessageTypeListPage>(home->GetObject())) != nullptr; }))
        return nullptr;
    app.Until([] { return Platform::HttpClient::Main().ActiveCount() == 0; });
    centre->ClickTypeButton(0);
    MessageListPage* list = nullptr;
    if (!app.Until([&] { return (list = ActiveChild<MessageListPage>(centre->GetObject())) != nullptr; }))
        return nullptr;
    // Loads page after page. A load counts as over when the list has grown or hasMoreData has
    // turned false; growth alone would never come if the last page were empty.
    while (list->hasMoreData) {
        const size_t had = list->messageList.size();
        if (!app.Until([&] { return !list->isLoading; }))
            return nullptr;
        list->OnScrollToLoad();
        if (!app.Until(
                [&] { return !list->isLoading && (list->messageList.size() > had || !list->hasMoreData); }))
            return nullptr;
    }
    // Half a second of frames at 120 a second, so that work left over from loading is not
    // measured.
    for (int i = 0; i < 60; ++i)
        app.Step();
    // A list of any other length gives null, and the benchmark is skipped rather than timed on the
    // wrong number of rows.
    return list->messageList.size() == ROWS ? list : nullptr;
}

void BM_MessageListScrollFrame1000Rows(benchmark::State& state) {
    HomeApp app;
    if (!app.Start()) {
        state.SkipWithError(app.error.c_str());
        return;
    }
    auto* list = OpenFullList(app);
    if (!list) {
        state.SkipWithError("the list of 1,000 messages did not load");
        return;
    }
    auto* rect = list->scrollLoader->GetObject().GetComponent<Runtime::RectTransform>();
    // Brings the layout up to date before the corners are read; their midpoint is where the finger
    // goes down.
    Runtime::Canvas::ForceUpdateCanvases();
    const auto c = rect->GetWorldCorners();
    const Runtime::Vector2 start{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    app.driver.TouchDown(start);
    float y = start.y;
    // The finger has already moved 48 px when timing starts, and it is never lifted.
    for (int i = 0; i < 4; ++i)
        app.driver.TouchMove({start.x, y += 12});
    // Frames 0 to 479 move up by 480 x 12 = 5,760 px and frames 480 to 959 move back, so y stays
    // bounded however many iterations run.
    int frame = 0;
    for (auto _ : state) {
        // Up for four seconds, then down again, over a few screens of the list.
        y += (frame++ / 480) % 2 == 0 ? 12.f : -12.f;
        // Only queued here; the step that follows takes it in, so its handling is part of the
        // measured frame.
        Runtime::Input::QueuePointerMove(0, {start.x, y});
        app.Step();
    }
    auto* scroll = list->scrollLoader->GetObject().GetComponent<Runtime::ScrollRect>();
    state.counters["rows"] = static_cast<double>(list->contentParent->ChildCount());
    // Turns a position of 1 into 0 and 0 into 1. The value depends on where in the up and down
    // cycle the run stopped.
    state.counters["scrolled"] = scroll ? 1.0 - scroll->VerticalNormalizedPosition() : 0.0;
}

BENCHMARK(BM_MessageListScrollFrame1000Rows)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
