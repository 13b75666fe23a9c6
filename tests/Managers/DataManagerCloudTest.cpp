/*
 * Runs token login, device settings sync, and the fingerprint and schedule lists against a cloud
 * server that the test controls. Outcomes are checked on both sides: the requests the server
 * logged, and the state, preferences, token header, toasts and log lines left on the client. Tests
 * steer the server by changing its state, queueing a canned or delayed reply, or stopping it. The
 * settings tests rest on a snapshot loaded in SetUp, which later syncs are compared with, and the
 * list tests inherit that same start.
 */
#include "Managers/SessionRig.h"

#include <nlohmann/json.hpp>

#include <chrono>

using namespace Zove::Managers;
using ZoveCloud::FaultAction;

namespace {

constexpr const char* MAC = "AA:BB:CC:00:11:22";

// With exceptions turned off, a body that is not JSON becomes a discarded value, so an equality
// check on it fails as an ordinary expectation instead of throwing.
nlohmann::json Body(const ZoveCloud::LoggedRequest& request) {
    return nlohmann::json::parse(request.body, nullptr, false);
}

} // namespace

// ---- token login ----

class TokenLogin : public SessionRig {
protected:
    // Runs the login while another holder keeps the busy overlay up, so that a second Hide
    // would show as a count below that holder's.
    bool LoginWatchingTheOverlay() {
        // The count goes 1 here, 2 while the login runs, 1 when it ends and 0 after the Hide
        // below. A login that hid twice would leave 0 at the second check, and one that forgot to
        // hide would leave 2.
        Zove::UI::Components::LoadingUI::Show();
        auto task = data->TokenLogin();
        // Checked before anything is awaited, so the login has to raise the overlay within the
        // call itself, not on a later frame.
        EXPECT_EQ(busy->showCount, 2);
        EXPECT_TRUE(Zove::UI::Components::LoadingUI::IsShowing());
        const bool result = Await(task);
        EXPECT_EQ(busy->showCount, 1);
        Zove::UI::Components::LoadingUI::Hide();
        EXPECT_FALSE(Zove::UI::Components::LoadingUI::IsShowing());
        return result;
    }
};

TEST_F(TokenLogin, AnAcceptedTokenRenewsTheSession) {
    SignedInUser();
    // After the restart Init reads the session back from preferences, so the login has to work
    // with the stored token, not one still in memory.
    Restart();
    Await(data->Init());

    EXPECT_TRUE(LoginWatchingTheOverlay());
    auto requests = server.Requests().Matching("POST", "/api/v1/auth/token-login");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("token"), cloudToken);
    EXPECT_EQ(requests[0].body, "");

    // The value of the renewed token is the server's choice, so the test asks only that there is
    // one, then that the header and the sealed preference hold the same one.
    EXPECT_FALSE(data->token.empty());
    EXPECT_EQ(data->userInfo.id, userId);
    EXPECT_EQ(data->userInfo.email, "ann@zove.test"); // the cloud's record
    EXPECT_EQ(Header("token"), data->token);
    EXPECT_EQ(Platform::Preferences::Instance().GetSealedString("token"), data->token);
    EXPECT_TRUE(toasts.empty());
    EXPECT_FALSE(driver.Logs().Contains(data->token));
}

TEST_F(TokenLogin, ARefusedTokenSignsOutQuietly) {
    SignedInUser();
    // Revoking happens on the server alone. The client still holds its token and learns of the
    // refusal from the reply.
    server.State().RevokeTokens(userId);

    EXPECT_FALSE(LoginWatchingTheOverlay());
    EXPECT_EQ(data->token, "");
    EXPECT_EQ(data->userInfo.id, std::nullopt);
    auto& prefs = Platform::Preferences::Instance();
    EXPECT_FALSE(prefs.HasKey("token"));
    EXPECT_FALSE(prefs.HasKey("userData"));
    // A sign-out removes the header altogether, which the rig reports as "<absent>". That differs
    // from a header with an empty value, reported as "".
    EXPECT_EQ(Header("token"), "<absent>");
    // Opening the login page is the page manager's reply to false, not the login's own doing.
    EXPECT_TRUE(toasts.empty());
    EXPECT_EQ(loginPagesOpened, 0);
}

TEST_F(TokenLogin, AnUnreachableCloudKeepsTheStoredSession) {
    SignedInUser();
    server.Stop();

    // No answer says nothing about whether the token is still good, so the result is false as for
    // a refusal, but memory, both stored keys and the header stay as they were.
    EXPECT_FALSE(LoginWatchingTheOverlay());
    EXPECT_EQ(data->token, cloudToken);
    EXPECT_EQ(data->userInfo.id, userId);
    auto& prefs = Platform::Preferences::Instance();
    EXPECT_EQ(prefs.GetSealedString("token"), cloudToken);
    EXPECT_TRUE(prefs.HasKey("userData"));
    EXPECT_EQ(Header("token"), cloudToken);
    EXPECT_TRUE(driver.Logs().Contains(Runtime::LogLevel::Error, "[DataManager] TokenLogin 异常: "));
    EXPECT_TRUE(toasts.empty());
    EXPECT_FALSE(driver.Logs().Contains(cloudToken));
}

TEST_F(TokenLogin, AnAcceptedReplyWithoutATokenCountsAsFailed) {
    SignedInUser();
    // The code says success and a user comes along, but there is no token. The reply has to be
    // dropped as a whole: taking over just the user would pair the id "other" with the old token.
    server.Faults().Add(
        "POST", "/api/v1/auth/token-login",
        FaultAction::Reply(200, R"({"code":200,"message":"ok","data":{"user":{"id":"other"}}})"));

    EXPECT_FALSE(LoginWatchingTheOverlay());
    EXPECT_EQ(data->token, cloudToken);
    EXPECT_EQ(data->userInfo.id, userId);
    EXPECT_EQ(Platform::Preferences::Instance().GetSealedString("token"), cloudToken);
}

// ---- device settings snapshot ----

class DeviceConfigSync : public SessionRig {
protected:
    void SetUp() override {
        SessionRig::SetUp();
        SignedInUser();
        ZoveCloud::DeviceSeed seed;
        seed.bleMac = MAC;
        seed.ownerId = userId;
        seed.online = true;
        server.State().AddDevice(seed);
        data->selectedDevice.ble_mac = MAC;
        // The MAC doubles as the serial number, which is why the request bodies below carry it as
        // device_sn.
        data->selectedDevice.device_sn = MAC;
        // A sync sends nothing while this is false, so the tests need it set to see any request.
        data->hasWifi = true;
        // Fills both deviceConfig and the snapshot behind OriginalDeviceConfig, so each test
        // starts with no difference between them.
        Await(data->GetDeviceConfig(MAC));
        ASSERT_EQ(data->deviceConfig.work_mode, "STANDBY");
        // Drops the load's own GET from the log, so that tests can expect a total of zero
        // requests.
        server.Requests().Clear();
    }

    std::vector<ZoveCloud::LoggedRequest> Puts() {
        return server.Requests().Matching("PUT", "/api/v1/device/config");
    }
};

// A sync sends the fields of deviceConfig that differ from the snapshot, plus device_sn to name
// the device. Once the server accepts, the snapshot moves on to the sent values, so the second
// sync finds no difference and the PUT count stays at 1.
TEST_F(DeviceConfigSync, SendsExactlyTheChangedFieldsThenNothing) {
    data->deviceConfig.work_mode = "SCAN";
    data->deviceConfig.fov_angle = 900;
    Await(data->SyncDeviceConfigToServer());

    auto puts = Puts();
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(Body(puts[0]), (nlohmann::json{{"work_mode", "SCAN"}, {"fov_angle", 900}, {"device_sn", MAC}}));
    EXPECT_EQ((*server.State().StoredDeviceConfig(MAC))["work_mode"], "SCAN");
    EXPECT_EQ(data->OriginalDeviceConfig()->work_mode, "SCAN");

    Await(data->SyncDeviceConfigToServer());
    EXPECT_EQ(Puts().size(), 1u);
    EXPECT_TRUE(driver.Logs().Contains("[DataManager] UpdateDeviceConfig: 没有字段变化，跳过同步"));
    EXPECT_TRUE(toasts.empty());
}

// Three edits that must not count as changes: work_mode returns to the loaded STANDBY, an emptied
// text counts as having no value, and device_sn only names the device.
TEST_F(DeviceConfigSync, FieldsBackAtTheirServerValueOrEmptiedAreNotSent) {
    data->deviceConfig.work_mode = "SCAN";
    data->deviceConfig.work_mode = "STANDBY";
    data->deviceConfig.rgb_effect = "";
    data->deviceConfig.device_sn = "something else";
    Await(data->SyncDeviceConfigToServer());
    EXPECT_TRUE(Puts().empty());
}

TEST_F(DeviceConfigSync, OfflineChangesWaitForTheDeviceToComeOnline) {
    data->hasWifi = false;
    data->deviceConfig.lcd_brightness = 40;
    // False is a value like any other and has to be sent, unlike the empty text in the test above.
    data->deviceConfig.sound_enable = false;
    Await(data->SyncDeviceConfigToServer());
    // The offline sync leaves the snapshot alone too, so both edits still differ from it and go
    // out together in one PUT below.
    EXPECT_EQ(server.Requests().Count(), 0u);

    data->hasWifi = true;
    Await(data->SyncDeviceConfigToServer());
    auto puts = Puts();
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(Body(puts[0]),
              (nlohmann::json{{"lcd_brightness", 40}, {"sound_enable", false}, {"device_sn", MAC}}));
}

TEST_F(DeviceConfigSync, NoSelectedDeviceMeansNoRequest) {
    data->selectedDevice = DeviceInfo{};
    // Gives the sync something to send, so that only the missing device can be what holds the
    // request back.
    data->deviceConfig.work_mode = "SCAN";
    Await(data->SyncDeviceConfigToServer());
    EXPECT_EQ(server.Requests().Count(), 0u);
}

TEST_F(DeviceConfigSync, AnEditMadeWhileASyncIsInFlightGoesWithTheNextSync) {
    // Holds back the first reply long enough for an edit to fall between request and answer.
    server.Faults().Add("PUT", "/api/v1/device/config", FaultAction::Delay(std::chrono::milliseconds(300)));
    data->deviceConfig.work_mode = "SCAN";
    auto first = data->SyncDeviceConfigToServer();
    // Requests are pumped by frames: run zero-length ones until the server holds the PUT.
    ASSERT_TRUE(driver.WaitFor([&] { return server.Requests().Count("PUT", "/api/v1/device/config") == 1; }));
    // If the first sync were already over, the edit below would not overlap it and the test would
    // prove nothing.
    ASSERT_FALSE(first.IsDone());
    data->deviceConfig.volume = 7; // accepted by the device while the first request is out
    Await(first);

    // When the first PUT succeeds, the snapshot may take over only what that PUT carried. Were it
    // copied from deviceConfig at that moment, volume 7 would look synced already and never reach
    // the server.
    Await(data->SyncDeviceConfigToServer());
    auto puts = Puts();
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_EQ(Body(puts[0]), (nlohmann::json{{"work_mode", "SCAN"}, {"device_sn", MAC}}));
    EXPECT_EQ(Body(puts[1]), (nlohmann::json{{"volume", 7}, {"device_sn", MAC}}));
    EXPECT_EQ((*server.State().StoredDeviceConfig(MAC))["volume"], 7);
}

TEST_F(DeviceConfigSync, ARefusedSyncIsRepeatedByTheNext) {
    // The HTTP status is 200 and the refusal is in the body's code, so success has to be judged by
    // that code.
    server.Faults().Add("PUT", "/api/v1/device/config",
                        FaultAction::Reply(200, R"({"code":603,"message":"参数错误","data":null})"));
    data->deviceConfig.radar_enable = false;
    Await(data->SyncDeviceConfigToServer());
    EXPECT_TRUE(driver.Logs().Contains(Runtime::LogLevel::Error, "[DataManager] 修改设备配置失败: 参数错误"));
    // The snapshot still says true while deviceConfig says false. That remaining difference is
    // what makes the next sync send the field again.
    EXPECT_EQ(data->OriginalDeviceConfig()->radar_enable, true);

    Await(data->SyncDeviceConfigToServer());
    auto puts = Puts();
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_EQ(Body(puts[1]), (nlohmann::json{{"radar_enable", false}, {"device_sn", MAC}}));
    EXPECT_TRUE(toasts.empty()); // the sync is silent
}

TEST_F(DeviceConfigSync, WithoutALoadedSnapshotEveryFieldWithAValueIsSent) {
    data->deviceConfig = DeviceConfig{};
    DeviceConfig config;
    config.work_mode = "SCAN";
    config.is_locked = true;
    // Passing nullopt as the original means there is nothing to compare with, so each field that
    // has a value is sent and unset ones are left out.
    EXPECT_TRUE(Await(data->UpdateDeviceConfig(MAC, &config, std::nullopt)));
    // The call writes the serial number into the caller's own object.
    EXPECT_EQ(config.device_sn, MAC);
    auto puts = Puts();
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(Body(puts[0]),
              (nlohmann::json{{"is_locked", true}, {"work_mode", "SCAN"}, {"device_sn", MAC}}));

    // A null config ends in false and a log line before any request, so the count of PUTs stays at
    // 1.
    EXPECT_FALSE(Await(data->UpdateDeviceConfig(MAC, nullptr, std::nullopt)));
    EXPECT_TRUE(driver.Logs().Contains("[DataManager] UpdateDeviceConfig: config 为 null"));
    EXPECT_EQ(Puts().size(), 1u);
}

TEST_F(DeviceConfigSync, AFailedLoadIsSilentAndKeepsTheSnapshot) {
    // The unsent edit serves as a marker: a failed load that reset deviceConfig or filled it anew
    // would wipe out SCAN.
    data->deviceConfig.work_mode = "SCAN"; // not yet sent
    server.Faults().Add("GET", "/api/v1/device/config",
                        FaultAction::Reply(200, R"({"code":404,"message":"gone"})"));
    Await(data->GetDeviceConfig(MAC));
    EXPECT_EQ(data->deviceConfig.work_mode, "SCAN");
    EXPECT_TRUE(driver.Logs().Contains(Runtime::LogLevel::Error, "[DataManager] 获取设备配置失败: gone"));

    // Without retries, the request to the stopped server fails after a single attempt.
    http->DefaultConfig()->MaxRetries = 0;
    server.Stop();
    Await(data->GetDeviceConfig(MAC));
    EXPECT_EQ(data->deviceConfig.work_mode, "SCAN");
    EXPECT_TRUE(toasts.empty());
}

// Unlike a failed load, a successful one overwrites deviceConfig and the snapshot together. The
// unsent SCAN is lost and the next sync has nothing to send, so edits that matter must be synced
// before loading.
TEST_F(DeviceConfigSync, ALoadReplacesUnsentEdits) {
    data->deviceConfig.work_mode = "SCAN";
    Await(data->GetDeviceConfig(MAC));
    EXPECT_EQ(data->deviceConfig.work_mode, "STANDBY");
    EXPECT_EQ(data->OriginalDeviceConfig(), data->deviceConfig);
    Await(data->SyncDeviceConfigToServer());
    EXPECT_TRUE(Puts().empty());
}

// ---- fingerprint users and schedule tasks ----

class DeviceLists : public DeviceConfigSync {};

TEST_F(DeviceLists, ScheduleTasksGoUpAndComeBack) {
    ScheduleTaskData task;
    task.task_id = 0;
    task.enabled = true;
    task.start_hour = 7;
    task.start_minute = 5;
    task.end_hour = 9;
    task.end_minute = 0;
    task.mode = "SCAN";
    // The seven lowest bits set, 127 in decimal, as the log line below prints it.
    task.repeat_mask = 0x7F;
    ScheduleTaskData second = task;
    second.task_id = 1;
    second.mode = "STERILIZE";
    EXPECT_TRUE(Await(data->UpdateScheduleTasksToServer(MAC, {task, second})));
    EXPECT_TRUE(driver.Logs().Contains("[DataManager] 定时任务已同步到服务器，共 2 条"));
    auto puts = server.Requests().Matching("PUT", "/api/v1/device/schedule-tasks");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(Body(puts[0])["device_sn"], MAC);
    EXPECT_EQ(Body(puts[0])["tasks"].size(), 2u);

    // Emptied so that the two tasks checked below can only have come from the server.
    data->scheduleTaskDatas = {};
    Await(data->GetScheduleTasks(MAC));
    ASSERT_EQ(data->scheduleTaskDatas.size(), 2u);
    EXPECT_EQ(data->scheduleTaskDatas[1].mode, "STERILIZE");
    EXPECT_TRUE(driver.Logs().Contains("[DataManager] 定时任务API返回: total=2, list count=2"));
    // Minutes are padded to two digits and hours are not: 7 and 5 print as 7:05, 9 and 0 as 9:00.
    EXPECT_TRUE(driver.Logs().Contains(
        "[DataManager] 任务 ID=0, enabled=true, start=7:05, end=9:00, mode=SCAN, repeat=127"));
    EXPECT_TRUE(driver.Logs().Contains("[DataManager] 获取到 2 条定时任务"));
}

// Three outcomes of a load: success without a list empties the local one, a refusal keeps it and
// only logs, and no answer keeps it and also shows a toast.
TEST_F(DeviceLists, ScheduleTaskFailuresLeaveTheListAndTellTheUserOfNoAnswer) {
    data->scheduleTaskDatas = {ScheduleTaskData{}};
    server.Faults().Add("GET", "/api/v1/device/schedule-tasks",
                        FaultAction::Reply(200, R"({"code":200,"message":"ok","data":{"total":0}})"));
    Await(data->GetScheduleTasks(MAC));
    EXPECT_TRUE(data->scheduleTaskDatas.empty()); // data without a list empties it
    EXPECT_TRUE(driver.Logs().Contains("[DataManager] 获取到 0 条定时任务"));

    // One default task again as a marker, since the first load emptied the list.
    data->scheduleTaskDatas = {ScheduleTaskData{}};
    server.Faults().Add("GET", "/api/v1/device/schedule-tasks",
                        FaultAction::Reply(200, R"({"code":610,"message":"x"})"));
    Await(data->GetScheduleTasks(MAC));
    EXPECT_EQ(data->scheduleTaskDatas.size(), 1u);
    EXPECT_TRUE(driver.Logs().Contains(Runtime::LogLevel::Error, "[DataManager] 获取定时任务列表失败: x"));
    EXPECT_TRUE(toasts.empty());

    http->DefaultConfig()->MaxRetries = 0;
    server.Stop();
    Await(data->GetScheduleTasks(MAC));
    EXPECT_EQ(data->scheduleTaskDatas.size(), 1u);
    EXPECT_EQ(toasts, std::vector<std::string>{"100036"});
    EXPECT_FALSE(Await(data->UpdateScheduleTasksToServer(MAC, {})));
}

TEST_F(DeviceLists, FingerprintsOfTheSelectedDeviceGoUpAndComeBack) {
    FingerprintUserData ann;
    ann.username = "ann";
    ann.fingerprint_id = 3;
    ann.has_fingerprint = true;
    EXPECT_TRUE(Await(data->UpdateFingerprintsToServer(MAC, {ann})));
    EXPECT_TRUE(driver.Logs().Contains("[DataManager] 指纹列表已同步到服务器，共 1 条"));

    // Takes no MAC: the device comes from selectedDevice, which the query parameter checked below
    // confirms.
    Await(data->GetFingerprints());
    auto gets = server.Requests().Matching("GET", "/api/v1/device/fingerprints");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].Param("device_sn"), MAC);
    ASSERT_EQ(data->fingerprintUserDatas.size(), 1u);
    EXPECT_EQ(data->fingerprintUserDatas[0].username, "ann");
    EXPECT_EQ(data->fingerprintUserDatas[0].fingerprint_id, 3);
    EXPECT_TRUE(driver.Logs().Contains("[DataManager] 获取到 1 条指纹记录"));

    server.Faults().Add("PUT", "/api/v1/device/fingerprints",
                        FaultAction::Reply(200, R"({"code":603,"message":"bad"})"));
    // An empty list is still sent, as the logged message "bad" comes from the server's reply.
    EXPECT_FALSE(Await(data->UpdateFingerprintsToServer(MAC, {})));
    EXPECT_TRUE(driver.Logs().Contains(Runtime::LogLevel::Error, "[DataManager] 同步指纹列表失败: bad"));
}
