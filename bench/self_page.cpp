// The user centre of a signed-in app, as main() runs it against the stand-in cloud on loopback, on
// the manual clock at 120 frames a second with a headless screen:
// - language switch: from confirming the other language on the language page to the first drawn
//   frame of the user centre opened again in it (goal below 50 ms).
#include "HomeApp.h"

#include "Managers/LanguageManager.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "UI/Pages/SelfPage/SelfPage.h"
#include "UI/UIManager.h"

#include <benchmark/benchmark.h>

namespace {

using Zove::Managers::LanguageManager;
using Zove::UI::UIManager;
using Zove::UI::Pages::ChangeLanguagePage;
using Zove::UI::Pages::SelfPage;

template <typename C> C* OnScreen() {
    auto* page = UIManager::Instance()->nowPage.Get();
    if (!page)
        return nullptr;
    if (auto* c = page->GetComponent<C>())
        return c;
    return page->GetComponentInChildren<C>(false);
}

void BM_SelfPageLanguageSwitch(benchmark::State& state) {
    HomeApp app;
    if (!app.Start()) {
        state.SkipWithError(app.error.c_str());
        return;
    }
    Zove::UI::Pages::HomePageCtrl::Instance()->EnterSelfPage();
    if (!app.Until([] { return OnScreen<SelfPage>() != nullptr; })) {
        state.SkipWithError("the user centre did not open");
        return;
    }
    for (int i = 0; i < 60; ++i)
        app.Step();
    for (auto _ : state) {
        state.PauseTiming();
        auto* centre = OnScreen<SelfPage>();
        centre->OnChangeLanguage();
        app.Step();
        auto* page = OnScreen<ChangeLanguagePage>();
        if (!page) {
            state.SkipWithError("the language page did not open");
            break;
        }
        page->OnLanguageButtonClicked(1 - static_cast<int>(LanguageManager::Instance()->languageType));
        app.Step();
        const auto before = centre->WeakAs<SelfPage>();
        const int64_t drawn = app.display->FramesDrawn();
        state.ResumeTiming();
        page->OnConfirm();
        if (!app.Until(
                [&] { return !before && OnScreen<SelfPage>() && app.display->FramesDrawn() > drawn; })) {
            state.SkipWithError("the user centre was not drawn again");
            break;
        }
    }
}

BENCHMARK(BM_SelfPageLanguageSwitch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
