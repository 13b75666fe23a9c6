// The sign-in page, as main() runs it against the stand-in cloud on loopback, on the manual clock
// at 120 frames a second with a headless screen: from asking for the page, its bundle already
// loaded, to its first drawn frame (goal below 30 ms). The app starts signed in on the home page,
// which each round opens again (not timed). The bundle keeps the templates it has read and the
// pictures it has decoded; with freshBundle each round opens it afresh (not timed), as the first
// sign-in after start meets it.
#include "Runtime/Render/Display.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "UI/Pages/Login/LoginPageCtrl.h"
#include "UI/UIManager.h"

#include "HomeApp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

namespace {

using Zove::UI::UIManager;
using Zove::UI::Pages::HomePageCtrl;
using Zove::UI::Pages::LoginPageCtrl;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The sign-in page drawn once; false when it did not come.
bool OpenSignIn(HomeApp& app) {
    const int64_t drawn = app.display->FramesDrawn();
    UIManager::Instance()->OpenMainPage(UIManager::PageName::loginPage);
    return app.Until([&] { return LoginPageCtrl::Instance() && app.display->FramesDrawn() > drawn; });
}

bool BackHome(HomeApp& app) {
    UIManager::Instance()->OpenMainPage(UIManager::PageName::homePage);
    return app.Until([] { return LoginPageCtrl::Instance() == nullptr && HomeApp::Ready(); });
}

void BM_SignInPageOpenToFirstFrame(benchmark::State& state) {
    HomeApp app;
    if (!app.Start()) {
        state.SkipWithError(app.error.c_str());
        return;
    }
    // The first opening reads the bundle.
    if (!OpenSignIn(app) || !BackHome(app)) {
        state.SkipWithError("the sign-in page did not open");
        return;
    }
    const bool fresh = state.range(0) != 0;
    double cpu = 0;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            HomeApp::ReopenBundle("login");
            state.ResumeTiming();
        }
        const double start = ThreadSeconds();
        if (!OpenSignIn(app)) {
            state.SkipWithError("the sign-in page was not drawn");
            break;
        }
        cpu += ThreadSeconds() - start;
        state.PauseTiming();
        if (!BackHome(app)) {
            state.SkipWithError("the home page did not come back");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["cpu_ms"] =
        benchmark::Counter(cpu * 1e3 / static_cast<double>(std::max<int64_t>(1, state.iterations())));
}

BENCHMARK(BM_SignInPageOpenToFirstFrame)
    ->ArgName("freshBundle")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
