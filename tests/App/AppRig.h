#pragma once

#include "App/AppScreen.h"
#include "App/AppStartup.h"
#include "Core/AndroidStatusBar.h"
#include "Network/NetworkCtrl.h"
#include "Platform/Digest.h"
#include "Platform/FileWorker.h"
#include "Platform/Files.h"
#include "Platform/Http/HttpClient.h"
#include "Platform/InstallationSettings.h"
#include "Platform/Preferences.h"
#include "Platform/Reachability/Reachability.h"
#include "Platform/ScopedEnv.h"
#include "Platform/TempFolder.h"
#include "Runtime/Bundles/BundleWorker.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Display.h"
#include "Runtime/Render/FontLibrary.h"
#include "Runtime/Render/Texture2D.h"
#include "UI/Components/LoadingUI.h"
#include "UI/ShellOverlays.h"
#include "UI/UIManager.h"
#include "cloud/CloudServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The whole app as main() builds it, on the headless runtime and screen, against the stand-in
// cloud on loopback. The shipped folder is a copy of the built one with stand-in login and home
// pages; data and preferences start empty. The manual clock stands still while a request is in
// flight (so real I/O can finish) and moves 100 ms a frame otherwise.
class AppRig : public ::testing::Test {
protected:
    static constexpr const char* TEST_SERVER_PATH = "/test-env";

    void SetUp() override {
        std::filesystem::copy(ZOVE_BUILT_SHIPPED_DIR, shipped.Path(),
                              std::filesystem::copy_options::recursive);
        for (const char* page : {"login.ab", "home.ab"})
            std::filesystem::copy_file(ZOVE_FIXTURE_BUNDLE_DIR "/startpages.ab", shipped / page,
                                       std::filesystem::copy_options::overwrite_existing);
        Platform::Preferences::ReplaceInstance(Platform::Preferences::Open(data.Path()));
        Platform::Reachability::SetOverride(Platform::Reachability::Status::ReachableViaLocalAreaNetwork);
        ASSERT_GT(server.Start(), 0);
        server.State().SetBundleDir(shipped.Path().string());

        auto loaded =
            Platform::InstallationSettings::Load(shipped / Platform::InstallationSettings::FILE_NAME);
        ASSERT_TRUE(loaded) << loaded.error;
        settings = *loaded.settings;
        settings.serverBaseUrl = server.BaseUrl();
        settings.serverBaseUrls = {server.BaseUrl() + TEST_SERVER_PATH, server.BaseUrl()};
        settings.enableServerBackdoor = true;
        Runtime::FontLibrary::SetFontPath(settings.fontPath);

        display = Runtime::Display::Create({.headless = true, .logicalWidth = 1080, .logicalHeight = 1920});
        ASSERT_TRUE(display);
        display->Attach(driver.App());
    }

    void TearDown() override {
        Zove::AppScreen::Unwire();
        server.Stop();
        Platform::Files::WaitForWorker(std::chrono::seconds(5));
        Platform::Reachability::SetOverride(std::nullopt);
        Platform::Preferences::ReplaceInstance(nullptr);
        Zove::Core::AndroidStatusBar::Reset();
    }

    // Builds the screen.
    void Launch() { ASSERT_NE(Zove::AppScreen::Build(settings), nullptr); }

    // The manual clock stands still while a request is in flight or a bundle opens on its worker:
    // how long those take in real time must not count as time on the page.
    // The clock stands still while the app waits on another thread (a request, a bundle, a file
    // job such as the picture cache's), so that a quicker frame never makes such a wait run out.
    void Step() {
        const bool waiting = Platform::HttpClient::Main().ActiveCount() > 0 ||
                             !Runtime::BundleWorker::IsIdle() ||
                             !Platform::FileWorker::Shared().WaitIdle(std::chrono::milliseconds(0));
        driver.Step(1, waiting ? 0.0 : 0.1);
    }
    // Bounded by real time: what it waits for may hang on loopback I/O.
    bool StepUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + Runtime::HeadlessDriver::DEFAULT_WAIT;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return condition();
            Step();
        }
        return true;
    }
    // Start-up has run to its end and the first page is on screen.
    bool RunStartup() {
        return StepUntil([] {
            auto* startup = Zove::AppStartup::Instance();
            auto* ui = Zove::UI::UIManager::Instance();
            return startup && startup->IsStarted() && ui && ui->nowPage;
        });
    }

    // A signed-in account whose token the preferences hold, as a previous run left it.
    std::string StoreSession() {
        ZoveCloud::UserSeed seed;
        seed.email = "ann@zove.test";
        seed.pin = "246810";
        userId = server.State().AddUser(seed);
        const std::string token = server.State().IssueToken(userId);
        Platform::Preferences::Instance().SetSealedString("token", token);
        return token;
    }

    // The screen as drawn at the end of the last frame (rows from the bottom).
    std::shared_ptr<Runtime::Texture2D> Screen() {
        display->Invalidate();
        driver.Step(1, 0.0);
        return display->ReadPixels();
    }

    // The toasts shown, as their texts.
    std::vector<std::string> Toasts() { return ShellOverlays::Toasts(driver.Logs()); }
    long ToastCount(const std::string& text) {
        const auto all = Toasts();
        return std::count(all.begin(), all.end(), text);
    }

    // Index of the first line containing `text`, or -1.
    long LogLine(std::string_view text) {
        const auto entries = driver.Logs().Entries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].text.find(text) != std::string::npos)
                return static_cast<long>(i);
        return -1;
    }

    TempFolder data;
    TempFolder shipped;
    ScopedEnv dataEnv{"ZOVE_DATA_DIR", data.Path().string()};
    ScopedEnv shippedEnv{"ZOVE_SHIPPED_DIR", shipped.Path().string()};
    ZoveCloud::CloudServer server;
    Platform::InstallationSettings settings;
    Runtime::HeadlessDriver driver{0.0};
    std::unique_ptr<Runtime::Display> display;
    std::string userId;
};
