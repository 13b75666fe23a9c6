#pragma once

#include "Network/HttpRequestManager.h"
#include "Network/NetworkStateManager.h"
#include "Platform/Http/HttpClient.h"
#include "Platform/Reachability/Reachability.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Time.h"
#include "cloud/CloudServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

// The pipeline against the stand-in cloud over loopback, on a manual clock that only moves
// when a test moves it: frames of zero length let real I/O finish without time passing.
class LoopbackFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Reachability::SetOverride(std::nullopt);
        ASSERT_GT(server.Start(), 0);
        manager =
            Runtime::Object::Create("HttpRequestManager")->AddComponent<Zove::Network::HttpRequestManager>();
        manager->SetBaseUrl(server.BaseUrl());
        manager->AddGlobalHeader("Content-Type", "application/json");
    }
    void TearDown() override {
        server.Stop();
        Platform::Reachability::SetOverride(std::nullopt);
    }

    // Zero-length frames until the condition holds; the real-time limit only guards against a hang.
    bool Until(const std::function<bool()>& condition) { return driver.WaitFor(condition); }

    template <typename T> T Await(const Runtime::Task<T>& task) {
        EXPECT_TRUE(Until([&] { return task.IsDone(); }));
        return task.IsDone() && !task.HasError() ? task.Result() : T{};
    }

    // Moves the clock in `step` frames until the condition holds; gives the clock then. Bounded by
    // real time, not by a count of frames: a reply on its way arrives in real time however fast
    // the frames run.
    double AdvanceUntil(const std::function<bool()>& condition, double step = 0.01) {
        EXPECT_TRUE(driver.WaitFor(condition, Runtime::HeadlessDriver::DEFAULT_WAIT, step));
        return Runtime::Time::time();
    }

    // The moment the pipeline hands its next attempt to the transport.
    double AdvanceUntilSending(double step = 0.01) {
        return AdvanceUntil([] { return Platform::HttpClient::Main().ActiveCount() > 0; }, step);
    }

    size_t Count(const char* method, const std::string& path) {
        return server.Requests().Count(method, path);
    }

    Runtime::HeadlessDriver driver{0.0};
    ZoveCloud::CloudServer server;
    Zove::Network::HttpRequestManager* manager = nullptr;
};
