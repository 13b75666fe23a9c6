#pragma once

#include "Managers/DataManager.h"
#include "Network/AppSeams.h"
#include "Network/HttpRequestManager.h"
#include "Network/NetworkCtrl.h"
#include "Platform/Http/HttpClient.h"
#include "Platform/Preferences.h"
#include "Platform/Reachability/Reachability.h"
#include "Platform/TempFolder.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "UI/Components/LoadingUI.h"
#include "cloud/CloudServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// The session store on the headless runtime, with a preferences store in a temp folder, the
// busy overlay, the cloud client and the stand-in cloud on loopback. Toasts are recorded.
class SessionRig : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Reachability::SetOverride(std::nullopt);
        Platform::Preferences::ReplaceInstance(Platform::Preferences::Open(prefsDir.Path()));
        Zove::Network::AppSeams::Reset();
        Zove::Network::AppSeams::Current().showToast = [this](const std::string& key) {
            toasts.push_back(key);
        };
        Zove::Network::AppSeams::Current().showToastText = [this](const std::string& text) {
            toasts.push_back(text);
        };
        Zove::Network::AppSeams::Current().openLoginPage = [this] { ++loginPagesOpened; };
        ASSERT_GT(server.Start(), 0);

        http =
            Runtime::Object::Create("HttpRequestManager")->AddComponent<Zove::Network::HttpRequestManager>();
        http->SetBaseUrl(server.BaseUrl());
        http->AddGlobalHeader("Content-Type", "application/json");
        Runtime::Object::Create("NetworkCtrl")->AddComponent<Zove::Network::NetworkCtrl>();

        auto* overlay = Runtime::Object::Create("LoadingUI");
        auto* panel = Runtime::Object::Create("loadingPanel", overlay);
        busy = overlay->AddComponent<Zove::UI::Components::LoadingUI>();
        busy->loadingPanel = panel->Weak();

        data = NewDataManager();
        driver.Step(1);
    }

    void TearDown() override {
        server.Stop();
        Zove::Network::AppSeams::Reset();
        Platform::Preferences::ReplaceInstance(nullptr);
    }

    Zove::Managers::DataManager* NewDataManager() {
        return Runtime::Object::Create("DataManager")->AddComponent<Zove::Managers::DataManager>();
    }

    // The app as at its next start: the store reopened from its folder, a new session store.
    void Restart() {
        Runtime::Object::Destroy(&data->GetObject());
        driver.Step(1);
        Platform::Preferences::ReplaceInstance(Platform::Preferences::Open(prefsDir.Path()));
        data = NewDataManager();
        driver.Step(1);
    }

    // Zero-length frames while a request is on the wire, so the manual clock never times out
    // loopback I/O; the clock moves only while the pipeline waits between attempts.
    template <typename T> T Await(const Runtime::Task<T>& task) {
        const auto deadline = std::chrono::steady_clock::now() + Runtime::HeadlessDriver::DEFAULT_WAIT;
        while (!task.IsDone() && std::chrono::steady_clock::now() < deadline)
            driver.Step(1, Platform::HttpClient::Main().ActiveCount() > 0 ? 0.0 : 0.25);
        EXPECT_TRUE(task.IsDone());
        if constexpr (!std::is_void_v<T>)
            return task.IsDone() && !task.HasError() ? task.Result() : T{};
    }

    // A user known to the cloud, with a valid token stored as the app's session.
    std::string SignedInUser(const std::string& email = "ann@zove.test") {
        ZoveCloud::UserSeed seed;
        seed.email = email;
        seed.pin = "246810";
        userId = server.State().AddUser(seed);
        cloudToken = server.State().IssueToken(userId);
        Zove::Managers::UserInfo user;
        user.id = userId;
        user.email = email;
        data->SetToken(cloudToken, user);
        return userId;
    }

    std::string Header(const std::string& name) const {
        for (const auto& [k, v] : http->GlobalHeaders()) {
            if (k == name)
                return v;
        }
        return "<absent>";
    }

    TempFolder prefsDir;
    Runtime::HeadlessDriver driver{0.0};
    ZoveCloud::CloudServer server;
    Zove::Network::HttpRequestManager* http = nullptr;
    Zove::UI::Components::LoadingUI* busy = nullptr;
    Zove::Managers::DataManager* data = nullptr;
    std::vector<std::string> toasts;
    int loginPagesOpened = 0;
    std::string userId;
    std::string cloudToken;
};
