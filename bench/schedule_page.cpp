// The schedule list opened from the home page with five tasks, as main() runs the app against
// the stand-in cloud and the installation's simulated device, on the manual clock at 120 frames
// a second with a headless screen: from the tap's call to the list's first drawn frame with its
// five rows filled (goal below 30 ms). The rows are filled as the device's answer fills them.
#include "App/AppScreen.h"
#include "Platform/Files.h"
#include "Platform/Http/HttpClient.h"
#include "Platform/InstallationSettings.h"
#include "Platform/Preferences.h"
#include "Platform/Reachability/Reachability.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Display.h"
#include "Runtime/Render/FontLibrary.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "UI/Pages/HomePage/ScheduleSetting/ScheduleSettingPage.h"
#include "UI/UIManager.h"
#include "cloud/CloudServer.h"
#include "cloud/DemoSeed.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Zove::Bluetooth::Protocol::ScheduleTask;
using Zove::Bluetooth::Protocol::ScheduleTaskMode;
using Zove::UI::UIManager;
using Zove::UI::Pages::HomePageCtrl;
using Zove::UI::Pages::ScheduleSettingPage;

constexpr double FRAME = 1.0 / 120.0;

struct Folder {
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zove-bench-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data()))
            path = made;
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

// The app signed in with its device bound, up to the home page linked over BLE and idle.
struct HomeApp {
    Folder data, prefs;
    ZoveCloud::CloudServer cloud;
    Runtime::HeadlessDriver driver{FRAME};
    std::unique_ptr<Runtime::Display> display;
    std::string error;

    // The clock stands still while a request is on loopback, as a phone's would not notice.
    void Step() { driver.Step(1, Platform::HttpClient::Main().ActiveCount() > 0 ? 0.0 : FRAME); }
    bool Until(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            Step();
        }
        return true;
    }

    bool Start() {
        Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Error);
        ::setenv("ZOVE_DATA_DIR", data.path.c_str(), 1);
        ::setenv("ZOVE_SHIPPED_DIR", ZOVE_BUILT_SHIPPED_DIR, 0);
        Platform::Reachability::SetOverride(Platform::Reachability::Status::ReachableViaLocalAreaNetwork);
        Platform::Preferences::ReplaceInstance(Platform::Preferences::Open(prefs.path));
        if (cloud.Start() == 0)
            return Fail("the stand-in cloud did not start");
        cloud.State().SetBundleDir(ZOVE_BUILT_SHIPPED_DIR);
        const std::string user = cloud.State().AddUser({.email = "bench@zove.test", .pin = "135790"});
        cloud.State().AddDevice({ZoveCloud::DemoSeed::HOME_DEVICE_MAC, "Zove", user, false});
        Platform::Preferences::Instance().SetSealedString("token", cloud.State().IssueToken(user));

        auto loaded = Platform::InstallationSettings::LoadShipped();
        if (!loaded)
            return Fail(loaded.error);
        Platform::InstallationSettings settings = *loaded.settings;
        settings.serverBaseUrl = cloud.BaseUrl();
        settings.serverBaseUrls = {cloud.BaseUrl(), cloud.BaseUrl()};
        Runtime::FontLibrary::SetFontPath(settings.fontPath);
        display = Runtime::Display::Create({.headless = true});
        if (!display)
            return Fail("no headless screen");
        display->Attach(driver.App());
        if (!Zove::AppScreen::Build(settings))
            return Fail("the main screen was not built");
        if (!Until([] { return Ready(); }))
            return Fail("the home page did not link to the device");
        if (auto* plane = HomePageCtrl::Instance()->LockButtonPlane.Get())
            plane->SetActive(false);
        for (int i = 0; i < 240; ++i)
            Step();
        return true;
    }

    static bool Ready() {
        auto* page = HomePageCtrl::Instance();
        return page && page->hasBluetooth && !page->isDeviceStateInitializing && !page->isQueryingStatus;
    }

    bool Fail(std::string why) {
        error = std::move(why);
        return false;
    }

    ~HomeApp() {
        Zove::AppScreen::Unwire();
        display.reset();
        cloud.Stop();
        Platform::Files::WaitForWorker(std::chrono::seconds(5));
        Platform::Preferences::ReplaceInstance(nullptr);
        Platform::Reachability::SetOverride(std::nullopt);
    }
};

std::vector<ScheduleTask> FiveTasks() {
    std::vector<ScheduleTask> tasks;
    for (int i = 0; i < 5; ++i) {
        ScheduleTask t;
        t.Enabled = i % 2 == 0;
        t.StartHour = static_cast<uint8_t>(6 + 3 * i);
        t.EndHour = static_cast<uint8_t>(8 + 3 * i);
        t.EndMinute = 30;
        t.Mode = static_cast<ScheduleTaskMode>(i % 3);
        t.Repeat = static_cast<uint8_t>(0x7F >> i);
        tasks.push_back(t);
    }
    return tasks;
}

void BM_ScheduleListOpenToFirstFrame(benchmark::State& state) {
    HomeApp app;
    if (!app.Start()) {
        state.SkipWithError(app.error.c_str());
        return;
    }
    const auto tasks = FiveTasks();
    for (auto _ : state) {
        auto* home = HomePageCtrl::Instance();
        const int64_t drawn = app.display->FramesDrawn();
        home->ShowScheduleSettingPage();
        auto* page = home->GetObject().GetComponentInChildren<ScheduleSettingPage>();
        if (!page) {
            state.SkipWithError("the schedule page did not open");
            break;
        }
        page->UpdateScheduleUI(tasks);
        if (!app.Until([&] { return app.display->FramesDrawn() > drawn; })) {
            state.SkipWithError("the schedule page was not drawn");
            break;
        }
        state.PauseTiming();
        // Its own read's answer, then closed again as the close button does.
        for (int i = 0; i < 30; ++i)
            app.Step();
        page->ClosePage();
        for (int i = 0; i < 30; ++i)
            app.Step();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ScheduleListOpenToFirstFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
