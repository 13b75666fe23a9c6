/*
 * Checks how a finished HTTP response ends up as a success call, an error call, a toast or the end
 * of the session. Most tests queue a reply on the local cloud server, send a request through the
 * network layer with Await, and pass the response to ResponseCodeHandler, usually through Judge,
 * which records the handlers that ran. Toasts and opened login pages are then read with Shown(),
 * and the session's state from the global token header. The last two tests call the code functions
 * directly, without a server.
 */
#include "CloudCallFixture.h"

#include "Network/CloudApi.h"
#include "Network/ResponseCodeHandler.h"

#include <gtest/gtest.h>

#include <utility>

using namespace Zove::Network;
using ZoveCloud::FaultAction;

namespace {

using Error = std::pair<int, std::string>;
// Stands for "the pipeline's own text, whatever it says, as long as there is one".
const std::string ANY_TEXT = "<any>";

// What the handlers of one HandleResponse call received. Zero successes and no errors mean that
// neither handler ran.
struct Outcome {
    int successes = 0;
    std::vector<Error> errors;
};

class ReplyJudging : public CloudCallFixture {
protected:
    // Without a handler, onError stays an empty std::function, which is how a caller who passes
    // none looks to HandleResponse. The handlers write to a local by reference, so they have to
    // run before HandleResponse returns.
    template <typename T> Outcome Judge(const HttpResponse<T>& response, bool silent, bool withHandler) {
        Outcome outcome;
        ResponseCodeHandler::ErrorHandler onError;
        if (withHandler)
            onError = [&](int code, const std::string& message) {
                outcome.errors.emplace_back(code, message);
            };
        ResponseCodeHandler::HandleResponse(
            response, [&](const T&) { ++outcome.successes; }, onError, silent);
        return outcome;
    }

    static void ExpectErrors(const std::vector<Error>& seen, const std::vector<Error>& expected) {
        // A size mismatch leaves this helper before the loop can index past the end; the calling
        // test itself goes on.
        ASSERT_EQ(seen.size(), expected.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].first, expected[i].first);
            if (expected[i].second == ANY_TEXT)
                EXPECT_FALSE(seen[i].second.empty());
            else
                EXPECT_EQ(seen[i].second, expected[i].second);
        }
    }
};

// One reply, how it is judged, and all that must come of it. Both toasts and texts are expected as
// toasts: the first holds the numbered ones, the second the server's own text, which may be empty.
struct JudgeCase {
    const char* what;
    FaultAction reply;
    bool silent;
    bool withHandler;
    int successes;
    std::vector<Error> errors;
    std::vector<std::string> toasts;
    std::vector<std::string> texts;
    bool sessionEnded;
};

const std::string EXPIRED = R"({"code":601,"message":"登录已过期，请重新登录"})";
const std::string BAD_PARAM = R"({"code":603,"message":"参数错误"})";

// Codes such as 603 travel in the body of an HTTP 200 reply. The row with status 500 carries a
// readable 603 body as well, yet expects the network toast and no handler, so the HTTP status is
// judged before the body. An empty 200 body is not a transport failure: it gives code -1 and is
// handled like any other error code.
const JudgeCase kJudgeCases[] = {
    {"code 200 goes to the success handler only",
     FaultAction::Reply(200, R"({"code":200,"message":"x","data":{}})"),
     false,
     true,
     1,
     {},
     {},
     {},
     false},
    {"another code goes to the error handler",
     FaultAction::Reply(200, BAD_PARAM),
     false,
     true,
     0,
     {{603, "参数错误"}},
     {},
     {},
     false},
    {"another code, silent, still goes to the error handler",
     FaultAction::Reply(200, BAD_PARAM),
     true,
     true,
     0,
     {{603, "参数错误"}},
     {},
     {},
     false},
    {"another code without handler shows the server's text",
     FaultAction::Reply(200, BAD_PARAM),
     false,
     false,
     0,
     {},
     {},
     {"参数错误"},
     false},
    {"another code without message or handler shows an empty toast",
     FaultAction::Reply(200, R"({"code":500})"),
     false,
     false,
     0,
     {},
     {},
     {""},
     false},
    {"a read reply without a record is code -1",
     FaultAction::Reply(200, ""),
     false,
     true,
     0,
     {{-1, ""}},
     {},
     {},
     false},
    {"a read reply without a record and no handler: empty toast",
     FaultAction::Reply(200, ""),
     false,
     false,
     0,
     {},
     {},
     {""},
     false},
    {"601 ends the session and runs no handler",
     FaultAction::Reply(200, EXPIRED),
     false,
     true,
     0,
     {},
     {"100038"},
     {},
     true},
    {"601, silent: session ended, then the error handler",
     FaultAction::Reply(200, EXPIRED),
     true,
     true,
     0,
     {{601, "登录已过期，请重新登录"}},
     {"100038"},
     {},
     true},
    {"601 without message, silent: the handler gets the network text",
     FaultAction::Reply(200, R"({"code":601})"),
     true,
     true,
     0,
     {{601, "网络异常"}},
     {"100038"},
     {},
     true},
    {"HTTP error status: network toast, no handler",
     FaultAction::Reply(500, BAD_PARAM),
     false,
     true,
     0,
     {},
     {"100036"},
     {},
     false},
    {"dropped connection: network toast, no handler",
     FaultAction::Drop(),
     false,
     false,
     0,
     {},
     {"100036"},
     {},
     false},
    {"transport failure, silent: no toast, the pipeline's text to the handler",
     FaultAction::Drop(),
     true,
     true,
     0,
     {{-1, ANY_TEXT}},
     {},
     {},
     false},
    {"transport failure, silent, no handler: nothing at all",
     FaultAction::Reply(502),
     true,
     false,
     0,
     {},
     {},
     {},
     false},
};

} // namespace

TEST_F(ReplyJudging, EveryOutcomeOfAnEnvelopeReply) {
    for (const auto& c : kJudgeCases) {
        SCOPED_TRACE(c.what);
        // The rows share one fixture. Toasts of the row before would be counted again, and a 601
        // row has removed the token, so both are reset before the request goes out.
        seen.Clear();
        network->AddGlobalHeader("token", "t-1");
        // The reply is queued before the request is sent, and a single attempt lets this one entry
        // settle the outcome.
        server.Faults().Add("POST", "/api/v1/auth/login", c.reply);
        auto response =
            Await(network->Post<EnvelopeReply>(CloudApi::AUTH_LOGIN, nlohmann::json::object(), OneAttempt()));
        const Outcome outcome = Judge(response, c.silent, c.withHandler);
        EXPECT_EQ(outcome.successes, c.successes);
        ExpectErrors(outcome.errors, c.errors);
        std::vector<std::string> toasts = c.toasts;
        // Toasts are compared as one ordered list, so a row also fails on a toast too many.
        toasts.insert(toasts.end(), c.texts.begin(), c.texts.end());
        EXPECT_EQ(Shown().toasts, toasts);
        EXPECT_EQ(Shown().loginPagesOpened, c.sessionEnded ? 1 : 0);
        // The token must be gone exactly when the session ended, in silent rows as well: silence
        // affects toasts and handlers, not the sign-out.
        EXPECT_EQ(HasGlobalHeader("token"), !c.sessionEnded);
    }
}

// The same judgement for a reply type whose code is text. A body with 603 as a number and one with
// "603" in quotes must lead to the same error.
TEST_F(ReplyJudging, TextCodesHoldingNumbersAreJudgedAsThoseNumbers) {
    struct Case {
        const char* what;
        std::string body;
        int successes;
        std::vector<Error> errors;
        bool sessionEnded;
    };
    const Case cases[] = {
        {"a text code holding an error",
         R"({"code":"603","message":"参数错误"})",
         0,
         {{603, "参数错误"}},
         false},
        {"a number read into a text code",
         R"({"code":603,"message":"参数错误"})",
         0,
         {{603, "参数错误"}},
         false},
        {"a text 601 ends the session", R"({"code":"601"})", 0, {}, true},
        {"a text 200 is success", R"({"code":"200","message":"https://cdn/a.jpg"})", 1, {}, false},
        // Only a whole number is a code; other texts keep counting as success.
        {"a text that is no number", R"({"code":"abc","message":"m"})", 1, {}, false},
        {"no code at all", R"({"message":"https://cdn/a.jpg"})", 1, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seen.Clear();
        network->AddGlobalHeader("token", "t-1");
        // The upload's content does not matter, since the queued reply answers it whatever it
        // holds.
        server.Faults().Add("PUT", "/api/v1/user/avatar", FaultAction::Reply(200, c.body));
        Platform::HttpForm form;
        form.AddBinaryData("file", "jpeg", "avatar.jpg", "image/jpeg");
        auto response = Await(network->PutForm<TextCodeReply>(CloudApi::USER_AVATAR, form, OneAttempt()));
        // Not silent and with a handler. This is why the 601 row expects no error: outside silent
        // mode the session end replaces the handler call.
        const Outcome outcome = Judge(response, false, true);
        EXPECT_EQ(outcome.successes, c.successes);
        ExpectErrors(outcome.errors, c.errors);
        EXPECT_EQ(Shown().loginPagesOpened, c.sessionEnded ? 1 : 0);
        // A 601 shows only its session toast.
        EXPECT_EQ(Shown().toasts,
                  c.sessionEnded ? std::vector<std::string>{"100038"} : std::vector<std::string>{});
    }
}

// With std::string as the reply type the body is passed on as it came, so a code inside it is
// never judged and 603 still reaches the success handler.
TEST_F(ReplyJudging, ARawTextReplyCountsAsSuccessWhateverItSays) {
    server.Faults().Add("PUT", "/api/v1/user/username", FaultAction::Reply(200, R"({"code":603})"));
    auto response = Await(network->Put<std::string>(CloudApi::USER_USERNAME,
                                                    nlohmann::json{{"username", "Ann"}}, OneAttempt()));
    // Hides the fixture's member of the same name for the rest of this test.
    std::string seen;
    ResponseCodeHandler::HandleResponse(response, [&](const std::string& text) { seen = text; });
    EXPECT_EQ(seen, R"({"code":603})");
    EXPECT_TRUE(Shown().toasts.empty());
}

// Uses the cloud's own answers instead of queued ones. The blocks share one session and run in
// order; revoking it comes last because the earlier blocks need the account in its normal state.
TEST_F(ReplyJudging, RealRepliesOfTheCloud) {
    SignIn();
    {
        SCOPED_TRACE("signing in with the right PIN");
        auto ok = Await(network->Post<EnvelopeReply>(
            CloudApi::AUTH_LOGIN, nlohmann::json{{"email", "ann@zove.test"}, {"password", "246810"}}));
        EXPECT_EQ(Judge(ok, false, true).successes, 1);
    }
    {
        SCOPED_TRACE("a wrong PIN shows the server's text");
        auto wrong = Await(network->Post<EnvelopeReply>(
            CloudApi::AUTH_LOGIN, nlohmann::json{{"email", "ann@zove.test"}, {"password", "111111"}}));
        // The outcome is ignored because no handler is given and the text goes to a toast. The
        // capture was not cleared before, so the single expected toast also shows that the
        // successful sign-in displayed none.
        Judge(wrong, false, false);
        EXPECT_EQ(Shown().toasts, std::vector<std::string>{"密码错误"});
    }
    {
        SCOPED_TRACE("an unknown account through HandleSimple");
        seen.Clear();
        auto unknown = Await(network->Post<EnvelopeReply>(
            CloudApi::AUTH_LOGIN, nlohmann::json{{"email", "bob@zove.test"}, {"password", "1"}}));
        // HandleSimple takes no error handler: it shows the server's text itself and returns
        // false. The success callback fails the test if it is ever reached.
        EXPECT_FALSE(ResponseCodeHandler::HandleSimple(unknown, [](const EnvelopeReply&) { FAIL(); }));
        EXPECT_EQ(Shown().toasts, std::vector<std::string>{"访问对象不存在"});
    }
    {
        SCOPED_TRACE("a revoked session ends, and later calls carry no token");
        seen.Clear();
        // Tokens are revoked on the server only, so the client still believes it is signed in and
        // learns of the end from the 601 reply.
        server.State().RevokeTokens(userId);
        auto expired = Await(network->Post<EnvelopeReply>(CloudApi::AUTH_TOKEN_LOGIN));
        Judge(expired, false, true);
        EXPECT_EQ(Shown().toasts, std::vector<std::string>{"100038"});
        EXPECT_EQ(Shown().loginPagesOpened, 1);
        // Emptied so that the count and the first entry belong to the next call alone. The
        // assertion on the count also protects the index below.
        server.Requests().Clear();
        Await(network->Get<EnvelopeReply>(CloudApi::OTA_LATEST));
        ASSERT_EQ(server.Requests().Count(), 1u);
        EXPECT_FALSE(server.Requests().All()[0].HasHeader("token"));
    }
}

TEST_F(ReplyJudging, TheOnlinePollIsSilentAboutTransportFailures) {
    SignIn();
    // One drop for the first attempt and one for the retry. A further attempt would show up as a
    // third request in the count below.
    server.Faults().Add("GET", "/api/v1/device/online", {FaultAction::Drop(), FaultAction::Drop()});
    auto poll = network->Get<EnvelopeReply>(CloudApi::DEVICE_ONLINE, Platform::HttpFields{{"mac", "AA"}},
                                            CloudApi::DeviceOnlineOptions());
    ASSERT_TRUE(StepUntil([&] { return poll.IsDone(); }));
    // One retry after half a second, then the failure.
    EXPECT_EQ(server.Requests().Count("GET", "/api/v1/device/online"), 2u);
    // Silent with a handler: the failure arrives as code -1 with some text, and nothing is
    // displayed.
    const Outcome outcome = Judge(poll.Result(), true, true);
    ExpectErrors(outcome.errors, {{-1, ANY_TEXT}});
    EXPECT_TRUE(Shown().toasts.empty());
    EXPECT_TRUE(Shown().toasts.empty());
}

TEST(ResponseCodeHandlerCodes, MessagesFallBackFromServerTextToCodeTextToUnknown) {
    struct Case {
        int code;
        const char* serverMessage;
        const char* expected;
    };
    // A non-empty server text wins even over a known code: 602 gives its built-in text when the
    // server sends none, but the server's own words otherwise. An unknown code such as 999 has no
    // built-in text, so the number is put into the message.
    const Case cases[] = {
        {602, "", "密码错误"},     {601, "", "登录已过期，请重新登录"},
        {607, "", "格式错误"},     {999, "", "未知错误（999）"},
        {602, "自定义", "自定义"}, {999, "server says", "server says"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ResponseCodeHandler::GetMessage(c.code, c.serverMessage), c.expected);
    }
    // Pins the size of the table, so adding or removing a code text means changing this number
    // too.
    EXPECT_EQ(ResponseCodeHandler::CodeMessages().size(), 10u);
}

TEST(ResponseCodeHandlerCodes, PlainCodesEndTheSessionOnlyFor601) {
    Runtime::HeadlessDriver driver;
    ShellOverlays shell;
    // Login pages are counted in the log over the whole test, so the expected numbers below add
    // up.
    auto logins = [&] { return ShellOverlays::Count(driver.Logs(), "open:loginPage"); };
    EXPECT_TRUE(ResponseCodeHandler::Handle(200, "ok"));
    EXPECT_FALSE(ResponseCodeHandler::Handle(603, "bad"));
    EXPECT_EQ(logins(), 0u);
    EXPECT_FALSE(ResponseCodeHandler::Handle(601, ""));
    // The two functions answer different questions: Handle returns true for success,
    // CheckGlobalHandle when it has dealt with the code itself. Both open the login page for 601,
    // and the count of 2 shows that a second call is not merged with the first.
    EXPECT_TRUE(ResponseCodeHandler::CheckGlobalHandle(601));
    EXPECT_EQ(logins(), 2u);
    EXPECT_TRUE(
        driver.Logs().Contains(Runtime::LogLevel::Warning, "[ResponseCodeHandler] Token失效，需要重新登录"));
}
