/*
 * Exercises the server's content endpoints for a signed-in user who owns one device: firmware
 * transfers, notifications, exam, profile, feedback and bundle downloads. Most tests set up data
 * through server.State(), make the HTTP calls an app would make, then check both the reply and the
 * state left behind. Replies are not uniform: some endpoints give their code as a number and
 * others as text, and the expected values keep that difference. Downloads, uploads and streams go
 * through a plain HTTP client, as their bodies or forms do not fit Call.
 */
#include "CloudFixture.h"

#include "cloud/Records.h"

#include <filesystem>
#include <fstream>

using namespace ZoveCloud;
using namespace std::chrono_literals;

namespace {

const char* MAC = "AA:BB:CC:DD:EE:01";

// The data payloads of an event stream, in order.
std::vector<nlohmann::json> Events(const std::string& stream) {
    std::vector<nlohmann::json> events;
    std::size_t at = 0;
    while ((at = stream.find("data: ", at)) != std::string::npos) {
        // An event ends at a blank line. For "data: {}" followed by one, the start is 0 and the
        // end 8, so two characters are parsed. If the blank line is missing, the rest of the text
        // is taken and the loop ends.
        std::size_t end = stream.find("\n\n", at);
        events.push_back(nlohmann::json::parse(stream.substr(at + 6, end - at - 6)));
        at = end;
    }
    return events;
}

} // namespace

class CloudContent : public CloudFixture {
protected:
    void SetUp() override {
        // The order is fixed: the base brings up the server, signing in fills userId, and the
        // device is then registered to that user.
        CloudFixture::SetUp();
        SignIn();
        server.State().AddDevice({MAC, "Zove", userId, true});
    }
};

// Follows one update from release to installed version: the offer, the image, the push, the
// progress stream, and the device free for another push.
TEST_F(CloudContent, FirmwarePushStreamsProgressAndUpdatesTheDevice) {
    server.State().SetFirmwareRelease("01.00.00.09", "image-bytes", "fixes");
    // The stream will report these three percentages, 10 ms apart. Reaching 100 is what completes
    // the transfer.
    server.State().SetOtaProgress({0, 50, 100}, 10ms);
    auto latest = Call("GET", "/api/v1/ota/latest")["data"];
    EXPECT_EQ(latest["md5"], Records::Md5Hex("image-bytes"));
    // The download address is absolute, while the client wants a path, so the server's base
    // address is cut off.
    auto image = Client().Get(latest["download_url"].get<std::string>().substr(server.BaseUrl().size()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->body, "image-bytes");

    const std::string push = nlohmann::json{{"ble_mac", MAC}, {"version", "01.00.00.09"}}.dump();
    auto pushed = Call("POST", "/api/v1/ota/push", push);
    ASSERT_EQ(pushed["code"], 200);
    std::string id = pushed["data"]["transfer_id"];
    // The length of "image-bytes", 11 characters.
    EXPECT_EQ(pushed["data"]["file_size"], 11);
    // The first transfer has not finished, so a second push is refused. The message names the
    // running transfer, which lets a client find it again.
    auto again = Call("POST", "/api/v1/ota/push", push);
    EXPECT_EQ(again["code"], 608);
    EXPECT_NE(again["message"].get<std::string>().find("transferId=" + id), std::string::npos);

    std::string stream;
    // The token travels in the query here, not in a header. The receiver collects the pieces as
    // they arrive; returning false would cancel the download.
    auto res = Client().Get("/api/v1/ota/transfer/" + id + "/progress?token=" + token,
                            [&](const char* data, size_t size) {
                                stream.append(data, size);
                                return true;
                            });
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/event-stream");
    auto events = Events(stream);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1]["percentage"], 50);
    EXPECT_EQ(events[1]["transfer_id"], id);
    EXPECT_EQ(events[2]["status"], "completed");
    // The new version shows only after the stream has reported completion.
    EXPECT_EQ(server.State().FindDevice(MAC)->firmwareVersion, "01.00.00.09");
    EXPECT_EQ(Call("POST", "/api/v1/ota/push", push)["code"], 200); // the device is free again
}

TEST_F(CloudContent, AStreamThatStopsShortLeavesTheTransferRunning) {
    server.State().SetFirmwareRelease("2.0", "x", "");
    // The progress ends at 40, so the stream closes without a final event. The transfer must stay
    // unfinished and the device must keep its old version.
    server.State().SetOtaProgress({0, 40}, 0ms);
    std::string id = Call("POST", "/api/v1/ota/push",
                          R"({"ble_mac":"AA:BB:CC:DD:EE:01","version":"2.0"})")["data"]["transfer_id"];
    auto res = Client().Get("/api/v1/ota/transfer/" + id + "/progress?token=" + token);
    ASSERT_TRUE(res);
    EXPECT_EQ(Events(res->body).size(), 2u);
    EXPECT_FALSE(server.State().Transfers().at(0).finished);
    EXPECT_EQ(server.State().FindDevice(MAC)->firmwareVersion, "01.00.00.01");
}

TEST_F(CloudContent, MessagesCountListAndMarkRead) {
    server.State().AddMessage(userId, "device", "d1", "c");
    server.State().AddMessage(userId, "warning", "w1", "c");
    server.State().AddMessage(userId, "warning", "w2", "c");
    // Belongs to another user and must not show up in the counts or the list below.
    server.State().AddMessage("U999", "warning", "other", "c");
    server.State().AddAnnouncement("a1", "c");

    auto counts = Call("GET", "/api/v1/notifications/unread-count")["data"];
    EXPECT_EQ(counts, (nlohmann::json{{"device", 1}, {"warning", 2}, {"announcement", 1}}));
    // Two warnings at one per page make two pages. The one added last, w2, comes first.
    auto page = Call("GET", "/api/v1/notifications/list?page=1&page_size=1&type=warning")["data"];
    EXPECT_EQ(page["total"], 2);
    EXPECT_EQ(page["pages"], 2);
    EXPECT_EQ(page["list"][0]["title"], "w2");
    EXPECT_EQ(page["list"][0]["is_read"], false);
    // Announcements are counted with the notifications but listed by an endpoint of their own, so
    // this type is refused here.
    EXPECT_EQ(Call("GET", "/api/v1/notifications/list?page=1&page_size=5&type=announcement")["code"], 603);

    EXPECT_EQ(Call("POST", "/api/v1/notifications/read-by-type", R"({"type":"warning"})")["code"], 200);
    EXPECT_EQ(Call("POST", "/api/v1/announcement/read-all")["code"], 200);
    counts = Call("GET", "/api/v1/notifications/unread-count")["data"];
    // Each kind is marked separately: warnings and announcements drop to zero while the device
    // message stays unread.
    EXPECT_EQ(counts, (nlohmann::json{{"device", 1}, {"warning", 0}, {"announcement", 0}}));
    EXPECT_EQ(Call("GET", "/api/v1/announcement/list?page=1&limit=10")["data"]["list"][0]["is_read"], true);
}

TEST_F(CloudContent, EmailSettingReplyCarriesItsCodeAsText) {
    EXPECT_EQ(Call("PUT", "/api/v1/notifications/email-setting", R"({"enabled":false})")["code"], 200);
    auto reply = Call("GET", "/api/v1/notifications/email-setting");
    // The code is the text "200" here, while the PUT above answers with a number. JSON values of
    // different types never compare equal, so the quotes matter.
    EXPECT_EQ(reply["code"], "200");
    EXPECT_EQ(reply["data"]["enabled"], false);
}

TEST_F(CloudContent, ExamQuestionsUseTheirCamelCaseKeysAndCompletionIsStored) {
    // Copies the data out of the temporary reply. A reference would dangle once this statement
    // ends.
    auto data = Call("GET", "/api/v1/exam/questions")["data"];
    ASSERT_FALSE(data["list"].empty());
    const auto& q = data["list"][0];
    for (const char* key : {"id", "questionNumber", "questionContent", "questionContentEn", "correctAnswer",
                            "videoUrl", "videoUrlEn", "options"}) {
        EXPECT_TRUE(q.contains(key)) << key;
    }
    EXPECT_TRUE(q["options"][0].contains("isCorrect"));
    // Cleared first, so that the true found below can only come from the completion call.
    server.State().With([&](CloudData& d) { d.FindAccount(userId)->examCompleted = false; });
    EXPECT_EQ(Call("POST", "/api/v1/exam/completion")["code"], 200);
    EXPECT_TRUE(server.State().User(userId)->examCompleted);
}

TEST_F(CloudContent, ProfileUpdatesAndTheAvatarUpload) {
    EXPECT_EQ(Call("PUT", "/api/v1/user/unit-system", R"({"unit_system":1})")["code"], 200);
    EXPECT_EQ(Call("PUT", "/api/v1/user/unit-system", R"({"unit_system":7})")["code"], 603);
    EXPECT_EQ(Call("PUT", "/api/v1/user/country-code", R"({"country_code":"DE"})")["code"], 200);
    EXPECT_EQ(Call("PUT", "/api/v1/user/username", R"({"username":"Annie"})")["code"], 200);
    // A snapshot taken after all four calls. The unit system is still 1, so the refused value 7
    // was not stored.
    auto user = *server.State().User(userId);
    EXPECT_EQ(user.unitSystem, 1);
    EXPECT_EQ(user.countryCode, "DE");
    EXPECT_EQ(user.username, "Annie");

    // Starts with the JPEG marker bytes, which the upload is checked for. The escape ends at the
    // j, as that is no hex digit.
    const std::string jpeg = "\xFF\xD8\xFF\xE0jpeg-bytes";
    auto client = Client();
    httplib::MultipartFormDataItems form{{"file", jpeg, "avatar.jpg", "image/jpeg"}};
    auto res = client.Put("/api/v1/user/avatar", httplib::Headers{{"token", token}}, form);
    ASSERT_TRUE(res);
    auto reply = nlohmann::json::parse(res->body);
    EXPECT_EQ(reply["code"], "200");
    // This reply puts the picture's address in the message field and gives its code as text.
    std::string address = reply["message"];
    EXPECT_EQ(server.State().User(userId)->avatar, address);
    auto picture = Client().Get(address.substr(server.BaseUrl().size()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->body, jpeg);

    // The file name and the declared type both say JPEG and only the content does not, so the
    // refusal shows that the content is what counts.
    httplib::MultipartFormDataItems notJpeg{{"file", "GIF89a", "avatar.jpg", "image/jpeg"}};
    res = client.Put("/api/v1/user/avatar", httplib::Headers{{"token", token}}, notJpeg);
    EXPECT_EQ(nlohmann::json::parse(res->body)["code"], "603");
}

TEST_F(CloudContent, FeedbackKeepsItsPartsInOrder) {
    // Each part is name, content, file name and content type. The device address is a single
    // blank, and it must arrive as it was sent.
    httplib::MultipartFormDataItems form{
        {"device_ble_mac", " ", "", ""},
        {"phone_model", "Pixel", "", ""},
        {"os_version", "14", "", ""},
        {"app_version", "1.0.0", "", ""},
        {"description", "laser stops", "", ""},
        {"category", "TechnicalIssue", "", ""},
        {"images", "\xFF\xD8one", "image_0.jpg", "image/jpeg"},
        {"images", "\xFF\xD8two", "image_1.jpg", "image/jpeg"},
    };
    auto res = Client().Post("/api/v1/feedback/submit", httplib::Headers{{"token", token}}, form);
    ASSERT_TRUE(res);
    EXPECT_EQ(nlohmann::json::parse(res->body)["code"], "200");
    auto feedback = server.State().Feedbacks().at(0);
    // Stops here on a wrong count, because the loop and the check of part 7 index into the
    // received parts.
    ASSERT_EQ(feedback.parts.size(), form.size());
    // Both pictures share the name images, so only their position and content tell them apart.
    for (std::size_t i = 0; i < form.size(); ++i) {
        EXPECT_EQ(feedback.parts[i].name, form[i].name);
        EXPECT_EQ(feedback.parts[i].content, form[i].content);
    }
    EXPECT_EQ(feedback.parts[7].filename, "image_1.jpg");

    // Part 5 is the category. Only its value changes, so the 603 is due to the category.
    form[5].content = "Complaint";
    res = Client().Post("/api/v1/feedback/submit", httplib::Headers{{"token", token}}, form);
    EXPECT_EQ(nlohmann::json::parse(res->body)["code"], "603");
}

TEST_F(CloudContent, BundleVersionPointsAtTheManifestAndFilesOfTheDataFolder) {
    // The port in the name keeps servers running side by side from sharing a folder.
    auto dir = std::filesystem::temp_directory_path() / ("zove-cloud-" + std::to_string(server.Port()));
    std::filesystem::create_directories(dir / "sub");
    std::ofstream(dir / "list.json")
        << R"({"version":"1.2.3","assetbundles":[{"name":"1.ab","size":3,"md5":"x"}]})";
    std::ofstream(dir / "1.ab", std::ios::binary) << "zip";
    std::ofstream(dir / "sub" / "2.ab", std::ios::binary) << "zap";
    // Placed next to the data folder, so the paths with two dots point at a file that exists. A
    // 404 for them is then a refusal and not just a missing file.
    std::ofstream(dir.parent_path() / "secret.txt") << "outside";
    server.State().SetBundleDir(dir.string());

    // Sent with an empty token: the version check works without a session.
    auto data = Call("GET", "/api/v1/app/version/bundle?version=1.0.0&platform=ANDROID", "", "")["data"];
    EXPECT_EQ(data["bundle_version"], "1.2.3");
    EXPECT_EQ(data["bundle_url"], server.BaseUrl() + "/bundles");
    auto client = Client();
    auto manifest = client.Get("/bundles/list.json");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(nlohmann::json::parse(manifest->body)["assetbundles"][0]["name"], "1.ab");
    EXPECT_EQ(client.Get("/bundles/1.ab")->body, "zip");
    EXPECT_EQ(client.Get("/bundles/sub/2.ab")->body, "zap");
    // Plain and escaped parent steps, an empty path segment, and a file that is simply absent all
    // get the same 404.
    for (const char* bad : {"/bundles/../secret.txt", "/bundles/%2E%2E/secret.txt", "/bundles/sub//2.ab",
                            "/bundles/missing.ab"}) {
        SCOPED_TRACE(bad);
        auto res = client.Get(bad);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404);
    }

    // Tests may replace the version, the manifest and single files.
    server.State().SetBundleVersion("9.0");
    // The folder still holds "zip" under this name, and the replaced content is served in its
    // place. The version set above wins over the manifest's 1.2.3 in the same way.
    server.State().PutBundleFile("1.ab", "new");
    EXPECT_EQ(
        Call("GET", "/api/v1/app/version/bundle?version=1.0.0&platform=ANDROID")["data"]["bundle_version"],
        "9.0");
    EXPECT_EQ(client.Get("/bundles/1.ab")->body, "new");
    std::filesystem::remove_all(dir);
    // Lies outside the data folder, so removing that folder does not cover it.
    std::filesystem::remove(dir.parent_path() / "secret.txt");
}
