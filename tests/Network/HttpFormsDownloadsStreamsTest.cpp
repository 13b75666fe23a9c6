/*
 * Drives the request manager's forms, downloads and event streams against a loopback server, then
 * compares what the server logged, what landed on disk and what the callbacks received. Two clocks
 * are at work: the server's delays pass in real time, while timeouts and retry waits follow
 * Runtime::Time, which the tests push forward by stepping the driver. Tests therefore wait with
 * Until for bytes or requests to really arrive, then step the driver to let minutes pass at once.
 * Faults are queued per method and path before the request that should meet them.
 */
#include "LoopbackFixture.h"

#include <fstream>

using namespace Zove::Network;
using ZoveCloud::FaultAction;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so a comparison with non-empty content fails rather than throws.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

class HttpFormsDownloadsStreams : public LoopbackFixture {
protected:
    void SetUp() override {
        LoopbackFixture::SetUp();
        manager->AddGlobalHeader("token", "T0K3N");
        // The process id and the test name keep runs in parallel processes out of each other's
        // folder. The folder is cleared but not created, so a test that needs it beforehand makes
        // it itself.
        folder =
            fs::temp_directory_path() / ("zove-http-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
    }
    void TearDown() override {
        LoopbackFixture::TearDown();
        fs::remove_all(folder);
    }
    // True when the directory holds exactly the named file. A leftover partial file under another
    // name makes it false, and so does an empty directory; a missing directory throws from the
    // iterator.
    bool OnlyFinalFileIn(const fs::path& dir, const std::string& name) {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().filename() != name)
                return false;
            ++count;
        }
        return count == 1;
    }
    fs::path folder;
};

TEST_F(HttpFormsDownloadsStreams, AvatarFormIsAMultipartPutThatKeepsItsBoundary) {
    // The explicit length of 17 is needed because the data holds zero bytes, at which a plain
    // literal would be cut. The CR LF and two dashes near the end look like the start of a
    // multipart delimiter, so a parser or writer that mishandles the boundary would split the
    // picture there.
    const std::string jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\r\n--\xFF\xD9", 17);
    Platform::HttpForm form;
    form.AddBinaryData("file", jpeg, "avatar.jpg", "image/jpeg");
    Await(manager->PutForm("/api/v1/user/avatar", form));
    const auto r = server.Requests().All().back();
    EXPECT_EQ(r.method, "PUT");
    EXPECT_TRUE(r.Header("Content-Type").starts_with("multipart/form-data; boundary="))
        << r.Header("Content-Type");
    EXPECT_EQ(r.Header("token"), "T0K3N");
    ASSERT_EQ(r.parts.size(), 1u);
    EXPECT_EQ(r.parts[0].name, "file");
    EXPECT_EQ(r.parts[0].filename, "avatar.jpg");
    EXPECT_EQ(r.parts[0].contentType, "image/jpeg");
    EXPECT_EQ(r.parts[0].content, jpeg);
}

TEST_F(HttpFormsDownloadsStreams, MultipartSectionsAndUrlEncodedFormsArriveByteForByte) {
    // The text part mixes multi-byte characters with a space and an ampersand, and must arrive
    // unescaped: multipart content is sent raw, unlike the URL-encoded form further down.
    Await(manager->PostFormData(
        "/api/v1/feedback/submit",
        {Platform::MultipartSection::Text("content", "蚊子太多 a&b"),
         Platform::MultipartSection::File("images", std::string("\x89PNG\0\r\n", 7), "1.png", "image/png")}));
    auto r = server.Requests().All().back();
    ASSERT_EQ(r.parts.size(), 2u);
    EXPECT_EQ(r.parts[0].name, "content");
    EXPECT_EQ(r.parts[0].content, "蚊子太多 a&b");
    EXPECT_EQ(r.parts[1].content, std::string("\x89PNG\0\r\n", 7));
    EXPECT_EQ(r.parts[1].filename, "1.png");

    Platform::HttpForm text;
    text.AddField("name", "Ann Lee");
    text.AddField("q", "a=1&b");
    Await(manager->PostForm("/t/form", text));
    r = server.Requests().All().back();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
    // Inside a value the space becomes a plus, = becomes %3D and & becomes %26; the bare = and &
    // are the separators between names, values and fields.
    EXPECT_EQ(r.body, "name=Ann+Lee&q=a%3D1%26b");
}

TEST_F(HttpFormsDownloadsStreams, FormsRetryLikeJsonRequestsButSilently) {
    // Queued replies are used up in order, one per attempt: three 503s, then the 200 that ends the
    // retries. That makes the four requests counted below.
    server.Faults().Add("POST", "/t/form",
                        {FaultAction::Reply(503), FaultAction::Reply(503), FaultAction::Reply(503),
                         FaultAction::Reply(200, R"({"code":200})")});
    Platform::HttpForm form;
    form.AddField("a", "1");
    auto task = manager->PostForm<nlohmann::json>("/t/form", form);
    // The waits double, 1 + 2 + 4 = 7 s on the runtime clock. Each round first waits until no
    // transfer is active, so failedAt is taken after the failed attempt was handed back and not
    // while it is still under way.
    for (double wait : {1.0, 2.0, 4.0}) {
        ASSERT_TRUE(Until([] { return Platform::HttpClient::Main().ActiveCount() == 0; }));
        const double failedAt = Runtime::Time::time();
        EXPECT_NEAR(AdvanceUntilSending() - failedAt, wait, 0.011);
    }
    const auto reply = Await(task);
    ASSERT_TRUE(reply.IsSuccess);
    EXPECT_EQ((*reply.Data)["code"], 200);
    EXPECT_TRUE(reply.Headers.empty());
    EXPECT_EQ(server.Requests().Count("POST", "/t/form"), 4u);
    // Each attempt has to carry the complete form again, not an empty or half-consumed body.
    for (const auto& r : server.Requests().All())
        EXPECT_EQ(r.body, "a=1");
    // Forms retry without a log line from the manager, even though three attempts failed.
    EXPECT_FALSE(driver.Logs().Contains("[HttpRequestManager]"));
}

TEST_F(HttpFormsDownloadsStreams, DownloadReportsProgressAndWritesTheFileOnlyWhenComplete) {
    // The 3 MiB are filled with a pattern that runs through all 256 byte values before it repeats,
    // since 7 and 256 share no factor. Zeros and line ends are thus included, and a block lost or
    // shifted by anything but a multiple of 256 shows up in the comparison.
    std::string bytes(3 * 1024 * 1024, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    const std::string url = server.State().PutFile("fw/image.bin", bytes, "application/octet-stream");
    // Neither the folder nor a/b exists yet, so the download must create the parent directories
    // itself.
    const fs::path target = folder / "a" / "b" / "image.bin";

    std::vector<DownloadProgress> reports;
    auto task =
        manager->DownloadFile(url, target.string(), [&](const DownloadProgress& p) { reports.push_back(p); });
    const auto reply = Await(task);
    ASSERT_TRUE(reply.IsSuccess) << reply.ErrorMessage;
    EXPECT_EQ(reply.StatusCode, 200);
    EXPECT_EQ(reply.Data, target.string());
    EXPECT_EQ(ReadFile(target), bytes);
    EXPECT_TRUE(OnlyFinalFileIn(target.parent_path(), "image.bin"));

    ASSERT_FALSE(reports.empty());
    for (size_t i = 0; i < reports.size(); ++i) {
        // A total of 0 means the length is not known; once known it must be the full size. The
        // counts may repeat between reports but may not go back.
        EXPECT_TRUE(reports[i].TotalBytes == 0 ||
                    reports[i].TotalBytes == static_cast<int64_t>(bytes.size()));
        EXPECT_LE(reports[i].DownloadedBytes, static_cast<int64_t>(bytes.size()));
        if (i > 0) {
            EXPECT_GE(reports[i].DownloadedBytes, reports[i - 1].DownloadedBytes);
        }
        if (reports[i].TotalBytes > 0) {
            EXPECT_FLOAT_EQ(reports[i].ProgressPercentage(),
                            100.0f * static_cast<float>(reports[i].DownloadedBytes) /
                                static_cast<float>(bytes.size()));
        }
    }
    // Nothing is reported after completion.
    const size_t count = reports.size();
    driver.Step(5);
    EXPECT_EQ(reports.size(), count);
    EXPECT_FALSE(driver.Logs().Contains("[HttpRequestManager]"));
}

TEST_F(HttpFormsDownloadsStreams, AFailedDownloadLeavesTheEarlierFileAlone) {
    const fs::path target = folder / "video.mp4";
    fs::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before the first download starts.
    std::ofstream(target) << "the good copy";
    server.State().PutFile("v.mp4", std::string(5000, 'v'), "video/mp4");

    const auto missing = Await(manager->DownloadFile(server.BaseUrl() + "/files/none.mp4", target.string()));
    EXPECT_FALSE(missing.IsSuccess);
    EXPECT_EQ(missing.StatusCode, 404);

    // The reply stops short of the file's 5000 bytes. A cut transfer is reported with status 0, as
    // opposed to the 404 above, where a complete answer did arrive.
    server.Faults().Add("GET", "/files/v.mp4", FaultAction::Truncate(1000));
    const auto cut = Await(manager->DownloadFile(server.BaseUrl() + "/files/v.mp4", target.string()));
    EXPECT_FALSE(cut.IsSuccess);
    EXPECT_EQ(cut.StatusCode, 0);
    EXPECT_EQ(server.Requests().Count("GET", "/files/v.mp4"), 1u); // downloads are not retried

    // Both failures aimed at this path, so the old content shows that neither wrote to the target,
    // and the folder check shows that no partial file stayed beside it.
    EXPECT_EQ(ReadFile(target), "the good copy");
    EXPECT_TRUE(OnlyFinalFileIn(folder, "video.mp4"));

    // A relative path is not joined to the base URL and fetches nothing.
    const auto relative = Await(manager->DownloadFile("/files/v.mp4", (folder / "r.mp4").string()));
    EXPECT_FALSE(relative.IsSuccess);
    EXPECT_EQ(server.Requests().Count("GET", "/files/v.mp4"), 1u);
}

TEST_F(HttpFormsDownloadsStreams, DownloadTimeoutIsAnInactivityLimit) {
    const std::string path = "/files/slow.bin";
    server.Faults().Add("GET", path, FaultAction::Stream({{0ms, "aaaa"}, {300ms, "bbbb"}, {300ms, "cccc"}}));
    manager->DefaultConfig()->Timeout = 30;
    std::vector<DownloadProgress> reports;
    auto task = manager->DownloadFile(server.BaseUrl() + path, (folder / "slow.bin").string(),
                                      [&](const DownloadProgress& p) { reports.push_back(p); });
    // 25 s of silence after each piece, 50 s in all: longer than the 30 s limit, never idle that long.
    for (int64_t received : {4, 8}) {
        // The clock may jump only after the piece has been counted. If both 25 s jumps fell into
        // one silence, the idle time would reach 50 s and the 30 s limit would end the download.
        ASSERT_TRUE(Until([&] { return !reports.empty() && reports.back().DownloadedBytes == received; }));
        driver.Step(1, 25.0);
    }
    const auto reply = Await(task);
    EXPECT_TRUE(reply.IsSuccess) << reply.ErrorMessage;
    // The clock has passed 50 s and the download still succeeded, so the limit cannot be on the
    // total time.
    EXPECT_GE(Runtime::Time::time(), 50.0);
    EXPECT_EQ(ReadFile(folder / "slow.bin"), "aaaabbbbcccc");
    // A chunked reply has no length: no total, no percentage.
    for (const auto& p : reports) {
        EXPECT_EQ(p.TotalBytes, 0);
        EXPECT_EQ(p.ProgressPercentage(), 0.0f);
    }

    // Silence past the limit fails, and leaves nothing behind.
    server.Faults().Add("GET", path, FaultAction::Silence(60s));
    HttpRequestConfig limit;
    limit.Timeout = 30;
    auto stalled =
        manager->DownloadFile(server.BaseUrl() + path, (folder / "stalled.bin").string(), nullptr, limit);
    // The count is 2 because the first download used the same path. Waiting for the request to
    // reach the server keeps connection time out of the measurement that starts next.
    ASSERT_TRUE(Until([&] { return server.Requests().Count("GET", path) == 2; }));
    const double started = Runtime::Time::time();
    const double ended = AdvanceUntil([&] { return stalled.IsDone(); }, 0.5);
    // The clock moves in steps of 0.5 s, so the end can be seen up to one step late; the tolerance
    // is that step plus a small margin.
    EXPECT_NEAR(ended - started, 30.0, 0.51);
    EXPECT_EQ(stalled.Result().ErrorMessage, HttpRequestManager::TIMEOUT_TEXT);
    EXPECT_FALSE(fs::exists(folder / "stalled.bin"));
}

TEST_F(HttpFormsDownloadsStreams, EventStreamDeliversEventsCutAcrossChunks) {
    const std::string path = "/api/v1/ota/transfer/T1/progress";
    // Chunks split an event, a line, a CRLF pair and a two-byte character.
    server.Faults().Add("GET", path,
                        FaultAction::Stream({{0ms, "data: {\"p\":1}\n\nda"},
                                             {50ms, "ta: {\"s\":\"\xC3"},
                                             {50ms, "\xA9\"}\r"},
                                             {50ms, "\n\r\nevent: x\ndata: [DONE]\n\ndata: unfinished"}}));
    std::vector<std::string> events;
    std::vector<std::string> errors;
    auto routine = manager->StartSSE(
        path, Platform::HttpFields{{"token", "T0K3N"}}, std::nullopt,
        [&](const std::string& e) { events.push_back(e); },
        [&](const std::string& e) { errors.push_back(e); });
    ASSERT_TRUE(Until([&] { return routine.IsDone(); }));
    // Two events are expected. The second is joined from three chunks, with the two bytes of the
    // character reunited and the split CR LF read as one line end. Neither the [DONE] data nor the
    // last data line, which has no blank line after it, is delivered.
    EXPECT_EQ(events, (std::vector<std::string>{"{\"p\":1}", "{\"s\":\"\xC3\xA9\"}"}));
    EXPECT_TRUE(errors.empty());
    // The fields passed to StartSSE travel in the query string.
    EXPECT_EQ(server.Requests().All().back().Param("token"), "T0K3N");
}

TEST_F(HttpFormsDownloadsStreams, EventStreamEndings) {
    const std::string path = "/t/stream";
    struct Case {
        const char* what;
        FaultAction action;
        bool error;
    };
    // An HTTP error status ends the stream without calling the error callback; only a broken
    // connection calls it. The error bodies are shaped like valid events, so a client that parsed
    // them regardless of status would be caught.
    const Case cases[] = {
        {"an error status ends quietly and its body is no event",
         FaultAction::Reply(500, "data: bad\n\n", "text/event-stream"), false},
        {"a 404 likewise", FaultAction::Reply(404, "data: bad\n\n", "text/event-stream"), false},
        {"a dropped connection is an error", FaultAction::Drop(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.Faults().Add("GET", path, c.action);
        std::vector<std::string> events;
        int errors = 0;
        auto routine = manager->StartSSE(
            path, std::nullopt, std::nullopt, [&](const std::string& e) { events.push_back(e); },
            [&](const std::string&) { ++errors; });
        ASSERT_TRUE(Until([&] { return routine.IsDone(); }));
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(errors, c.error ? 1 : 0);
    }
}

TEST_F(HttpFormsDownloadsStreams, AStreamLongerThanTenMinutesEndsWithOneError) {
    const std::string path = "/t/stream";
    // The second event is held back for 60 s of real time, so the stream stays open and silent
    // while the runtime clock is moved.
    server.Faults().Add("GET", path, FaultAction::Stream({{0ms, "data: 1\n\n"}, {60s, "data: 2\n\n"}}));
    std::vector<std::string> events;
    std::vector<std::string> errors;
    auto routine = manager->StartSSE(
        path, std::nullopt, std::nullopt, [&](const std::string& e) { events.push_back(e); },
        [&](const std::string& e) { errors.push_back(e); });
    ASSERT_TRUE(Until([&] { return events.size() == 1; }));
    // Quiet minutes are no stall; only the whole stream is bounded.
    driver.Step(1, 599.0);
    // These further frames give the routine the chance to end too early; the clock is past 599 s
    // but still short of 600 s.
    driver.Step(20);
    EXPECT_FALSE(routine.IsDone());
    // One more second crosses the ten-minute bound, and the next frame lets the routine finish.
    driver.Step(1, 1.0);
    driver.Step(1);
    EXPECT_TRUE(routine.IsDone());
    EXPECT_EQ(errors, std::vector<std::string>{std::string(HttpRequestManager::TIMEOUT_TEXT)});
}

TEST_F(HttpFormsDownloadsStreams, OfflineRefusesJsonRequestsWhileFormsDownloadsAndStreamsStillGo) {
    // The override is set before Init, so the manager's state watcher starts out offline.
    Platform::Reachability::SetOverride(Platform::Reachability::Status::NotReachable);
    auto* watch = Runtime::Object::Create("NetworkStateManager")->AddComponent<NetworkStateManager>();
    watch->Init();
    const Runtime::Task<HttpResponse<std::string>> refused[] = {
        manager->Get("/files/a.txt"), manager->Post("/t/p", nlohmann::json{{"a", 1}}), manager->Put("/t/p"),
        manager->Delete("/t/p")};
    for (const auto& task : refused) {
        ASSERT_TRUE(task.IsDone()); // at once, no frame needed
        EXPECT_EQ(task.Result().ErrorMessage, "网络未连接");
        EXPECT_EQ(task.Result().StatusCode, 0);
    }
    // The refusal happens before sending, so not even a failed attempt reaches the server.
    EXPECT_EQ(server.Requests().Count(), 0u);

    Platform::HttpForm form;
    form.AddField("a", "1");
    Await(manager->PostForm("/t/form", form));
    server.State().PutFile("a.txt", "file a", "text/plain");
    EXPECT_TRUE(Await(manager->DownloadFile(server.BaseUrl() + "/files/a.txt", (folder / "a.txt").string()))
                    .IsSuccess);
    server.Faults().Add("GET", "/t/stream", FaultAction::Stream({{0ms, "data: 1\n\n"}}));
    const auto stream = manager->StartSSE("/t/stream");
    ASSERT_TRUE(Until([&] { return stream.IsDone(); }));
    // One form, one download and one stream: these paths do not consult the offline state that
    // refused the four calls above.
    EXPECT_EQ(server.Requests().Count(), 3u);

    // Back online from the next poll on.
    Platform::Reachability::SetOverride(Platform::Reachability::Status::ReachableViaLocalAreaNetwork);
    driver.Step(1, 3.0);
    EXPECT_TRUE(Await(manager->Get("/files/a.txt")).IsSuccess);
}
