#pragma once

#include "Network/AppSeams.h"
#include "Network/HttpRequestManager.h"
#include "Network/NetworkCtrl.h"
#include "Platform/Http/HttpClient.h"
#include "Platform/TempFolder.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Task.h"
#include "cloud/CloudServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A reply envelope read the way the app's records read it, for calls made in these tests.
struct EnvelopeReply {
    int code = 0;
    std::optional<std::string> message;
    nlohmann::json data;
};

inline void from_json(const nlohmann::json& j, EnvelopeReply& r) {
    r.code = j.value("code", 0);
    if (j.contains("message") && j["message"].is_string())
        r.message = j["message"].get<std::string>();
    r.data = j.value("data", nlohmann::json());
}

// A page record whose code is declared as text; a number arrives as its decimal text.
struct TextCodeReply {
    std::optional<std::string> code;
    std::optional<std::string> message;
};

inline void from_json(const nlohmann::json& j, TextCodeReply& r) {
    if (j.contains("code") && j["code"].is_string())
        r.code = j["code"].get<std::string>();
    else if (j.contains("code") && j["code"].is_number())
        r.code = j["code"].dump();
    if (j.contains("message") && j["message"].is_string())
        r.message = j["message"].get<std::string>();
}

// What the app core was asked to show.
struct ShownByApp {
    std::vector<std::string> toasts;
    std::vector<std::string> texts;
    int loginPagesOpened = 0;
};

// The facade and the HTTP manager against the stand-in cloud over loopback, on a manual clock
// that moves only when a test moves it: zero-length frames let the real I/O finish.
class CloudCallFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(server.Start(), 0);
        http =
            Runtime::Object::Create("HttpRequestManager")->AddComponent<Zove::Network::HttpRequestManager>();
        http->SetBaseUrl(server.BaseUrl());
        http->AddGlobalHeader("Content-Type", "application/json");
        network = Runtime::Object::Create("NetworkCtrl")->AddComponent<Zove::Network::NetworkCtrl>();
        network->localPath = data.Path();
        auto& seams = Zove::Network::AppSeams::Current();
        seams.showToast = [this](const std::string& key) { shown.toasts.push_back(key); };
        seams.showToastText = [this](const std::string& text) { shown.texts.push_back(text); };
        seams.openLoginPage = [this] { ++shown.loginPagesOpened; };
    }

    void TearDown() override {
        Zove::Network::AppSeams::Reset();
        server.Stop();
    }

    template <typename T> T Await(const Runtime::Task<T>& task) {
        EXPECT_TRUE(driver.WaitFor([&] { return task.IsDone(); }));
        return task.IsDone() && !task.HasError() ? task.Result() : T{};
    }
    void Await(const Runtime::Task<>& task) {
        EXPECT_TRUE(driver.WaitFor([&] { return task.IsDone(); }));
    }

    // Frames of `step` seconds until the condition holds, bounded by real time. The clock stands
    // still while a request is on the wire, so that no time-out fires before the server answers.
    bool StepUntil(const std::function<bool()>& condition, double step = 0.01) {
        const auto deadline = std::chrono::steady_clock::now() + Runtime::HeadlessDriver::DEFAULT_WAIT;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return condition();
            driver.Step(1, Platform::HttpClient::Main().ActiveCount() > 0 ? 0.0 : step);
        }
        return true;
    }

    // One attempt only, so that a scripted failure is the outcome.
    static Zove::Network::HttpRequestConfig OneAttempt() {
        Zove::Network::HttpRequestConfig config;
        config.MaxRetries = 0;
        return config;
    }

    // A signed-in user whose token rides in the global headers.
    std::string SignIn() {
        ZoveCloud::UserSeed seed;
        seed.email = "ann@zove.test";
        seed.pin = "246810";
        userId = server.State().AddUser(seed);
        token = server.State().IssueToken(userId);
        network->AddGlobalHeader("token", token);
        return token;
    }

    bool HasGlobalHeader(const std::string& name) const {
        for (const auto& [key, value] : http->GlobalHeaders()) {
            if (key == name)
                return true;
        }
        return false;
    }

    Runtime::HeadlessDriver driver{0.0};
    ZoveCloud::CloudServer server;
    TempFolder data;
    Zove::Network::HttpRequestManager* http = nullptr;
    Zove::Network::NetworkCtrl* network = nullptr;
    ShownByApp shown;
    std::string userId;
    std::string token;
};
