#pragma once
// The app signed in with its device bound, as main() runs it against the stand-in cloud on loopback
// and the installation's simulated device, on the manual clock with a headless screen.
#include "App/AppScreen.h"
#include "Managers/LoadRes.h"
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
#include "cloud/CloudServer.h"
#include "cloud/DemoSeed.h"

#include "BenchFolder.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

// The app signed in with its device bound, up to the home page linked over BLE and idle.
struct HomeApp {
    static constexpr double FRAME = 1.0 / 120.0;

    BenchFolder data, prefs;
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

    // `beforeScreen` runs just before the main screen is built (e.g. to wire a BLE stack of its own).
    bool Start(const std::function<void()>& beforeScreen = {}) {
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
        if (beforeScreen)
            beforeScreen();
        if (!Zove::AppScreen::Build(settings))
            return Fail("the main screen was not built");
        if (!Until([] { return Ready(); }))
            return Fail("the home page did not link to the device");
        if (auto* plane = Zove::UI::Pages::HomePageCtrl::Instance()->LockButtonPlane.Get())
            plane->SetActive(false);
        for (int i = 0; i < 240; ++i)
            Step();
        return true;
    }

    // Opens a bundle afresh, as the app's first use of it after start would find it: its
    // templates not yet read, its pictures not yet decoded (they are kept while a bundle is open).
    static void ReopenBundle(const std::string& name) {
        if (auto* res = Zove::Managers::LoadRes::Instance()) {
            res->UnloadBundle(name);
            res->LoadBundle(name);
        }
    }

    static bool Ready() {
        auto* page = Zove::UI::Pages::HomePageCtrl::Instance();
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
