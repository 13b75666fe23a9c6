/*
 * Tests firmware updates by both routes: the cloud's push, followed on a progress stream, and the
 * image sent to the device over Bluetooth. The preference keys for transfer id, version, status
 * and deadline are the state that outlives a page: a cloud update writes them, and a page opened
 * later decides from them whether to follow a transfer or clear an old wait. Tests that need
 * stored keys or a running transfer therefore arrange them before opening the page, then step
 * until a key, a toast or the device shows the outcome. The last test checks version and message
 * parsing without starting the app.
 */
#include "App/DeviceInfoRig.h"
#include "Bluetooth/OTAManager.h"
#include "Platform/ScreenAwake.h"
#include "cloud/Records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Zove::UI::Pages::FirmwareUpdatePage;

constexpr const char* RELEASE = "01.02.04.00";

// The fixed seed gives the same bytes on each run. Varied content matters for the byte comparison:
// in a uniform image, swapped or repeated chunks would go unnoticed.
std::string Image(size_t size) {
    std::mt19937 rng(7);
    std::string bytes(size, '\0');
    for (auto& b : bytes)
        b = static_cast<char>(rng());
    return bytes;
}

// Each test gets a fresh app and cloud with a release already published. The helpers look objects
// up by path at each call, so they can be used inside wait conditions while pages come and go.
class FirmwareUpdate : public DeviceInfoRig {
protected:
    void SetUp() override {
        DeviceInfoRig::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // checked here before the server is used.
        if (HasFatalFailure())
            return;
        server.State().SetFirmwareRelease(RELEASE, image, "修复若干问题");
        // A transfer reports these four percentages. Tests rely on seeing 40% on the panel and on
        // the whole list arriving in this order.
        server.State().SetOtaProgress({0, 40, 80, 100}, std::chrono::milliseconds(100));
    }

    // From the device information page: about, then the firmware row.
    bool OpenFirmwarePage(Options options) {
        if (!OpenDeviceInfo(options))
            return false;
        Tap(ABOUT);
        if (!StepUntil([&] { return Find("AboutDevicePage") && !Busy(); }))
            return false;
        Tap(FIRMWARE_ROW);
        // Waits for the release data as well as for the end of the busy state, so that a test may
        // judge the Update button as soon as this returns true.
        return StepUntil([&] { return Firmware() && Firmware()->otaData && !Busy(); });
    }
    static FirmwareUpdatePage* Firmware() {
        auto* o = Find("AboutDevicePage/FirmwareUpdatePage");
        // Null while the page is not there, which lets a test wait for it to close as well as to
        // open.
        return o ? o->GetComponent<FirmwareUpdatePage>() : nullptr;
    }
    static constexpr const char* PAGE = "AboutDevicePage/FirmwareUpdatePage/Content/";
    static std::string Path(const char* rest) { return std::string(PAGE) + rest; }
    static bool UpdateShown() { return Shown(Path("Update")); }
    static std::string ProgressText() { return TextAt(Path("Progress/Text")); }

    // A transfer the cloud runs for the device, as a push from an earlier run left it.
    std::string RunningTransfer(const std::string& id = "T_earlier-1") {
        // The record goes straight into the cloud's data without a request, so tests can still
        // count pushes from zero. While it is there, the cloud refuses a push for this device and
        // names this id.
        return server.State().With([&](ZoveCloud::CloudData& d) {
            ZoveCloud::OtaTransfer t;
            t.id = id;
            t.deviceSn = MAC;
            t.version = RELEASE;
            d.transfers.push_back(t);
            return t.id;
        });
    }
    // Call it before the page is opened, since the page acts on the keys it finds then. An empty
    // deadline leaves that key unwritten instead of storing an empty text.
    void StoreKeys(const std::string& id, const std::string& status, const std::string& deadline = "") {
        auto& prefs = Platform::Preferences::Instance();
        prefs.SetString(IdKey(), id);
        prefs.SetString(VerKey(), RELEASE);
        prefs.SetString(StatusKey(), status);
        if (!deadline.empty())
            prefs.SetString(DeadlineKey(), deadline);
    }
    // Whole seconds since the epoch, the unit in which the deadline key is stored.
    static long long Now() {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    // Both the published release and the reference that the bytes received by the device are
    // compared with.
    std::string image = Image(20000);
};

TEST_F(FirmwareUpdate, CloudPushIsFollowedOnItsStreamUntilTheDeviceRestarts) {
    ASSERT_TRUE(OpenFirmwarePage({.devicePresent = false, .online = true}));
    ASSERT_TRUE(UpdateShown());
    EXPECT_EQ(TextAt(Path("NewVersionTip/value")), RELEASE);
    EXPECT_EQ(TextAt(Path("ChangeLog")), "修复若干问题");

    std::vector<std::string> shown;
    std::string statusWhileStreaming;
    Tap(Path("Update"));
    EXPECT_TRUE(Platform::ScreenAwake::IsHeld()) << "the screen stays awake from the tap";
    // The condition runs again and again while waiting, so it also serves as a recorder. It notes
    // each change of the progress text and takes the status at the first moment an id is stored;
    // by the end of the wait that status has already been replaced.
    ASSERT_TRUE(StepUntil([&] {
        const std::string t = ProgressText();
        if (shown.empty() || shown.back() != t)
            shown.push_back(t);
        if (statusWhileStreaming.empty() && Pref(IdKey()) != "")
            statusWhileStreaming = Pref(StatusKey());
        return Pref(StatusKey()) == FirmwareUpdatePage::STATUS_WAITING_REBOOT;
    }));
    // The push: its body names the device and the release; the stream carries the session in its query.
    EXPECT_EQ(Requests("POST", "/api/v1/ota/push"), 1u);
    const auto all = server.Requests().All();
    // Found by its ending, because the transfer id in the middle of the path is given by the cloud
    // during the push.
    auto stream = std::find_if(all.begin(), all.end(),
                               [](const auto& r) { return r.path.find("/progress") != std::string::npos; });
    ASSERT_NE(stream, all.end());
    // The log check further down needs this too: an empty token would be found in every entry.
    EXPECT_FALSE(stream->Param("token").empty());
    EXPECT_EQ(statusWhileStreaming, FirmwareUpdatePage::STATUS_PUSHING);
    EXPECT_FALSE(Pref(IdKey()).empty());
    EXPECT_EQ(Pref(VerKey()), RELEASE);
    const long long deadline = std::stoll(Pref(DeadlineKey()));
    // The deadline was set a little before this check, so it may lie slightly below now plus the
    // wait but never above it. Written at second 1000 and checked at 1002, it is the wait plus
    // 1000, within the allowed 997 to 1002.
    EXPECT_GE(deadline, Now() + FirmwareUpdatePage::OTA_WAIT_DEADLINE_SECONDS - 5);
    EXPECT_LE(deadline, Now() + FirmwareUpdatePage::OTA_WAIT_DEADLINE_SECONDS);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "40%"), shown.end()) << ::testing::PrintToString(shown);
    // The session never reaches the log, neither in the address nor in an error.
    const std::string token = stream->Param("token");
    for (const auto& e : driver.Logs().Entries())
        EXPECT_EQ(e.text.find(token), std::string::npos) << e.text;

    // Three seconds of waiting for the restart, then home with the keys still marking the wait.
    ASSERT_TRUE(StepUntil([&] { return Page() != nullptr; }, 60));
    EXPECT_EQ(Said("100226"), 1);
    // The keys outlive the page on purpose: the next opening finds the wait and clears it.
    EXPECT_EQ(Pref(StatusKey()), FirmwareUpdatePage::STATUS_WAITING_REBOOT);
    EXPECT_FALSE(Platform::ScreenAwake::IsHeld()) << "until the page is gone";
}

TEST_F(FirmwareUpdate, ARestartedAppFollowsTheStoredTransferAgainWithoutAPush) {
    // The cloud's record and the stored id must agree, since the page asks for the stream of the
    // stored id.
    StoreKeys(RunningTransfer(), FirmwareUpdatePage::STATUS_PUSHING);
    ASSERT_TRUE(OpenFirmwarePage({.devicePresent = false, .online = true}));
    EXPECT_FALSE(UpdateShown());
    ASSERT_TRUE(StepUntil([&] { return Pref(StatusKey()) == FirmwareUpdatePage::STATUS_WAITING_REBOOT; }));
    EXPECT_EQ(Requests("POST", "/api/v1/ota/push"), 0u);
    EXPECT_EQ(Pref(IdKey()), "T_earlier-1");
}

TEST_F(FirmwareUpdate, APageClosedMidUpdateFollowsTheStoredTransferWhenOpenedAgain) {
    const std::string id = RunningTransfer(); // the push is refused naming it, so the id is known
    const std::string stream = "/api/v1/ota/transfer/" + id + "/progress";
    // The first stream says nothing until the page has gone.
    server.Faults().Add("GET", stream, ZoveCloud::FaultAction::Silence(std::chrono::seconds(60)));
    ASSERT_TRUE(OpenFirmwarePage({.devicePresent = false, .online = true}));
    Tap(Path("Update"));
    // Back is pressed only once the server has the stream request, so the page is really left in
    // the middle of following.
    ASSERT_TRUE(StepUntil([&] { return server.Requests().Count("GET", stream) == 1; }, 100));
    EXPECT_EQ(Pref(IdKey()), id);
    EXPECT_EQ(Pref(StatusKey()), FirmwareUpdatePage::STATUS_PUSHING);
    EXPECT_TRUE(Shown(Path("Progress")));

    PressBackAndStep();
    ASSERT_TRUE(StepUntil([&] { return Firmware() == nullptr; }, 10));
    EXPECT_EQ(Pref(IdKey()), id) << "leaving the page leaves the update to the cloud";
    Tap(FIRMWARE_ROW);
    ASSERT_TRUE(StepUntil([&] { return Firmware() && Firmware()->otaData; }));
    EXPECT_FALSE(UpdateShown());
    ASSERT_TRUE(StepUntil([&] { return Pref(StatusKey()) == FirmwareUpdatePage::STATUS_WAITING_REBOOT; }));
    // The silenced stream and the one followed to its end: the fault was used up by the first
    // request.
    EXPECT_EQ(server.Requests().Count("GET", stream), 2u);
    EXPECT_EQ(Requests("POST", "/api/v1/ota/push"), 1u) << "no second push";
    EXPECT_EQ(Pref(IdKey()), id);
}

TEST_F(FirmwareUpdate, AStoredTransferIdWithQueryCharactersStaysOnePathSegment) {
    // Put into the address unescaped, the # would cut off the rest and &token=x could pass for a
    // parameter. Escaped, the whole id stays in the path and the session's token is the only
    // parameter.
    const std::string id = RunningTransfer("T 7&token=x#frag?");
    StoreKeys(id, FirmwareUpdatePage::STATUS_PUSHING);
    ASSERT_TRUE(OpenFirmwarePage({.devicePresent = false, .online = true}));
    ASSERT_TRUE(StepUntil([&] { return Pref(StatusKey()) == FirmwareUpdatePage::STATUS_WAITING_REBOOT; }));
    // The lookup uses the plain id, so it matches only if the server decodes the path back to
    // exactly that text.
    const auto asked = server.Requests().Matching("GET", "/api/v1/ota/transfer/" + id + "/progress");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].params.size(), 1u) << asked[0].query;
    EXPECT_NE(asked[0].Param("token"), "x");
}

TEST_F(FirmwareUpdate, AWaitFoundOnOpeningIsClearedAndTheUpdateOfferedEvenWhenCurrent) {
    // The release equals the device's own version, so a version comparison alone would not offer
    // the update. It is the stored wait that brings the button up, next to the tip that the
    // firmware is the latest.
    server.State().SetFirmwareRelease("01.00.00.01", image, "");
    // The deadline has long passed: it only marked the start of the wait.
    StoreKeys("T_done", FirmwareUpdatePage::STATUS_WAITING_REBOOT, std::to_string(Now() - 3600));
    ASSERT_TRUE(OpenFirmwarePage({.devicePresent = false, .online = true}));
    EXPECT_TRUE(UpdateShown());
    EXPECT_TRUE(Shown(Path("LatestTip")));
    EXPECT_FALSE(Shown(Path("Progress")));
    // Asks whether the key exists, because reading it as text could not tell a removed key from
    // one holding an empty text.
    for (const auto& key : {IdKey(), VerKey(), StatusKey(), DeadlineKey()})
        EXPECT_FALSE(Platform::Preferences::Instance().HasKey(key)) << key;
}

TEST_F(FirmwareUpdate, AStreamCutMidEventEndsTheUpdateAndClearsTheKeys) {
    const std::string id = RunningTransfer();
    // The first event is complete, closed by its blank line; the second breaks off inside its
    // JSON. No event has reported completion when the stream ends, so the update counts as failed.
    server.Faults().Add(
        "GET", "/api/v1/ota/transfer/" + id + "/progress",
        ZoveCloud::FaultAction::Stream({{{}, "data: {\"percentage\": 40, \"status\": \"transferring\"}\n\n"},
                                        {{}, "data: {\"percentage\": 1"}}));
    StoreKeys(id, FirmwareUpdatePage::STATUS_PUSHING);
    ASSERT_TRUE(OpenFirmwarePage({.devicePresent = false, .online = true}));
    ASSERT_TRUE(StepUntil([&] { return Said("100227") > 0; }));
    EXPECT_FALSE(Platform::Preferences::Instance().HasKey(IdKey()));
    EXPECT_FALSE(Platform::Preferences::Instance().HasKey(StatusKey()));
    EXPECT_FALSE(Shown(Path("Progress")));
    EXPECT_TRUE(UpdateShown());
}

TEST_F(FirmwareUpdate, ARefusedPushNamingItsRunningTransferIsFollowed) {
    const std::string id = RunningTransfer(); // the cloud refuses a second push with 608 and the id
    // No keys are stored, so the page offers the update and can learn the id only from the
    // refusal.
    ASSERT_TRUE(OpenFirmwarePage({.devicePresent = false, .online = true}));
    Tap(Path("Update"));
    ASSERT_TRUE(StepUntil([&] { return Pref(StatusKey()) == FirmwareUpdatePage::STATUS_WAITING_REBOOT; }));
    EXPECT_EQ(Pref(IdKey()), id);
}

TEST_F(FirmwareUpdate, OverBleTheDownloadedImageArrivesByteIdentical) {
    // With the device in range and not online, the update has to go over Bluetooth.
    ASSERT_TRUE(OpenFirmwarePage({.devicePresent = true, .online = false}));
    ASSERT_TRUE(UpdateShown());
    Tap(Path("Update"));
    ASSERT_TRUE(StepUntil([&] { return device->transferEnded; }));
    EXPECT_EQ(std::string(device->firmwareImage.begin(), device->firmwareImage.end()), image);
    EXPECT_EQ(device->startVersion, 1020400u);
    ASSERT_TRUE(StepUntil([&] { return Said("100226") > 0; }));
    // The session takes over the new version as soon as the transfer succeeds, without waiting for
    // the device to report it after its restart.
    EXPECT_EQ(Zove::Managers::DataManager::Instance()->selectedDevice.firmware_version.value_or(""), RELEASE);
    // Home after the device has had its time to restart.
    ASSERT_TRUE(StepUntil([&] { return Page() != nullptr; }, 200));
    EXPECT_EQ(Requests("POST", "/api/v1/ota/push"), 0u);
}

TEST_F(FirmwareUpdate, AnImageWhoseMD5DiffersIsRefusedBeforeAnythingIsSent) {
    // Only the published digest is changed; the image is still served whole, so the refusal comes
    // from the comparison and not from a failed download.
    server.State().With([](ZoveCloud::CloudData& d) { d.firmware->md5 = std::string(32, '0'); });
    ASSERT_TRUE(OpenFirmwarePage({.devicePresent = true, .online = false}));
    Tap(Path("Update"));
    ASSERT_TRUE(StepUntil([&] { return Said("100223") > 0; }));
    EXPECT_FALSE(device->transferStarted);
    EXPECT_TRUE(UpdateShown());
    EXPECT_FALSE(Firmware()->isUpdating);
    // The refused image must not stay on disk either.
    EXPECT_FALSE(std::filesystem::exists(data.Path() / FirmwareUpdatePage::IMAGE_FILE));
}

TEST_F(FirmwareUpdate, TheReleaseDigestInCapitalsStillMatches) {
    // Digests are hexadecimal text, so capitals name the same value and the comparison has to
    // ignore case.
    server.State().With([this](ZoveCloud::CloudData& d) {
        std::string md5 = ZoveCloud::Records::Md5Hex(image);
        std::transform(md5.begin(), md5.end(), md5.begin(), ::toupper);
        d.firmware->md5 = md5;
    });
    ASSERT_TRUE(OpenFirmwarePage({.devicePresent = true, .online = false}));
    Tap(Path("Update"));
    ASSERT_TRUE(StepUntil([&] { return device->transferEnded; }));
    EXPECT_EQ(std::string(device->firmwareImage.begin(), device->firmwareImage.end()), image);
    ASSERT_TRUE(StepUntil([&] { return Said("100226") > 0; }));
}

TEST_F(FirmwareUpdate, WithNeitherLinkTheUpdateIsRefusedAndNothingIsDownloaded) {
    // The pages are opened step by step here, because without a link the toast has to fade between
    // opening the device page and tapping its rows.
    ASSERT_TRUE(OpenDeviceInfo({.devicePresent = false, .online = false}));
    // The refused first read's toast covers the lower rows for its 2 s.
    StepSeconds(2.5);
    Tap(ABOUT);
    ASSERT_TRUE(StepUntil([&] { return Find("AboutDevicePage") && !Busy(); }, 100));
    Tap(FIRMWARE_ROW);
    ASSERT_TRUE(StepUntil([&] { return Firmware() && Firmware()->otaData && !Busy(); }, 100));
    ASSERT_TRUE(UpdateShown());
    Tap(Path("Update"));
    StepSeconds(0.5);
    EXPECT_EQ(Said("100333"), 1);
    EXPECT_TRUE(UpdateShown());
    EXPECT_FALSE(Firmware()->isUpdating);
    EXPECT_EQ(Said("100294"), 0) << "the download never began";
    // The file's path is read from the cloud's record, so the count is for exactly the file this
    // release would be downloaded from.
    EXPECT_EQ(server.Requests().Count("GET", "/files/" + server.State().With([](ZoveCloud::CloudData& d) {
        return d.firmware->filePath;
    })),
              0u);
    EXPECT_EQ(Requests("POST", "/api/v1/ota/push"), 0u);
    EXPECT_FALSE(std::filesystem::exists(data.Path() / FirmwareUpdatePage::IMAGE_FILE));
}

namespace {

// Runs the subscription as a routine and hands its result out through pointers, so both targets
// must outlive it. The optional stays empty until the subscription returns, which keeps "still
// running" apart from "ended without success". The id is taken by value so that the coroutine owns
// it across its suspensions.
Runtime::Task<> Follow(FirmwareUpdatePage* page, std::string transferId, std::vector<int>* seen,
                       std::optional<bool>* finished) {
    std::function<void(int)> onProgress = [seen](int percent) { seen->push_back(percent); };
    const bool done = co_await page->SubscribeOtaProgress(std::move(transferId), std::move(onProgress));
    *finished = done;
}

} // namespace

TEST_F(FirmwareUpdate, TheProgressSubscriptionReportsEachEventAndJudgesTheEnd) {
    using Piece = ZoveCloud::StreamPiece;
    struct Case {
        const char* name;
        std::vector<Piece> events; // none: the stand-in's own transfer
        std::vector<int> seen;
        bool finished;
    };
    // In the second case COMPLETED at 40 already decides the result, the line that is not JSON is
    // skipped, and the later failed event still reports its 10; hence 40 and 10 are seen and the
    // end counts as success. In the third, 40 without a completed status is not enough.
    const std::vector<Case> cases = {
        {"the stand-in's transfer", {}, {0, 40, 80, 100}, true},
        {"a capital status marks it, a later event takes nothing back",
         {{{}, "data: {\"percentage\": 40, \"status\": \"COMPLETED\"}\n\n"},
          {{}, "data: not json\n\n"},
          {{}, "data: {\"percentage\": 10, \"status\": \"failed\"}\n\n"}},
         {40, 10},
         true},
        {"the stream ends short of the end", {{{}, "data: {\"percentage\": 40}\n\n"}}, {40}, false},
    };
    ASSERT_TRUE(OpenFirmwarePage({.devicePresent = false, .online = true}));
    for (const auto& c : cases) {
        const std::string id = RunningTransfer();
        if (!c.events.empty())
            server.Faults().Add("GET", "/api/v1/ota/transfer/" + id + "/progress",
                                ZoveCloud::FaultAction::Stream(c.events));
        std::vector<int> seen;
        std::optional<bool> finished;
        Firmware()->StartRoutine(Follow(Firmware(), id, &seen, &finished));
        ASSERT_TRUE(StepUntil([&] { return finished.has_value(); })) << c.name;
        EXPECT_EQ(seen, c.seen) << c.name;
        EXPECT_EQ(*finished, c.finished) << c.name;
        // Each round adds a transfer under the same id, so the last one is removed first.
        server.State().With([](ZoveCloud::CloudData& d) { d.transfers.clear(); });
    }
    // Only what it was asked: no keys, no panel.
    EXPECT_FALSE(Platform::Preferences::Instance().HasKey(IdKey()));
    EXPECT_FALSE(Shown(Path("Progress")));
}

TEST_F(FirmwareUpdate, TheCloudsFirmwareVersionOfTheSelectedDeviceFromTheAccountsList) {
    ASSERT_TRUE(OpenFirmwarePage({.devicePresent = false, .online = true}));
    // A friend's device shared with the account, on firmware of its own.
    ZoveCloud::UserSeed friendSeed;
    friendSeed.email = "lin@zove.test";
    friendSeed.pin = "135790";
    ZoveCloud::DeviceSeed shared;
    shared.bleMac = "A4:C1:38:0F:22:B7";
    // The friend owns this device and the account only has it shared, so the account's list holds
    // one device of each kind, with different versions.
    shared.ownerId = server.State().AddUser(friendSeed);
    shared.firmwareVersion = "02.01.00.00";
    server.State().AddDevice(shared);
    server.State().ShareDevice(shared.bleMac, userId);

    auto& session = *Zove::Managers::DataManager::Instance();
    // The cases change the session in place; these copies are put back after each one, so none
    // starts from the changes of another.
    const auto selected = session.selectedDevice;
    const auto user = session.userInfo;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::optional<std::string> version;
    };
    const std::vector<Case> cases = {
        {"owned", [] {}, "01.00.00.01"},
        {"shared", [&] { session.selectedDevice.ble_mac = shared.bleMac; }, "02.01.00.00"},
        {"not listed", [&] { session.selectedDevice.ble_mac = "0A:0B:0C:0D:0E:0F"; }, std::nullopt},
        {"no user id", [&] { session.userInfo.id.reset(); }, std::nullopt},
        {"a failed call",
         [&] {
             // Six failures are queued so that repeated attempts fail too; any left over are
             // dropped at the end of the round.
             server.Faults().Add("GET", "/api/v1/device/user/list",
                                 std::vector<ZoveCloud::FaultAction>(6, ZoveCloud::FaultAction::Reply(500)));
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        c.arrange();
        const size_t asked = Requests("GET", "/api/v1/device/user/list");
        // The outer optional tells whether the callback has run, the inner one is its answer. A
        // single optional could not tell "no version" from "no answer yet".
        std::optional<std::optional<std::string>> answer;
        Firmware()->FetchDeviceFirmwareVersion([&](std::optional<std::string> v) { answer = std::move(v); });
        ASSERT_TRUE(StepUntil([&] { return answer.has_value(); })) << c.name;
        EXPECT_EQ(*answer, c.version) << c.name;
        if (std::string(c.name) == "no user id") {
            // The callback must still run in this case, with no version and without a request.
            EXPECT_EQ(Requests("GET", "/api/v1/device/user/list"), asked) << "nothing to ask without a user";
        }
        session.selectedDevice = selected;
        session.userInfo = user;
        server.Faults().Clear();
    }
}

TEST(FirmwareVersions, OrderAndWireNumbers) {
    struct Order {
        const char* device;
        const char* release;
        bool newer;
    };
    for (const Order o :
         {Order{"01.02.03.04", "1.2.4", true}, Order{"1.0.9", "1.1.0", true}, Order{"1.2", "1.2.0", false},
          Order{"1.2.0", "1.2.0", false}, Order{"", "1.0.0", true}, Order{"2.0.0", "1.9.9", false}}) {
        EXPECT_EQ(!FirmwareUpdatePage::IsVersionGE(o.device, o.release), o.newer)
            << o.device << " vs " << o.release;
    }
    EXPECT_EQ(FirmwareUpdatePage::ParseFirmwareVersion("1.2.3"), 1020300u);
    EXPECT_EQ(FirmwareUpdatePage::ParseFirmwareVersion("01.02.03.04"), 1020304u);
    // The first three parts are required: if one is missing or not a number the result is 1. An
    // unreadable fourth part just counts as zero, as the next line shows.
    EXPECT_EQ(FirmwareUpdatePage::ParseFirmwareVersion("1.2"), 1u);
    EXPECT_EQ(FirmwareUpdatePage::ParseFirmwareVersion("1.2.3.x"), 1020300u);
    EXPECT_EQ(FirmwareUpdatePage::ParseFirmwareVersion("1.b.3"), 1u);
    // The id is taken without the spaces around it, while underscore and hyphen belong to it. A
    // message that names no id gives an empty optional, so a refusal for another reason is not
    // mistaken for a running transfer.
    EXPECT_EQ(FirmwareUpdatePage::TransferIdFromMessage("设备正在升级中, transferId = T7_x-9 ").value_or(""),
              "T7_x-9");
    EXPECT_FALSE(FirmwareUpdatePage::TransferIdFromMessage("设备不在线").has_value());
}

} // namespace
