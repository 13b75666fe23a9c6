#include "CloudCallFixture.h"

#include "Network/CloudApi.h"
#include "Platform/Digest.h"
#include "Platform/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Zove::Network;
using nlohmann::json;

namespace {

using Call = std::function<Runtime::Task<HttpResponse<json>>(NetworkCtrl&)>;

// One row: a call on the facade and the single request it must cause. `query` is compared as raw
// text and `params` after decoding, so a row pins both the escaping and its meaning.
struct FacadeCase {
    const char* what;
    Call call;
    const char* method;
    const char* path;
    // The query as it went over the wire.
    const char* query;
    // The query parameters as the server decoded them.
    std::vector<std::pair<std::string, std::string>> params;
    // The JSON body; null for an empty body.
    json body;
};

// Gives a braced list of pairs the fields type that the calls take as a query.
Platform::HttpFields Query(std::initializer_list<std::pair<std::string, std::string>> pairs) {
    return pairs;
}

// std::string has no implicit conversion from a string_view, so names passed on as strings are
// copied here.
std::string S(std::string_view text) {
    return std::string(text);
}

// json::array makes the outer list an array whatever it holds; the inner list of name and value
// pairs becomes its one object. The same value is sent and expected, so the two cannot drift
// apart.
const json kRecords = json::array(
    {{{"device_sn", "AA:01"}, {"record_time", "2024-05-01 10:00:00"}, {"angle", 12.5}, {"distance", 300}}});

// Two ways of passing a query are covered. A CloudApi function can write it into the path, where
// `:` stays and a space becomes %20, or the call takes a dictionary, where `:` becomes %3A and a
// space `+`. The server decodes both to the same values.
std::vector<FacadeCase> FacadeCases() {
    return {
        {"resources: the version query is written into the path",
         [](NetworkCtrl& n) { return n.Get<json>(CloudApi::AppVersionBundle("1.2.0")); },
         "GET",
         "/api/v1/app/version/bundle",
         "version=1.2.0&platform=ANDROID",
         {{"version", "1.2.0"}, {"platform", "ANDROID"}},
         nullptr},
        {"account: a JSON body",
         [](NetworkCtrl& n) {
             // A null member has to travel as null: the expected body still has the `password`
             // key, so dropping it on the way would fail the row.
             return n.Post<json>(CloudApi::AUTH_LOGIN,
                                 json{{"email", "ann@zove.test"}, {"password", nullptr}});
         },
         "POST",
         "/api/v1/auth/login",
         "",
         {},
         json{{"email", "ann@zove.test"}, {"password", nullptr}}},
        {"account: no body",
         [](NetworkCtrl& n) { return n.Post<json>(CloudApi::AUTH_TOKEN_LOGIN); },
         "POST",
         "/api/v1/auth/token-login",
         "",
         {},
         nullptr},
        {"device: a dictionary query arrives escaped and whole",
         [](NetworkCtrl& n) {
             // The value holds a space, `&` and `=` on purpose. Unescaped, the server would read
             // two parameters, `device_sn` and `x`; escaped as AA%3A01+%26x%3D1 it comes back as
             // one.
             return n.Get<json>(CloudApi::DEVICE_CONFIG, Query({{"device_sn", "AA:01 &x=1"}}));
         },
         "GET",
         "/api/v1/device/config",
         "device_sn=AA%3A01+%26x%3D1",
         {{"device_sn", "AA:01 &x=1"}},
         nullptr},
        {"device: PUT of a record",
         [](NetworkCtrl& n) {
             return n.Put<json>(CloudApi::DEVICE_TOP, json{{"ble_mac", "AA:01"}, {"is_top", true}});
         },
         "PUT",
         "/api/v1/device/top",
         "",
         {},
         json{{"ble_mac", "AA:01"}, {"is_top", true}}},
        {"device: the online poll with its own options",
         [](NetworkCtrl& n) {
             // The per-call options must leave no mark on the request: the row expects the `mac`
             // query and nothing more.
             return n.Get<json>(CloudApi::DEVICE_ONLINE, Query({{"mac", "AA:01"}}),
                                CloudApi::DeviceOnlineOptions());
         },
         "GET",
         "/api/v1/device/online",
         "mac=AA%3A01",
         {{"mac", "AA:01"}},
         nullptr},
        {"device: shared users by path query",
         [](NetworkCtrl& n) { return n.Get<json>(CloudApi::DeviceSharedUsers("AA:01")); },
         "GET",
         "/api/v1/device/shared-users",
         "mac=AA:01",
         {{"mac", "AA:01"}},
         nullptr},
        {"statistics: a path query with spaces",
         [](NetworkCtrl& n) {
             // The times contain spaces, which cannot stand raw in a request line. They go out as
             // %20 and decode back to the text given here.
             return n.Get<json>(CloudApi::Heatmap("AA:01", "2024-05-01 00:00:00", "2024-05-01 12:30:05"));
         },
         "GET",
         "/api/v1/stats/device/heatmap",
         "device_sn=AA:01&start_time=2024-05-01%2000:00:00&end_time=2024-05-01%2012:30:05",
         {{"device_sn", "AA:01"}, {"start_time", "2024-05-01 00:00:00"}, {"end_time", "2024-05-01 12:30:05"}},
         nullptr},
        {"statistics: a page of kill records",
         [](NetworkCtrl& n) { return n.Get<json>(CloudApi::KillRecords("AA:01", 3)); },
         "GET",
         "/api/v1/stats/device/records",
         "device_sn=AA:01&type=1&page=3&page_size=30",
         {{"device_sn", "AA:01"}, {"type", "1"}, {"page", "3"}, {"page_size", "30"}},
         nullptr},
        {"statistics: a JSON array body",
         [](NetworkCtrl& n) { return n.Post<json>(CloudApi::STATS_DEVICE_RECORDS, kRecords); },
         "POST",
         "/api/v1/stats/device/records",
         "",
         {},
         kRecords},
        {"statistics: the leaderboard",
         [](NetworkCtrl& n) { return n.Get<json>(CloudApi::Leaderboard("cumulative")); },
         "GET",
         "/api/v1/stats/device/leaderboard",
         "time_type=cumulative",
         {{"time_type", "cumulative"}},
         nullptr},
        {"firmware: latest release",
         [](NetworkCtrl& n) { return n.Get<json>(CloudApi::OTA_LATEST); },
         "GET",
         "/api/v1/ota/latest",
         "",
         {},
         nullptr},
        {"firmware: push",
         [](NetworkCtrl& n) {
             return n.Post<json>(CloudApi::OTA_PUSH, json{{"ble_mac", "AA:01"}, {"version", "2.0"}});
         },
         "POST",
         "/api/v1/ota/push",
         "",
         {},
         json{{"ble_mac", "AA:01"}, {"version", "2.0"}}},
        {"messages: a page of notifications",
         [](NetworkCtrl& n) { return n.Get<json>(CloudApi::NotificationsList(2, 20, "warning")); },
         "GET",
         "/api/v1/notifications/list",
         "page=2&page_size=20&type=warning",
         {{"page", "2"}, {"page_size", "20"}, {"type", "warning"}},
         nullptr},
        {"messages: announcements",
         [](NetworkCtrl& n) { return n.Get<json>(CloudApi::AnnouncementList(1, 10)); },
         "GET",
         "/api/v1/announcement/list",
         "page=1&limit=10",
         {{"page", "1"}, {"limit", "10"}},
         nullptr},
        {"messages: read all, no body",
         [](NetworkCtrl& n) { return n.Post<json>(CloudApi::ANNOUNCEMENT_READ_ALL); },
         "POST",
         "/api/v1/announcement/read-all",
         "",
         {},
         nullptr},
        {"exam: no body",
         [](NetworkCtrl& n) { return n.Post<json>(CloudApi::EXAM_COMPLETION); },
         "POST",
         "/api/v1/exam/completion",
         "",
         {},
         nullptr},
        {"user: country code",
         [](NetworkCtrl& n) {
             return n.Put<json>(CloudApi::USER_COUNTRY_CODE, json{{"country_code", "DE"}});
         },
         "PUT",
         "/api/v1/user/country-code",
         "",
         {},
         json{{"country_code", "DE"}}},
    };
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class Facade : public CloudCallFixture {};

} // namespace

// Signs in once, then runs the rows one after another on the same facade. The trace names the row
// in any failure message.
TEST_F(Facade, JsonCallsReachTheCloudWithVerbPathQueryAndBody) {
    SignIn();
    for (const auto& c : FacadeCases()) {
        SCOPED_TRACE(c.what);
        // Emptied for every row, so earlier requests cannot count towards the one expected below.
        server.Requests().Clear();
        auto response = Await(c.call(*network));
        EXPECT_TRUE(response.IsSuccess) << response.ErrorMessage;
        const auto requests = server.Requests().All();
        // Exactly one: a repeated attempt would fail here as well as a missing one. It has to be
        // an ASSERT, since the next line reads the first element.
        ASSERT_EQ(requests.size(), 1u);
        const auto& r = requests[0];
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.query, c.query);
        // Both lists are copied and sorted, which leaves order out of this check; the raw query
        // above has already fixed it.
        auto seen = r.params;
        auto expected = c.params;
        std::sort(seen.begin(), seen.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected);
        // Null in the table stands for an empty body, not for the JSON text `null`. Parsing with
        // exceptions off turns a malformed body into a discarded value, so it fails the comparison
        // instead of throwing out of the test.
        if (c.body.is_null())
            EXPECT_EQ(r.body, "");
        else
            EXPECT_EQ(json::parse(r.body, nullptr, false), c.body);
        // Depends on SignIn having run first: the header must carry the fixture's token.
        EXPECT_EQ(r.Header("token"), token);
        // Also on GETs and body-less POSTs: the global content type.
        EXPECT_EQ(r.Header("Content-Type"), "application/json");
    }
}

// The three blocks share one sign-in. They look requests up by verb and path, so the log needs no
// clearing between them.
TEST_F(Facade, FormsMultipartAndDownloadsReachTheCloud) {
    SignIn();
    {
        SCOPED_TRACE("avatar form");
        Platform::HttpForm form;
        form.AddBinaryData(S(CloudApi::AVATAR_FIELD), "JPEGBYTES", S(CloudApi::AVATAR_FILE_NAME),
                           S(CloudApi::AVATAR_CONTENT_TYPE));
        // The result is dropped here; the proof is the request the server recorded.
        Await(network->PutForm<json>(CloudApi::USER_AVATAR, form));
        const auto put = server.Requests().Matching("PUT", "/api/v1/user/avatar");
        ASSERT_EQ(put.size(), 1u);
        // Looked up by a literal name, and the file name and type below are literals too. A
        // changed CloudApi constant therefore fails here instead of changing both sides at once.
        const auto* file = put[0].Part("file");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->filename, "avatar.jpg");
        EXPECT_EQ(file->contentType, "image/jpeg");
        EXPECT_EQ(file->content, "JPEGBYTES");
        EXPECT_EQ(put[0].Header("token"), token);
    }
    {
        SCOPED_TRACE("feedback multipart");
        // Two edge cases are built in: a text section holding a single space, which must not be
        // trimmed or left out, and two files under the same field name, which must both arrive, in
        // order.
        std::vector<Platform::MultipartSection> sections{
            Platform::MultipartSection::Text("device_ble_mac", " "),
            Platform::MultipartSection::Text("description", "它不工作"),
            Platform::MultipartSection::Text("category", "TechnicalIssue"),
            Platform::MultipartSection::File(S(CloudApi::FEEDBACK_IMAGES_FIELD), "P0",
                                             CloudApi::FeedbackImageName(0), "image/jpeg"),
            Platform::MultipartSection::File(S(CloudApi::FEEDBACK_IMAGES_FIELD), "P1",
                                             CloudApi::FeedbackImageName(1), "image/jpeg"),
        };
        Await(network->PostFormData<json>(CloudApi::FEEDBACK_SUBMIT, sections));
        const auto post = server.Requests().Matching("POST", "/api/v1/feedback/submit");
        ASSERT_EQ(post.size(), 1u);
        std::vector<std::string> names;
        // Flattens a part to one string: a file shows its file name, a text section its content.
        // The first image becomes `images=image_0.jpg`, the category `category=TechnicalIssue`.
        // One comparison then covers names, values and order.
        for (const auto& p : post[0].parts)
            names.push_back(p.name + "=" + (p.filename.empty() ? p.content : p.filename));
        EXPECT_EQ(names, (std::vector<std::string>{"device_ble_mac= ", "description=它不工作",
                                                   "category=TechnicalIssue", "images=image_0.jpg",
                                                   "images=image_1.jpg"}));
    }
    {
        SCOPED_TRACE("download of a plain file");
        // PutFile stores the bytes and returns the address to fetch them from; the server serves
        // them below /files/, as the request count further down shows.
        const std::string url =
            server.State().PutFile("fw/zove-2.0.bin", "FIRMWARE", "application/octet-stream");
        const auto target = data / "fw" / "image.bin";
        std::vector<int64_t> progress;
        auto done = Await(network->DownloadFile(
            url, target.string(), [&](const DownloadProgress& p) { progress.push_back(p.DownloadedBytes); }));
        EXPECT_TRUE(done.IsSuccess) << done.ErrorMessage;
        // On success the data of the response is the path written to, not the content.
        EXPECT_EQ(done.Data, target.string());
        EXPECT_EQ(Platform::Files::ReadText(target), "FIRMWARE");
        EXPECT_EQ(server.Requests().Count("GET", "/files/fw/zove-2.0.bin"), 1u);
        // CalculateMD5 gives an optional. Compared directly with a string, an empty one simply
        // fails the check, with no need to unwrap it first.
        EXPECT_EQ(network->CalculateMD5(target), Platform::Digest::Md5(std::string_view("FIRMWARE")));
    }
}

// The calls are awaited one after the other, so index 0 is the delete without a body and index 1
// the one with it. No sign-in is needed, as the token is not checked.
TEST_F(Facade, DeleteCarriesABodyOnlyWhenGiven) {
    Await(network->Delete<json>("/api/v1/thing"));
    Await(network->Delete<json>("/api/v1/thing", json{{"id", "7"}}));
    const auto deletes = server.Requests().Matching("DELETE", "/api/v1/thing");
    ASSERT_EQ(deletes.size(), 2u);
    EXPECT_EQ(deletes[0].body, "");
    EXPECT_EQ(json::parse(deletes[1].body, nullptr, false), (json{{"id", "7"}}));
}

// Setting a name again replaces its value, so the first request carries `second`. After the
// removal the header must be gone altogether, which is why the last check asks HasHeader and does
// not compare with an empty value.
TEST_F(Facade, GlobalHeadersAreSetAndRemovedOnTheHttpManager) {
    network->AddGlobalHeader("token", "first");
    network->AddGlobalHeader("token", "second");
    Await(network->Get<json>(CloudApi::OTA_LATEST));
    network->RemoveGlobalHeader("token");
    Await(network->Get<json>(CloudApi::OTA_LATEST));
    const auto gets = server.Requests().Matching("GET", "/api/v1/ota/latest");
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0].Header("token"), "second");
    EXPECT_FALSE(gets[1].HasHeader("token"));
}

// The setters do not patch the current defaults: they start from a fresh HttpRequestConfig and
// change one field. Calling two in a row therefore keeps just the second change, and a caller who
// needs several fields has to use SetDefaultConfig.
TEST_F(Facade, DefaultSettersStartFromTheRecordsOwnDefaults) {
    // Every value here differs from the record's own default, so a value carried over would show
    // up in the checks.
    auto startup = std::make_shared<HttpRequestConfig>();
    startup->Timeout = 30;
    startup->MaxRetries = 5;
    startup->RetryDelayMs = 200;
    startup->UseExponentialBackoff = false;
    http->SetDefaultConfig(startup);

    network->SetDefaultTimeout(15);
    // Copied by value, so the checks below look at this moment whatever the manager's default
    // becomes later.
    const HttpRequestConfig afterTimeout = *http->DefaultConfig();
    EXPECT_EQ(afterTimeout.Timeout, 15);
    EXPECT_EQ(afterTimeout.MaxRetries, 3);
    EXPECT_EQ(afterTimeout.RetryDelayMs, 1000);
    EXPECT_TRUE(afterTimeout.UseExponentialBackoff);

    // This call discards the timeout of 15 set just before: it is back at 10, while the retries
    // are 1.
    network->SetDefaultMaxRetries(1);
    EXPECT_EQ(http->DefaultConfig()->MaxRetries, 1);
    EXPECT_EQ(http->DefaultConfig()->Timeout, 10);
}

// An unreadable file gives no value at all, which a caller can tell apart from a digest.
TEST_F(Facade, Md5OfAFileIsLowerCaseHexAndNoneWhenUnreadable) {
    ASSERT_TRUE(Platform::Files::Write(data / "abc.txt", std::string_view("abc")));
    EXPECT_EQ(network->CalculateMD5(data / "abc.txt"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(network->CalculateMD5(data / "missing.bin"), std::nullopt);
}

// A plain TEST, so no fixture creates an HttpRequestManager behind the facade. Calls must then
// fail at once instead of waiting or crashing, and settings made too early are lost.
TEST(FacadeWithoutManagers, CallsFailAndHeaderChangesAreNotRemembered) {
    Runtime::HeadlessDriver driver;
    auto* network = Runtime::Object::Create("NetworkCtrl")->AddComponent<NetworkCtrl>();
    EXPECT_EQ(NetworkCtrl::Instance(), network);
    EXPECT_FALSE(network->IsNetworkConnected());
    EXPECT_EQ(network->CurrentNetworkState(), NetworkConnectivityState::Unknown);
    EXPECT_FALSE(network->CancelRequest("nothing"));
    // With no manager to queue on, the result is a default-constructed string, returned directly
    // and not as a task.
    EXPECT_EQ(network->EnqueueRequest<std::string>([network] { return network->Get<std::string>("/x"); }),
              "");

    auto call = network->Get<json>("/api/v1/ota/latest");
    // Done without a single driver step, so the failure does not wait for a frame. Asserted first
    // because the result is read next.
    ASSERT_TRUE(call.IsDone());
    EXPECT_FALSE(call.Result().IsSuccess);
    EXPECT_FALSE(call.Result().ErrorMessage.empty());

    // Neither change is kept for later. The manager created below starts with no headers and a
    // timeout of 10, not 99, so callers have to wait until it exists before configuring it.
    network->AddGlobalHeader("token", "early");
    network->SetDefaultTimeout(99);
    auto* http = Runtime::Object::Create("HttpRequestManager")->AddComponent<HttpRequestManager>();
    EXPECT_TRUE(http->GlobalHeaders().empty());
    EXPECT_EQ(http->DefaultConfig()->Timeout, 10);

    // A second facade takes over.
    auto* second = Runtime::Object::Create("NetworkCtrl2")->AddComponent<NetworkCtrl>();
    EXPECT_EQ(NetworkCtrl::Instance(), second);
}
