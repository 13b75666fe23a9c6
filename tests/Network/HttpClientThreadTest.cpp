#include "Platform/Http/HttpClient.h"
#include "Platform/Http/HttpRequest.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Time.h"
#include "cloud/CloudServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using Platform::HttpClient;
using Platform::HttpRequest;

namespace {

struct HttpThread : ::testing::Test {
    void SetUp() override {
        ASSERT_GT(server.Start(), 0);
        url = server.State().PutFile("small.json", R"({"code":200})", "application/json");
    }
    void TearDown() override { server.Stop(); }

    // Real time until the transfer thread has handed the request back; bounded against a hang.
    static bool HandedBack(const HttpRequest& request) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < limit) {
            HttpClient::Main().Wait(50);
            if (request.IsDone())
                return true;
            HttpClient::Main().Pump();
            if (request.IsDone())
                return true;
        }
        return false;
    }

    Runtime::HeadlessDriver driver;
    ZoveCloud::CloudServer server;
    std::string url;
};

} // namespace

// The transfer moves on its own thread while no frame runs; its result reaches the owner at the
// next frame, on the main thread, and not before.
TEST_F(HttpThread, ARequestMovesBetweenFramesAndIsHandedOverAtTheNextFrame) {
    Platform::HttpRequestSpec spec;
    spec.url = url;
    auto request = HttpRequest::Start(std::move(spec));
    EXPECT_EQ(HttpClient::Main().ActiveCount(), 1u);
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (server.Requests().Count("GET", "/files/small.json") == 0 &&
               std::chrono::steady_clock::now() < limit)
            HttpClient::Main().Wait(50);
    }
    HttpClient::Main().Wait(30'000); // the hand-over is queued, not taken
    EXPECT_FALSE(request.IsDone());
    driver.Step(1, 0.0);
    ASSERT_TRUE(request.IsDone());
    EXPECT_TRUE(request.Succeeded());
    EXPECT_EQ(request.Status(), 200);
    EXPECT_EQ(request.Body(), R"({"code":200})");
    EXPECT_EQ(HttpClient::Main().ActiveCount(), 0u);
}

// An abort ends the request for its owner at once, with what had arrived; the transfer thread
// lets go of it, and a late reply changes nothing.
TEST_F(HttpThread, AnAbortEndsTheRequestAtOnceAndALateReplyChangesNothing) {
    server.Faults().Add("GET", "/files/small.json",
                        ZoveCloud::FaultAction::Delay(std::chrono::milliseconds(300)));
    Platform::HttpRequestSpec spec;
    spec.url = url;
    auto request = HttpRequest::Start(std::move(spec));
    request.Abort("timed out");
    EXPECT_TRUE(request.IsDone());
    EXPECT_FALSE(request.Succeeded());
    EXPECT_EQ(request.ErrorText(), "timed out");
    EXPECT_EQ(HttpClient::Main().ActiveCount(), 0u);

    Platform::HttpRequestSpec next;
    next.url = url;
    auto second = HttpRequest::Start(std::move(next));
    ASSERT_TRUE(HandedBack(second));
    EXPECT_TRUE(second.Succeeded());
    EXPECT_EQ(request.ErrorText(), "timed out");
    EXPECT_EQ(request.Status(), 0);
}

// Stream bytes reach the receiver on the main thread, in order, before the end is handed over.
TEST_F(HttpThread, StreamBytesReachTheReceiverOnTheMainThread) {
    std::string big(200'000, 'x');
    for (size_t i = 0; i < big.size(); i += 1000)
        big[i] = static_cast<char>('a' + (i / 1000) % 26);
    const std::string bigUrl = server.State().PutFile("big.bin", big, "application/octet-stream");
    std::string received;
    bool offMain = false;
    const auto mainId = std::this_thread::get_id();
    Platform::HttpRequestSpec spec;
    spec.url = bigUrl;
    spec.onChunk = [&](std::string_view chunk) {
        offMain = offMain || std::this_thread::get_id() != mainId;
        received.append(chunk);
        return true;
    };
    auto request = HttpRequest::Start(std::move(spec));
    ASSERT_TRUE(HandedBack(request));
    EXPECT_TRUE(request.Succeeded());
    EXPECT_FALSE(offMain);
    EXPECT_EQ(received, big);
    EXPECT_EQ(request.BytesReceived(), static_cast<int64_t>(big.size()));
}

// Easy handles are kept for later requests: the next request carries nothing of the last one.
TEST_F(HttpThread, AReusedHandleCarriesNothingOfTheRequestBefore) {
    Platform::HttpRequestSpec post;
    post.url = server.BaseUrl() + "/t/echo";
    post.method = "POST";
    post.body = std::string(R"({"password":"x"})");
    post.headers.push_back({"X-Only-Once", "1", false});
    auto first = HttpRequest::Start(std::move(post));
    ASSERT_TRUE(HandedBack(first));

    for (int i = 0; i < 2; ++i) {
        Platform::HttpRequestSpec get;
        get.url = url;
        auto next = HttpRequest::Start(std::move(get));
        ASSERT_TRUE(HandedBack(next));
        EXPECT_TRUE(next.Succeeded());
    }
    const auto gets = server.Requests().Matching("GET", "/files/small.json");
    ASSERT_EQ(gets.size(), 2u);
    for (const auto& r : gets) {
        EXPECT_FALSE(r.HasHeader("X-Only-Once"));
        EXPECT_EQ(r.body, "");
        EXPECT_FALSE(r.HasHeader("Content-Length") && r.Header("Content-Length") != "0");
    }
    EXPECT_EQ(server.Requests().Count("POST", "/t/echo"), 1u);
}
