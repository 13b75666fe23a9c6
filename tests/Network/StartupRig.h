#pragma once

#include "Managers/LoadRes.h"
#include "Network/HttpRequestManager.h"
#include "Network/NetworkCtrl.h"
#include "Network/NetworkStateManager.h"
#include "Network/RequestQueueManager.h"
#include "Platform/Digest.h"
#include "Platform/Files.h"
#include "Platform/Http/HttpClient.h"
#include "Platform/Preferences.h"
#include "Platform/Reachability/Reachability.h"
#include "Platform/ScopedEnv.h"
#include "Platform/TempFolder.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Task.h"
#include "Runtime/Time.h"
#include "UI/ShellOverlays.h"
#include "cloud/CloudServer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// One bundle as the tests lay it out: its name and its bytes.
struct BundleFile {
    std::string name;
    std::string bytes;
    std::string md5 = Platform::Digest::Md5(bytes);
};

// NetworkCtrl with the shell's overlays, page manager and bundle loader, its own data, shipped and
// preferences folders and the stand-in cloud on loopback; what the user sees is read from the
// log. The manual clock moves only when a test moves it: zero-length frames let the real I/O
// finish.
class StartupRig : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Preferences::ReplaceInstance(Platform::Preferences::Open(prefs.Path()));
        Platform::Reachability::SetOverride(Platform::Reachability::Status::ReachableViaLocalAreaNetwork);
        ASSERT_GT(server.Start(), 0);
        res = Runtime::Object::Create("LoadRes")->AddComponent<Zove::Managers::LoadRes>();
        // The overlays' first frame, after which they show only when asked.
        driver.Step(1);
        seen.Clear();
    }

    void TearDown() override {
        server.Stop();
        Platform::Reachability::SetOverride(std::nullopt);
        Platform::Preferences::ReplaceInstance(nullptr);
    }

    // Created with the installation's settings given before it wakes; not started (disabled)
    // unless a test asks for the whole sequence.
    Zove::Network::NetworkCtrl*
    MakeNetworkCtrl(bool start = false,
                    const std::function<void(Zove::Network::NetworkCtrl&)>& settings = {}) {
        Runtime::AwakeBatch batch;
        auto* n = Runtime::Object::Create("NetworkCtrl")->AddComponent<Zove::Network::NetworkCtrl>();
        n->serverBaseUrl = server.BaseUrl();
        n->appVersion = "1.0.0";
        n->platform = "ANDROID";
        if (settings)
            settings(*n);
        if (!start)
            n->SetEnabled(false);
        return n;
    }

    // The HTTP manager as start-up makes it, for tests that call single operations.
    void MakeManagers(Zove::Network::NetworkCtrl& n) {
        n.InitializeNetworkManagers();
        Await(Zove::Network::NetworkStateManager::Instance()->Init());
    }

    template <typename T> T Await(const Runtime::Task<T>& task) {
        EXPECT_TRUE(driver.WaitFor([&] { return task.IsDone(); })) << "never finished";
        return task.IsDone() && !task.HasError() ? task.Result() : T{};
    }
    void Await(const Runtime::Task<>& task) {
        EXPECT_TRUE(driver.WaitFor([&] { return task.IsDone(); })) << "never finished";
    }
    // Zero-length frames while a request is in flight, 10 ms frames while the app waits: the
    // clock then reads when each attempt began.
    template <typename T>
    T AwaitWithWaits(const Runtime::Task<T>& task, std::vector<double>* attemptStarts = nullptr) {
        bool inFlight = false;
        const auto deadline = std::chrono::steady_clock::now() + Runtime::HeadlessDriver::DEFAULT_WAIT;
        while (!task.IsDone() && std::chrono::steady_clock::now() < deadline) {
            const bool active = Platform::HttpClient::Main().ActiveCount() > 0;
            if (active && !inFlight && attemptStarts)
                attemptStarts->push_back(Runtime::Time::time());
            inFlight = active;
            driver.Step(1, active ? 0.0 : 0.01);
        }
        EXPECT_TRUE(task.IsDone()) << "never finished";
        if constexpr (!std::is_void_v<T>)
            return task.IsDone() && !task.HasError() ? task.Result() : T{};
    }

    // Steps as AwaitWithWaits does until the condition holds.
    void StepUntil(const std::function<bool()>& done, const char* what) {
        const auto deadline = std::chrono::steady_clock::now() + Runtime::HeadlessDriver::DEFAULT_WAIT;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            driver.Step(1, Platform::HttpClient::Main().ActiveCount() > 0 ? 0.0 : 0.01);
        EXPECT_TRUE(done()) << what;
    }

    static std::string Manifest(std::string_view version, const std::vector<BundleFile>& files,
                                std::optional<int64_t> size = std::nullopt) {
        nlohmann::ordered_json entries = nlohmann::ordered_json::array();
        for (const auto& f : files)
            entries.push_back({{"name", f.name},
                               {"size", size.value_or(static_cast<int64_t>(f.bytes.size()))},
                               {"md5", f.md5}});
        return nlohmann::ordered_json{{"version", version}, {"assetbundles", entries}}.dump();
    }

    // The cloud's version, manifest and files.
    void CloudHas(std::string_view version, const std::vector<BundleFile>& files) {
        server.State().SetBundleVersion(std::string(version));
        server.State().SetBundleManifest(Manifest(version, files));
        for (const auto& f : files)
            server.State().PutBundleFile(f.name, f.bytes);
    }
    void ShippedHas(std::string_view version, const std::vector<BundleFile>& files) {
        Platform::Files::Write(shipped / "list.json", Manifest(version, files));
        for (const auto& f : files)
            Platform::Files::Write(shipped / f.name, f.bytes);
    }
    void DownloadedHas(std::string_view version, const std::vector<BundleFile>& files) {
        Platform::Files::Write(data / "list.json", Manifest(version, files));
        for (const auto& f : files)
            Platform::Files::Write(data / f.name, f.bytes);
    }
    std::string DataFile(std::string_view name) const {
        return Platform::Files::ReadText(data / std::string(name)).value_or("<missing>");
    }
    size_t Requests(std::string_view path) { return server.Requests().Count("GET", path); }
    // What the user was shown, in order (see ShellOverlays::Seen).
    std::vector<std::string> Seen() const { return ShellOverlays::Seen(seen); }
    size_t Count(std::string_view line) const { return ShellOverlays::Count(seen, line); }
    bool BusyShowing() const { return Zove::UI::Components::LoadingUI::IsShowing(); }
    // The progress reports of the bundle update, as the log has them.
    size_t ProgressReports() { return driver.Logs().Count("[NetworkCtrl] 更新进度: "); }
    bool ReportedProgress(float fraction) {
        return driver.Logs().Contains(fmt::format("[NetworkCtrl] 更新进度: {:.2f}%", fraction * 100.f));
    }

    TempFolder prefs;
    TempFolder data;
    TempFolder shipped;
    ScopedEnv dataEnv{"ZOVE_DATA_DIR", data.Path().string()};
    ScopedEnv shippedEnv{"ZOVE_SHIPPED_DIR", shipped.Path().string()};
    Runtime::HeadlessDriver driver{0.0};
    Runtime::LogCapture seen;
    ShellOverlays shell;
    ZoveCloud::CloudServer server;
    Zove::Managers::LoadRes* res = nullptr;
};
