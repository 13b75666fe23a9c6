/*
 * Checks how the request manager builds headers, bodies and URLs, and where it lets the token and
 * request bodies travel. The fixture sets two global headers, and the tests read the received
 * request back from the server's log. For the origin rules a second CloudServer plays the foreign
 * host, while Redirector becomes the base URL and sends the client on to that host, to itself or
 * to a non-web address. Servers running side by side have different ports and so count as
 * different origins.
 */
#include "LoopbackFixture.h"

#include <httplib.h>

#include <chrono>
#include <thread>

using namespace Zove::Network;
using ZoveCloud::FaultAction;

namespace {

// A second origin that redirects, for the token's journey across redirects.
class Redirector {
public:
    // The routes are registered first, then the port is bound, then the thread starts listening,
    // so BaseUrl is valid as soon as the constructor returns.
    explicit Redirector(std::string elsewhere) {
        _server.set_keep_alive_max_count(1); // no idle connection to wait for when it stops
        _server.Get("/away", [elsewhere](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(elsewhere + "/files/a.txt", 302);
        });
        _server.Get("/home", [](const httplib::Request&, httplib::Response& res) {
            // A relative target stays on this origin, so the client should still send the token to
            // /landing.
            res.set_redirect("/landing", 307);
        });
        // 307 and 308 oblige a client that follows them to repeat the method and body, unlike 302,
        // after which a POST commonly turns into a GET. They are therefore the redirects that
        // could carry a body to the other server.
        for (int status : {307, 308}) {
            _server.Post("/signin/" + std::to_string(status),
                         [elsewhere, status](const httplib::Request&, httplib::Response& res) {
                             res.set_redirect(elsewhere + "/t/echo", status);
                         });
        }
        _server.Get("/local", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname", 302);
        });
        _server.Get("/landing", [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on the server's threads while the test reads the value from its own, so
            // both sides take the mutex.
            std::lock_guard lock(_mutex);
            _landingToken = req.get_header_value("token");
            res.set_content("landed", "text/plain");
        });
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // Bound already, so connections queue; the wait only keeps a failed start from hanging.
        const auto deadline = std::chrono::steady_clock::now() + Runtime::HeadlessDriver::DEFAULT_WAIT;
        while (!_server.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_TRUE(_server.is_running());
    }
    ~Redirector() {
        // Stopping makes the listen call return, which lets the join finish. The join is required,
        // since destroying a joinable std::thread terminates the program.
        _server.stop();
        _thread.join();
    }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(_port); }
    std::string LandingToken() {
        std::lock_guard lock(_mutex);
        return _landingToken;
    }

private:
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
    std::mutex _mutex;
    std::string _landingToken;
};

// Target for requests whose headers and body are read back from the log; no faults are queued on
// it here.
const std::string FLAKY_PATH = "/t/echo";

// Counts a header regardless of case, so that X-App and x-app sent side by side give 2. A lookup
// by name would not reveal such a duplicate.
size_t HeaderCount(const ZoveCloud::LoggedRequest& r, std::string_view name) {
    size_t n = 0;
    for (const auto& [k, v] : r.headers) {
        // The sizes are compared first because this form of std::equal reads as many characters
        // from name as k has.
        if (k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
                // The casts matter because tolower is undefined for negative values, which a plain
                // char can hold.
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            ++n;
        }
    }
    return n;
}

} // namespace

class HttpHeadersAndUrls : public LoopbackFixture {
protected:
    void SetUp() override {
        LoopbackFixture::SetUp();
        server.State().PutFile("a.txt", "file a", "text/plain");
        manager->AddGlobalHeader("token", "T0K3N");
        manager->AddGlobalHeader("X-App", "1");
    }
    // Returns a copy of the newest request on the fixture's own server; at least one must have
    // been logged. Requests to a second server do not show up here.
    ZoveCloud::LoggedRequest Last() { return server.Requests().All().back(); }
};

TEST_F(HttpHeadersAndUrls, EveryRequestCarriesGlobalHeadersAndPerCallOnesReplaceThem) {
    ASSERT_TRUE(Await(manager->Get("/files/a.txt")).IsSuccess);
    auto get = Last();
    EXPECT_EQ(get.Header("Content-Type"), "application/json");
    EXPECT_EQ(get.Header("token"), "T0K3N");
    EXPECT_EQ(get.Header("X-App"), "1");
    EXPECT_FALSE(get.HasHeader("Expect"));

    HttpRequestConfig config;
    // x-app is written in lower case on purpose: it has to replace the global X-App instead of
    // being added next to it, which the count of 1 below confirms.
    config.Headers = Platform::HttpFields{{"token", "other"}, {"x-app", "2"}, {"Content-Type", "text/plain"}};
    Await(manager->Post(FLAKY_PATH, nlohmann::json{{"a", 1}}, config));
    auto post = Last();
    EXPECT_EQ(post.body, R"({"a":1})");
    EXPECT_EQ(post.Header("token"), "other");
    EXPECT_EQ(post.Header("X-App"), "2");
    EXPECT_EQ(HeaderCount(post, "x-app"), 1u);
    EXPECT_EQ(post.Header("Content-Type"), "text/plain");

    // The per-call token was for that request only.
    Await(manager->Get("/files/a.txt"));
    EXPECT_EQ(Last().Header("token"), "T0K3N");
}

TEST_F(HttpHeadersAndUrls, BodiesOfTheVerbs) {
    Await(manager->Post(FLAKY_PATH));
    EXPECT_EQ(Last().method, "POST");
    EXPECT_EQ(Last().body, "");
    // A POST without a body still announces a length of zero.
    EXPECT_EQ(Last().Header("Content-Length"), "0");
    Await(manager->Put(FLAKY_PATH, std::string("text")));
    EXPECT_EQ(Last().method, "PUT");
    // A string argument is treated as a JSON value, so it arrives with quotes around it.
    EXPECT_EQ(Last().body, "\"text\"");
    Await(manager->Delete(FLAKY_PATH));
    EXPECT_EQ(Last().method, "DELETE");
    EXPECT_EQ(Last().body, "");
    Await(manager->Delete<std::string>(FLAKY_PATH, nlohmann::json{{"id", 7}}));
    EXPECT_EQ(Last().body, R"({"id":7})");
    EXPECT_EQ(Last().Header("Content-Type"), "application/json");
    // An empty optional behaves like the call without a body; it must not be sent as the text
    // null.
    Await(manager->Delete<std::string>(FLAKY_PATH, std::optional<nlohmann::json>()));
    EXPECT_EQ(Last().body, "");
}

TEST_F(HttpHeadersAndUrls, TheTokenGoesOnlyToTheCloudsOwnOrigin) {
    ZoveCloud::CloudServer elsewhere;
    ASSERT_GT(elsewhere.Start(), 0);
    elsewhere.State().PutFile("a.txt", "file a", "text/plain");

    ASSERT_TRUE(Await(manager->Get(elsewhere.BaseUrl() + "/files/a.txt")).IsSuccess);
    auto third = elsewhere.Requests().All().back();
    EXPECT_FALSE(third.HasHeader("token"));
    // The other global header still goes to the foreign server, so the origin rule concerns the
    // token and not global headers as a whole.
    EXPECT_EQ(third.Header("X-App"), "1");

    const auto path = std::filesystem::temp_directory_path() / ("zove-token-" + std::to_string(::getpid()));
    ASSERT_TRUE(Await(manager->DownloadFile(elsewhere.BaseUrl() + "/files/a.txt", path.string())).IsSuccess);
    EXPECT_FALSE(elsewhere.Requests().All().back().HasHeader("token"));
    std::filesystem::remove(path);

    // Across redirects too: off the cloud it is dropped, back on the cloud it is sent.
    Redirector cloud(elsewhere.BaseUrl());
    // The redirector now counts as the cloud. /away leads from it to the other server, where the
    // token must be missing; /home leads back to the redirector, where it must be present.
    manager->SetBaseUrl(cloud.BaseUrl());
    const auto away = Await(manager->Get("/away"));
    EXPECT_TRUE(away.IsSuccess);
    EXPECT_EQ(away.Data, "file a");
    EXPECT_FALSE(elsewhere.Requests().All().back().HasHeader("token"));
    EXPECT_EQ(Await(manager->Get("/home")).Data, "landed");
    EXPECT_EQ(cloud.LandingToken(), "T0K3N");
    elsewhere.Stop();
}

TEST_F(HttpHeadersAndUrls, TheTokenFollowsTheBaseUrlWhenItIsAssignedDirectly) {
    ZoveCloud::CloudServer elsewhere;
    ASSERT_GT(elsewhere.Start(), 0);
    elsewhere.State().PutFile("a.txt", "file a", "text/plain");
    const std::string before = server.BaseUrl();
    ASSERT_TRUE(Await(manager->Get("/files/a.txt")).IsSuccess);
    EXPECT_EQ(Last().Header("token"), "T0K3N");

    manager->BaseUrl = elsewhere.BaseUrl(); // a server switch that skips SetBaseUrl
    ASSERT_TRUE(Await(manager->Get("/files/a.txt")).IsSuccess);
    EXPECT_EQ(elsewhere.Requests().All().back().Header("token"), "T0K3N");
    // After the switch the first server is the foreign one, so an absolute URL to it no longer
    // gets the token. The origin is thus judged by the current BaseUrl, not by one remembered from
    // an earlier call.
    ASSERT_TRUE(Await(manager->Get(before + "/files/a.txt")).IsSuccess);
    EXPECT_FALSE(Last().HasHeader("token"));
    elsewhere.Stop();
}

TEST_F(HttpHeadersAndUrls, ABodyIsNeverCarriedToAnotherOrigin) {
    ZoveCloud::CloudServer elsewhere;
    ASSERT_GT(elsewhere.Start(), 0);
    Redirector cloud(elsewhere.BaseUrl());
    manager->SetBaseUrl(cloud.BaseUrl());
    for (const char* path : {"/signin/307", "/signin/308"}) {
        SCOPED_TRACE(path);
        // With no retries allowed, the refusal is returned after the first attempt instead of
        // after the retry waits.
        const auto r = Await(manager->Post(path, nlohmann::json{{"password", "Zove#2468"}},
                                           HttpRequestConfig{.MaxRetries = 0}));
        EXPECT_FALSE(r.IsSuccess);
        EXPECT_EQ(r.StatusCode, 0);
        EXPECT_NE(r.ErrorMessage.find("another origin"), std::string::npos) << r.ErrorMessage;
    }
    // Not even a request without its body may reach the other server: the redirect is refused, not
    // followed in a reduced form.
    EXPECT_TRUE(elsewhere.Requests().All().empty());
    EXPECT_FALSE(driver.Logs().Contains("Zove#2468"));
    elsewhere.Stop();
}

TEST_F(HttpHeadersAndUrls, OnlyWebAddressesAreFetched) {
    const auto folder = std::filesystem::temp_directory_path() / ("zove-proto-" + std::to_string(::getpid()));
    // The address is refused outright with status 0, and no target file appears.
    const auto saved = Await(manager->DownloadFile("file:///etc/hostname", (folder / "h").string()));
    EXPECT_FALSE(saved.IsSuccess);
    EXPECT_EQ(saved.StatusCode, 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "h"));

    Redirector cloud(server.BaseUrl());
    manager->SetBaseUrl(cloud.BaseUrl());
    // The same rule must hold when the address comes from a redirect, where the original URL was
    // an ordinary web address.
    const auto redirected = Await(manager->Get("/local", std::nullopt, HttpRequestConfig{.MaxRetries = 0}));
    EXPECT_FALSE(redirected.IsSuccess);
    EXPECT_EQ(redirected.StatusCode, 0);
    std::filesystem::remove_all(folder);
}

TEST_F(HttpHeadersAndUrls, IllegalUrlBytesArePercentEncodedAndQueryDictionariesEscaped) {
    server.State().PutFile("a b.txt", "spaced", "text/plain");
    const auto literal =
        Await(manager->Get("/files/a b.txt?start_time=2024-01-02 00:00:00&name=\xE8\x9A\x8A"));
    EXPECT_TRUE(literal.IsSuccess) << literal.ErrorMessage;
    auto r = Last();
    EXPECT_EQ(r.path, "/files/a b.txt");
    // In a URL given as text only the illegal bytes change: the space becomes %20 and the
    // three-byte character %E8%9A%8A, while the colons, = and & keep their meaning.
    EXPECT_EQ(r.query, "start_time=2024-01-02%2000:00:00&name=%E8%9A%8A");
    EXPECT_EQ(r.Param("start_time"), "2024-01-02 00:00:00");
    EXPECT_EQ(r.Param("name"), "\xE8\x9A\x8A");

    Await(manager->Get("/files/a.txt?x=1", Platform::HttpFields{{"q", "a b:c&d"}, {"蚊", "1"}}));
    // Dictionary entries are data, so their reserved characters are escaped: the space becomes a
    // plus, the colon %3A and the ampersand %26. Keys are encoded as well, and the entries join
    // the existing query with & because the URL already has a question mark.
    EXPECT_EQ(Last().query, "x=1&q=a+b%3Ac%26d&%E8%9A%8A=1");
    EXPECT_EQ(Last().Param("q"), "a b:c&d");
}

TEST_F(HttpHeadersAndUrls, AUrlHoldingATokenIsNeverLoggedWhole) {
    Await(manager->Get("/files/a.txt", Platform::HttpFields{{"token", "s3cr3t"}}));
    EXPECT_EQ(Last().Param("token"), "s3cr3t");
    // The server receives the real value, while the log keeps the path and parameter name and
    // masks the value. The token from the global header must stay out of the log too.
    EXPECT_TRUE(driver.Logs().Contains("/files/a.txt?token=***"));
    EXPECT_FALSE(driver.Logs().Contains("s3cr3t"));
    EXPECT_FALSE(driver.Logs().Contains("T0K3N"));
}
