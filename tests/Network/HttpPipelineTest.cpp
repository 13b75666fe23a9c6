/*
 * Sends requests through the HTTP manager to a loopback server and checks retries, time-outs,
 * decoding and response intercepts. Most tests queue faults for a method and path first, then
 * start a call and drive frames until the wanted state is reached. Waits are measured on the
 * runtime clock, which the test advances itself, so seconds of back-off need not pass in real
 * time. Server request counts show how many attempts were really sent, while log lines mark the
 * moment a failure was handled.
 */
#include "LoopbackFixture.h"
#include "Runtime/Scheduler.h"

#include <fmt/format.h>

using namespace Zove::Network;
using ZoveCloud::FaultAction;
using namespace std::chrono_literals;

namespace probe {

// A reply record with a strict reader and a field-wise one that skips mistyped fields.
struct Reply {
    int code = 0;
    std::string message;
};

// Writes to out only after the code has passed its check, so a rejected reply leaves the record as
// it was. The error pointer is written without a null check and must be valid. A mistyped message
// does not fail the read; it just stays empty.
bool FromJson(const nlohmann::json& j, Reply& out, std::string* error) {
    if (!j.is_object() || !j.contains("code") || !j["code"].is_number_integer()) {
        *error = "code must be an integer";
        return false;
    }
    out.code = j["code"].get<int>();
    if (j.contains("message") && j["message"].is_string())
        out.message = j["message"].get<std::string>();
    return true;
}

// Accepts every JSON object and leaves a field at its default when it is absent or mistyped. With
// {"code":"601","message":"m"} the result is true, code stays 0 and message becomes "m"; the
// strict reader refuses the same input.
bool FromJsonFields(const nlohmann::json& j, Reply& out, std::string* error) {
    if (!j.is_object()) {
        *error = "not an object";
        return false;
    }
    if (j.contains("code") && j["code"].is_number_integer())
        out.code = j["code"].get<int>();
    if (j.contains("message") && j["message"].is_string())
        out.message = j["message"].get<std::string>();
    return true;
}

} // namespace probe

namespace {

const std::string FLAKY = "/t/flaky";

// A flat delay keeps the expected wait at 0.5 s whichever retry is being measured, and a small
// retry count keeps the tests short.
HttpRequestConfig Quick(int maxRetries = 1) {
    HttpRequestConfig c;
    c.Timeout = 5;
    c.MaxRetries = maxRetries;
    c.RetryDelayMs = 500;
    c.UseExponentialBackoff = false;
    return c;
}

} // namespace

class HttpPipeline : public LoopbackFixture {};

// The call passes no options, so the default of three retries with a doubling delay applies: 1000,
// 2000, then 4000 ms. The fourth queued answer is the success, which is why four requests but only
// three retry lines are expected.
TEST_F(HttpPipeline, ServerErrorsAreRetriedAfterOneTwoAndFourSeconds) {
    server.Faults().Add("GET", FLAKY,
                        {FaultAction::Reply(503), FaultAction::Reply(503), FaultAction::Reply(503),
                         FaultAction::Reply(200, R"({"code":200})")});
    auto task = manager->Get(FLAKY);
    const double waits[] = {1.0, 2.0, 4.0};
    for (int retry = 1; retry <= 3; ++retry) {
        SCOPED_TRACE(retry);
        const std::string line =
            fmt::format("[HttpRequestManager] 请求失败，{}ms后重试({}/3): {}{}",
                        static_cast<int>(waits[retry - 1] * 1000), retry, server.BaseUrl(), FLAKY);
        // The retry line is the sign that the attempt has failed and its wait begins, so the clock
        // has to be read straight after it appears. Reading it earlier would count the time of the
        // attempt as part of the delay.
        ASSERT_TRUE(Until([&] { return driver.Logs().Contains(line); }));
        const double failedAt = Runtime::Time::time();
        // Retry n is announced before it is sent, so the server has seen exactly n requests at
        // this point: one at the first line, two at the second.
        EXPECT_EQ(Count("GET", FLAKY), static_cast<size_t>(retry));
        EXPECT_NEAR(AdvanceUntilSending() - failedAt, waits[retry - 1], 0.011);
    }
    const auto reply = Await(task);
    EXPECT_TRUE(reply.IsSuccess);
    EXPECT_EQ(reply.StatusCode, 200);
    EXPECT_EQ(reply.Data, R"({"code":200})");
    EXPECT_EQ(reply.RawResponse, R"({"code":200})");
    EXPECT_EQ(Count("GET", FLAKY), 4u);
    EXPECT_EQ(driver.Logs().Count("后重试("), 3u);
}

// Each case runs with one retry allowed. A retried failure must reach the server twice and still
// report the last status; the others must finish after the first attempt.
TEST_F(HttpPipeline, WhichFailuresAreRetried) {
    struct Case {
        const char* what;
        FaultAction action;
        bool retried;
        int64_t finalStatus;
    };
    const Case cases[] = {
        {"no reply", FaultAction::Drop(), true, 0},
        {"408", FaultAction::Reply(408), true, 408},
        {"500", FaultAction::Reply(500), true, 500},
        {"502", FaultAction::Reply(502), true, 502},
        {"400", FaultAction::Reply(400), false, 400},
        {"401", FaultAction::Reply(401), false, 401},
        {"403", FaultAction::Reply(403), false, 403},
        {"404", FaultAction::Reply(404, "data that is not read"), false, 404},
        {"409", FaultAction::Reply(409), false, 409},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A path of its own per case keeps the request counts apart and stops the unused second
        // fault of a case that is not retried from reaching the next one.
        const std::string path = std::string("/t/") + c.what;
        // The action is queued twice so that a retry meets the same failure again. With one entry
        // the second attempt could succeed and hide the final status.
        server.Faults().Add("GET", path, {c.action, c.action});
        auto task = manager->Get(path, std::nullopt, Quick(1));
        // Two states end this wait: the task is finished, or the transport is idle while the
        // manager sits in its retry delay. The next check tells them apart, since an idle
        // transport with an unfinished task means a retry is pending.
        ASSERT_TRUE(Until([&] { return task.IsDone() || Platform::HttpClient::Main().ActiveCount() == 0; }));
        EXPECT_EQ(task.IsDone(), !c.retried);
        if (c.retried) {
            const double failedAt = Runtime::Time::time();
            EXPECT_NEAR(AdvanceUntilSending() - failedAt, 0.5, 0.011);
        }
        const auto reply = Await(task);
        EXPECT_FALSE(reply.IsSuccess);
        EXPECT_EQ(reply.StatusCode, c.finalStatus);
        EXPECT_FALSE(reply.ErrorMessage.empty());
        // Failed replies carry no data even when the server sent a body, as the 404 case does.
        EXPECT_FALSE(reply.Data.has_value());
        EXPECT_EQ(Count("GET", path), c.retried ? 2u : 1u);
    }
}

// The server stays silent for 30 s of real time, far longer than the test needs, so what ends each
// attempt is the default limit of 10 s counted on the runtime clock. All four attempts time out,
// and the last one's text becomes the reply's error.
TEST_F(HttpPipeline, AnAttemptWithoutReplyEndsAtItsTimeoutOnTheRuntimeClock) {
    server.Faults().Add("GET", FLAKY, std::vector<FaultAction>(4, FaultAction::Silence(30s)));
    auto task = manager->Get(FLAKY);
    double started = Runtime::Time::time();
    for (size_t attempt = 1; attempt <= 4; ++attempt) {
        SCOPED_TRACE(attempt);
        // The clock must not be moved on before the server has received this attempt, or the
        // request count and the measured time would belong to different attempts.
        ASSERT_TRUE(Until([&] { return Count("GET", FLAKY) == attempt; }));
        // Time moves in steps of 0.05 s here, so the end may be noticed up to one step late; the
        // tolerance of 0.051 covers that.
        const double ended =
            AdvanceUntil([] { return Platform::HttpClient::Main().ActiveCount() == 0; }, 0.05);
        EXPECT_NEAR(ended - started, 10.0, 0.051);
        // Another attempt follows only the first three. After the fourth there is no further send
        // to wait for.
        if (attempt < 4)
            started = AdvanceUntilSending();
    }
    const auto reply = Await(task);
    EXPECT_FALSE(reply.IsSuccess);
    EXPECT_EQ(reply.StatusCode, 0);
    EXPECT_EQ(reply.ErrorMessage, HttpRequestManager::TIMEOUT_TEXT);
    EXPECT_EQ(Count("GET", FLAKY), 4u);
}

// Default options with no time-out (an installation's 0) leave the attempt to the transport's
// own limits instead of ending it at once.
TEST_F(HttpPipeline, ADefaultTimeoutOfZeroIsNoLimitOfItsOwn) {
    // Faults and counts go by the path alone: the request below adds a query and still meets the
    // delay registered here.
    const std::string slow = "/api/v1/app/version/bundle";
    auto defaults = std::make_shared<HttpRequestConfig>();
    defaults->Timeout = 0;
    // Without retries, a time-out wrongly applied to the attempt would show as a failed reply
    // instead of being covered up by a second request.
    defaults->MaxRetries = 0;
    manager->SetDefaultConfig(defaults);
    server.Faults().Add("GET", slow, FaultAction::Delay(300ms));
    auto task = manager->Get(slow + "?version=1.0.0&platform=ANDROID");
    // The runtime clock runs far past any limit while the reply is on its way; each frame waits a
    // little for the hand-over, so the frames do not outrun the reply in real time.
    const double started = Runtime::Time::time();
    const double ended = AdvanceUntil(
        [&] {
            Platform::HttpClient::Main().Wait(5);
            return task.IsDone();
        },
        1.0);
    // If each wait takes its full 5 ms, the 300 ms delay spans about 60 frames of one second, well
    // beyond 30. The margin leaves room for waits that return early.
    EXPECT_GT(ended - started, 30.0);
    const auto reply = task.Result();
    EXPECT_TRUE(reply.IsSuccess) << reply.ErrorMessage;
    EXPECT_EQ(reply.StatusCode, 200);
    EXPECT_EQ(Count("GET", slow), 1u);
}

// MaxRetries counts the attempts after the first. The queued 200 must stay unused; a reply with
// that status would mean a second request went out.
TEST_F(HttpPipeline, NoRetriesMeansOneAttempt) {
    server.Faults().Add("GET", FLAKY, {FaultAction::Reply(503), FaultAction::Reply(200)});
    const auto reply = Await(manager->Get(FLAKY, std::nullopt, Quick(0)));
    EXPECT_EQ(reply.StatusCode, 503);
    EXPECT_EQ(Count("GET", FLAKY), 1u);
    EXPECT_FALSE(driver.Logs().Contains("后重试"));
}

TEST_F(HttpPipeline, AnExceptionDuringTheAttemptIsRetriedThenReported) {
    manager->BaseUrl = ""; // a relative path is then no address at all
    auto task = manager->Get("/api/v1/user");
    // Moments on the runtime clock, not single waits: each attempt throws at once, so only the
    // delays add up, 0, then 0+1, 1+2 and 3+4 seconds. The values are absolute and rely on the
    // clock standing at zero when the call starts.
    const double expected[] = {0.0, 1.0, 3.0, 7.0};
    for (int retry = 1; retry <= 3; ++retry) {
        // The shift gives 1000, 2000 and 4000 ms for retries 1 to 3.
        const std::string line = fmt::format("请求异常，{}ms后重试({}/3)", 1000 << (retry - 1), retry);
        EXPECT_NEAR(AdvanceUntil([&] { return driver.Logs().Contains(line); }), expected[retry - 1], 0.011)
            << retry;
    }
    EXPECT_NEAR(AdvanceUntil([&] { return task.IsDone(); }), expected[3], 0.011);
    const auto reply = task.Result();
    EXPECT_FALSE(reply.IsSuccess);
    EXPECT_EQ(reply.StatusCode, 0);
    EXPECT_TRUE(reply.ErrorMessage.starts_with("请求异常: ")) << reply.ErrorMessage;
}

// Decoding tries the strict reader first and falls back to the field-wise one, logging the strict
// reader's complaint. An empty body is a success without data, not a decoding error.
TEST_F(HttpPipeline, RepliesDecodeThroughTheStrictThenTheFieldWiseReader) {
    server.Faults().Add("GET", "/t/strict", FaultAction::Reply(200, R"({"code":601,"message":"m"})"));
    server.Faults().Add("GET", "/t/lenient", FaultAction::Reply(200, R"({"code":"601","message":"m"})"));
    server.Faults().Add("GET", "/t/empty", FaultAction::Reply(200, ""));

    const auto strict = Await(manager->Get<probe::Reply>("/t/strict"));
    // Success follows the HTTP status: the body's own code of 601 does not turn the reply into a
    // failure.
    ASSERT_TRUE(strict.IsSuccess && strict.Data);
    EXPECT_EQ(strict.Data->code, 601);
    // Has to be checked before the lenient request, whose fallback adds its own log line.
    EXPECT_FALSE(driver.Logs().Contains(Runtime::LogLevel::Warning, "[HttpRequestManager]"));
    EXPECT_FALSE(strict.Headers.empty());

    const auto lenient = Await(manager->Get<probe::Reply>("/t/lenient"));
    ASSERT_TRUE(lenient.IsSuccess && lenient.Data);
    EXPECT_EQ(lenient.Data->message, "m");
    EXPECT_EQ(driver.Logs().Count("改用字段读取: code must be an integer"), 1u);

    const auto empty = Await(manager->Get<probe::Reply>("/t/empty"));
    EXPECT_TRUE(empty.IsSuccess);
    EXPECT_FALSE(empty.Data.has_value());
    EXPECT_EQ(empty.RawResponse, "");
}

// Both readers refuse HTML, and the call ends as a failure with status 0 although the server
// answered 200. Repeating it could run a POST twice on the server, so one request is the limit for
// either verb.
TEST_F(HttpPipeline, ASuccessfulReplyThatDoesNotDecodeIsNotSentAgain) {
    for (const char* method : {"GET", "POST"}) {
        SCOPED_TRACE(method);
        // Requests and log lines of the GET round would otherwise be counted again in the POST
        // round.
        server.Requests().Clear();
        driver.Logs().Clear();
        server.Faults().Add(method, FLAKY, FaultAction::Reply(200, "<html>busy</html>", "text/html"));
        const auto reply = std::string(method) == "GET"
                               ? Await(manager->Get<probe::Reply>(FLAKY))
                               : Await(manager->Post<probe::Reply>(FLAKY, nlohmann::json{{"a", 1}}));
        EXPECT_FALSE(reply.IsSuccess);
        EXPECT_EQ(reply.StatusCode, 0);
        EXPECT_TRUE(reply.ErrorMessage.starts_with("请求异常: ")) << reply.ErrorMessage;
        EXPECT_EQ(Count(method, FLAKY), 1u);
        EXPECT_EQ(driver.Logs().Count("[HttpRequestManager] JSON反序列化失败"), 1u);
        EXPECT_EQ(driver.Logs().Count("[HttpRequestManager] 字段读取也失败"), 1u);
        // The body never reaches the log.
        EXPECT_FALSE(driver.Logs().Contains("busy"));
    }
    // As text the same body is the reply.
    server.Faults().Add("GET", FLAKY, FaultAction::Reply(200, "<html>busy</html>", "text/html"));
    // A call without a reply type skips decoding, so the body need not be JSON.
    const auto text = Await(manager->Get(FLAKY));
    EXPECT_TRUE(text.IsSuccess);
    EXPECT_EQ(text.Data, "<html>busy</html>");
}

// The success status shows that the server accepted the POST, so it is not sent again even with
// three retries allowed. A GET changes nothing on the server and may be repeated.
TEST_F(HttpPipeline, APostCutOffAfterItsSuccessStatusIsNotRepeated) {
    const std::string check = "/api/v1/auth/email/check";
    server.Faults().Add("POST", check, FaultAction::Truncate(3));
    const auto post = Await(manager->Post(check, nlohmann::json{{"email", "ann@zove.test"}}, Quick(3)));
    EXPECT_FALSE(post.IsSuccess);
    EXPECT_EQ(post.StatusCode, 0);
    EXPECT_EQ(Count("POST", check), 1u);

    // A GET cut off the same way is simply fetched again.
    server.State().PutFile("a.bin", std::string(100, 'a'), "application/octet-stream");
    server.Faults().Add("GET", "/files/a.bin", FaultAction::Truncate(10));
    // Only one truncation is queued, so the retry gets the whole file of 100 bytes.
    auto get = manager->Get("/files/a.bin", std::nullopt, Quick(1));
    // An idle transport alone could also mean that the request has not started yet. Together with
    // the count it proves that the first attempt came and went.
    ASSERT_TRUE(Until([&] {
        return Count("GET", "/files/a.bin") == 1 && Platform::HttpClient::Main().ActiveCount() == 0;
    }));
    AdvanceUntilSending();
    const auto whole = Await(get);
    EXPECT_TRUE(whole.IsSuccess);
    EXPECT_EQ(whole.Data, std::string(100, 'a'));
}

// The intercept is a coroutine and may take frames before it returns; decoding waits for it. Here
// {"code":1} becomes {"code":200}, and both the decoded record and the raw response show the new
// text.
TEST_F(HttpPipeline, ResponseInterceptRewritesTheTextBeforeDecoding) {
    server.Faults().Add("GET", FLAKY, FaultAction::Reply(200, R"({"code":1})"));
    auto subscription = manager->AddResponseIntercept([](std::string text) -> Runtime::Task<std::string> {
        co_await Runtime::NextFrame();
        co_return text.replace(text.find('1'), 1, "200");
    });
    const auto reply = Await(manager->Get<probe::Reply>(FLAKY));
    ASSERT_TRUE(reply.Data);
    EXPECT_EQ(reply.Data->code, 200);
    EXPECT_EQ(reply.RawResponse, R"({"code":200})");
}

// Attempts number one more than the retries, so -1 gives none at all: the call ends with its
// closing message and the server sees nothing.
TEST_F(HttpPipeline, NegativeDefaultRetriesSendNothing) {
    auto defaults = std::make_shared<HttpRequestConfig>();
    defaults->MaxRetries = -1;
    manager->SetDefaultConfig(defaults);
    const auto reply = Await(manager->Get(FLAKY));
    EXPECT_EQ(reply.ErrorMessage, "请求失败，已重试所有次数");
    EXPECT_EQ(server.Requests().Count(), 0u);
}
