#include "CloudFixture.h"

using namespace ZoveCloud;
using namespace std::chrono_literals;

namespace {

const char* ONLINE = "/api/v1/device/online";

// Asks for no "Connection: close", and HTTP/1.1 keeps connections open by default, so a close seen
// by the caller is the server's own doing. The path must already be percent-encoded.
std::string RawGet(const std::string& pathAndQuery) {
    return "GET " + pathAndQuery + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

} // namespace

class CloudFault : public CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        SignIn();
        server.State().AddDevice({"AA:BB:CC:DD:EE:01", "Zove", userId, true});
    }
};

// The script is keyed by the path without its query: it is added under ONLINE, yet applies to
// requests that carry "?mac=...".
TEST_F(CloudFault, ScriptedRepliesAreUsedOnePerAttemptThenNormalHandlingResumes) {
    server.Faults().Add("GET", ONLINE, {FaultAction::Reply(503), FaultAction::Reply(200, R"({"code":500})")});
    std::string path = std::string(ONLINE) + "?mac=AA:BB:CC:DD:EE:01";

    auto client = Client();
    httplib::Headers headers{{"token", token}};
    auto first = client.Get(path, headers);
    auto second = client.Get(path, headers);
    auto third = client.Get(path, headers);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->status, 503);
    // A failure inside the envelope with HTTP status 200, unlike the first reply, which fails at
    // the HTTP level.
    EXPECT_EQ(second->body, R"({"code":500})");
    EXPECT_EQ(nlohmann::json::parse(third->body)["data"], true);
    EXPECT_EQ(server.Requests().Count("GET", ONLINE), 3u);
    EXPECT_EQ(server.Faults().Remaining("GET", ONLINE), 0u);
    // A script binds one method and path only.
    EXPECT_EQ(server.Faults().Next("POST", ONLINE), std::nullopt);
}

TEST_F(CloudFault, EveryReplyClosesItsConnection) {
    auto raw =
        RawExchange::Send(server.Port(), RawGet("/api/v1/app/version/bundle?version=1&platform=ANDROID"));
    EXPECT_TRUE(raw.closed);
    EXPECT_NE(raw.bytes.find("Connection: close\r\n"), std::string::npos);
    EXPECT_NE(raw.bytes.find("\"bundle_version\""), std::string::npos);
}

// The same fault is seen from two sides: a client with a 100 ms limit gives up on a 300 ms delay,
// while one with the default five seconds gets the normal body, only later.
TEST_F(CloudFault, DelayHoldsTheReplyThenAnswersNormally) {
    server.Faults().Add("GET", "/files/a.bin", FaultAction::Delay(300ms));
    server.State().PutFile("a.bin", "abc", "application/octet-stream");

    auto impatient = Client(100ms).Get("/files/a.bin");
    EXPECT_FALSE(impatient); // the client's time-out ends the attempt

    // The first attempt used up its action, so the second needs one of its own.
    server.Faults().Add("GET", "/files/a.bin", FaultAction::Delay(200ms));
    auto start = std::chrono::steady_clock::now();
    auto patient = Client().Get("/files/a.bin");
    ASSERT_TRUE(patient);
    // Only a lower bound is checked, so a slow machine cannot fail it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_EQ(patient->body, "abc");
}

TEST_F(CloudFault, SilenceAndDropCloseTheConnectionWithoutAnyReply) {
    // Two actions queued in one call are taken in order: the first request is held for 200 ms
    // without an answer, the second is cut off.
    server.Faults().Add("GET", "/files/x", {FaultAction::Silence(200ms), FaultAction::Drop()});

    auto silent = RawExchange::Send(server.Port(), RawGet("/files/x"));
    EXPECT_TRUE(silent.closed);
    EXPECT_EQ(silent.bytes, "");
    EXPECT_GE(silent.closedAtMs, 200);

    auto dropped = RawExchange::Send(server.Port(), RawGet("/files/x"));
    EXPECT_TRUE(dropped.closed);
    EXPECT_EQ(dropped.bytes, "");
    EXPECT_EQ(server.Requests().Count("GET", "/files/x"), 2u);
}

// Stopping must not wait for the 60 s silence to run out. TearDown calls Stop once more
// afterwards, so Stop has to tolerate a second call.
TEST_F(CloudFault, SilenceEndsEarlyWhenTheServerStops) {
    server.Faults().Add("GET", "/files/x", FaultAction::Silence(60s));
    std::thread waiting([&] { RawExchange::Send(server.Port(), RawGet("/files/x")); });
    // Stop may only be called once the request has arrived; otherwise there would be no silence to
    // interrupt.
    ASSERT_TRUE(server.Requests().WaitForCount("GET", "/files/x", 1, 5s));
    auto start = std::chrono::steady_clock::now();
    server.Stop();
    waiting.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// The header promises 1000 bytes but 100 follow before the close. Only the raw socket can show
// both numbers, since a normal client reports just a failed transfer.
TEST_F(CloudFault, TruncatedBodyAnnouncesTheFullLengthAndSendsLess) {
    server.State().PutFile("bundle.ab", std::string(1000, 'b'), "application/octet-stream");
    server.Faults().Add("GET", "/files/bundle.ab", FaultAction::Truncate(100));

    auto raw = RawExchange::Send(server.Port(), RawGet("/files/bundle.ab"));
    EXPECT_TRUE(raw.closed);
    EXPECT_NE(raw.bytes.find("Content-Length: 1000\r\n"), std::string::npos);
    auto bodyStart = raw.bytes.find("\r\n\r\n");
    ASSERT_NE(bodyStart, std::string::npos);
    // The 4 skips the blank-line marker "\r\n\r\n", so what remains is the body alone.
    EXPECT_EQ(raw.bytes.substr(bodyStart + 4), std::string(100, 'b'));

    // A client that trusts the length sees a failed transfer; the next attempt is whole.
    server.Faults().Add("GET", "/files/bundle.ab", FaultAction::Truncate(100));
    EXPECT_FALSE(Client().Get("/files/bundle.ab"));
    auto whole = Client().Get("/files/bundle.ab");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->body.size(), 1000u);
}

TEST_F(CloudFault, ScriptedEventStreamSendsItsPiecesApartWithPauses) {
    const std::string path = "/api/v1/ota/transfer/T9/progress";
    // The second piece splits both an event and a two-byte character.
    server.Faults().Add(
        "GET", path,
        FaultAction::Stream({{0ms, "data: {\"status\":\"\xC3"}, {250ms, "\xA9\"}\n\ndata: [DONE]\n\n"}}));

    auto raw = RawExchange::Send(server.Port(), RawGet(path + "?token=" + token));
    EXPECT_TRUE(raw.closed);
    EXPECT_NE(raw.bytes.find("Content-Type: text/event-stream"), std::string::npos);
    EXPECT_NE(raw.bytes.find("Transfer-Encoding: chunked"), std::string::npos);
    // The raw exchange does not decode chunks, so its reads still contain the chunk framing. The
    // checks below therefore search inside each read instead of comparing it whole.
    ASSERT_GE(raw.reads.size(), 2u);
    // -1 means not seen yet. The arrival times must come from the separate reads, because the
    // joined bytes no longer tell when a piece came.
    long firstPiece = -1, secondPiece = -1;
    for (const auto& [ms, text] : raw.reads) {
        if (firstPiece < 0 && text.find("data: {\"status\"") != std::string::npos) {
            firstPiece = ms;
        }
        if (text.find("[DONE]") != std::string::npos) {
            secondPiece = ms;
        }
    }
    ASSERT_GE(firstPiece, 0);
    ASSERT_GE(secondPiece, 0);
    // The script pauses for 250 ms; asking for 200 leaves room for the first piece being read a
    // little late.
    EXPECT_GE(secondPiece - firstPiece, 200);

    // Through a chunk-decoding client the stream reads back as the pieces joined.
    server.Faults().Add("GET", path, FaultAction::Stream({{0ms, "data: a\n\n"}, {20ms, "data: b\n\n"}}));
    std::string received;
    // The client may hand over the data in pieces of any size, so they are appended; returning
    // false would cancel the transfer.
    auto res = Client().Get(path + "?token=" + token, [&](const char* data, size_t size) {
        received.append(data, size);
        return true;
    });
    ASSERT_TRUE(res);
    EXPECT_EQ(received, "data: a\n\ndata: b\n\n");
}

TEST_F(CloudFault, RequestLogHoldsWhatTheClientSent) {
    server.Requests().Clear();
    auto client = Client();
    client.Post("/api/v1/device/stats?x=a%20b&y=%3A", httplib::Headers{{"token", token}, {"X-Trace", "7"}},
                R"({"device_sn":"AA:BB:CC:DD:EE:01","kill_count":3,"total_work_time":60})",
                "application/json");
    // Waits for the entry before reading it, since at(0) throws on an empty log.
    ASSERT_TRUE(server.Requests().WaitForCount(1, 1s));

    auto logged = server.Requests().All().at(0);
    EXPECT_EQ(logged.method, "POST");
    EXPECT_EQ(logged.path, "/api/v1/device/stats");
    // The query is kept as sent, while Param decodes it: "a%20b" becomes "a b" and "%3A" becomes
    // ":".
    EXPECT_EQ(logged.query, "x=a%20b&y=%3A");
    EXPECT_EQ(logged.Param("x"), "a b");
    EXPECT_EQ(logged.Param("y"), ":");
    // Sent as X-Trace and found as x-trace: header lookup ignores case.
    EXPECT_EQ(logged.Header("x-trace"), "7");
    EXPECT_EQ(logged.Header("Content-Type"), "application/json");
    EXPECT_EQ(nlohmann::json::parse(logged.body)["kill_count"], 3);
    // The client sent no such header, so the log must not show one.
    EXPECT_FALSE(logged.HasHeader("REMOTE_ADDR"));

    server.Requests().Clear();
    EXPECT_EQ(server.Requests().Count(), 0u);
    // With nothing logged, the wait runs out and returns false instead of blocking.
    EXPECT_FALSE(server.Requests().WaitForCount(1, 50ms));
}
