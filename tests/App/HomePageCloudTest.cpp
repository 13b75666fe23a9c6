/*
 * Covers the home page when the device is reached through the cloud: how the page is drawn from
 * the stored copy, how commands are relayed as BLE frames in hex text, and how online polling,
 * network loss and an expired session change the page. The fixture seeds the test server, opens
 * the page with no BLE device in reach and reads back the relayed commands. Requests are counted
 * as well as results, because several rules are about sending nothing at all. State in the data
 * manager and the relay's selected device live outside the page, and some tests check or restore
 * them after it changes.
 */
#include "App/HomeRig.h"
#include "Managers/DataBase/JsonRecord.h"
#include "Network/ResponseCodeHandler.h"
#include "Runtime/UI/Button.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Zove::Managers::DataManager;
using Zove::UI::UIManager;
using Zove::UI::Pages::HomePageRelay;
using namespace Zove::Bluetooth::Protocol;

// Adds the cloud side to the rig: ways to reach the cloud-only state, to list what the server
// relayed and to run a single relay without going through the page's controls.
class HomePageCloud : public HomeRig {
protected:
    // The cloud-only state: online at the cloud, no BLE device in reach, the cloud copy shown.
    bool OpenCloudOnly() {
        if (!OpenHome({.devicePresent = false, .online = true}))
            return false;
        // Enabled controls mark the end of loading here, as they stay off until the cloud copy has
        // been applied and says the device is unlocked.
        return StepUntil([] { return Controls() && Controls()->controlsEnabled; }, 3000);
    }

    // Gives the hex text of the relayed commands in the order the server took them, so tests can
    // compare both content and order.
    std::vector<std::string> Relayed() {
        std::vector<std::string> out;
        for (const auto& c : server.State().RelayedCommands())
            out.push_back(c.command);
        return out;
    }

    // Runs a relay to its end and gives its result.
    bool Relay(uint8_t command, std::vector<uint8_t> payload) {
        auto task = HomePageRelay::SendBleCommandByWifiAsync(command, std::move(payload));
        // The task moves on only while frames are stepped, so it is driven here until it is done.
        // The result is read only from a finished task; one that runs out of steps counts as false
        // and also fails the expectation.
        EXPECT_TRUE(StepUntil([&] { return task.IsDone(); }, 2000));
        return task.IsDone() && task.Result();
    }

    // Signed in, with the device bound and online at the cloud.
    void SeedOnlineDevice() {
        StoreSession();
        ZoveCloud::DeviceSeed seed;
        seed.bleMac = MAC;
        seed.ownerId = userId;
        seed.online = true;
        server.State().AddDevice(seed);
    }

    // The toast texts as the app shows them, compared literally: the first for a relay that did
    // not succeed, the second for a command given with no link at all.
    static constexpr const char* RELAY_FAILED = "Remote command failed";
    static constexpr const char* NOT_CONNECTED = "Device not connected";
};

struct TextCase {
    const char* what;
    uint8_t command;
    std::vector<uint8_t> payload;
    const char* text;
};

} // namespace

TEST(HomePageRelayText, IsTheFrameBleWouldCarryInUpperCaseHex) {
    // Each text is AA55, the command, 01 for a write, the payload length, the payload and a
    // two-byte checksum. For Scan that is AA55, A0, 01, 01, 01 and 09A1. The schedule row has
    // length 07 and reads enabled, 08:00 to 10:30 (0A, 1E), mode 1 and repeat mask 7F.
    const TextCase cases[] = {
        {"work mode Scan", 0xA0, {0x01}, "AA55A001010109A1"},
        {"lock", 0x29, {0x01}, "AA5529010101468F"},
        {"unlock", 0x29, {0x00}, "AA5529010100679F"},
        {"one schedule task",
         0x12,
         {0x01, 0x08, 0x00, 0x0A, 0x1E, 0x01, 0x7F},
         "AA551201070108000A1E017FD89A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HomePageRelay::CommandText(c.command, c.payload), c.text);
    }
    // The length field is one byte, so 256 would wrap to 0 and is answered with an empty text. 255
    // is the longest payload that fits: with 7 bytes around it and two hex digits a byte, the text
    // has 524 characters.
    EXPECT_EQ(HomePageRelay::CommandText(0x12, std::vector<uint8_t>(256, 0)), "");
    EXPECT_EQ(HomePageRelay::CommandText(0x12, std::vector<uint8_t>(255, 0)).size(), (255u + 7u) * 2u);
}

TEST_F(HomePageCloud, CloudOnlyStateIsDrawnFromTheCloudCopy) {
    SeedOnlineDevice();
    auto config = *server.State().StoredDeviceConfig(MAC);
    // The odd spelling of the work mode checks that its case does not matter. The angle is held in
    // tenths of a degree and the distance in tenths of a metre, so 905 is shown as 90 and 63 as
    // 6.3.
    config.update({{"is_locked", false},
                   {"work_mode", "sCaN"},
                   {"fov_angle", 905},
                   {"detection_distance", 63},
                   {"fill_light_enable", true},
                   {"visual_detect_enable", false}});
    server.State().SetDeviceConfig(MAC, config);
    server.State().With([](ZoveCloud::CloudData& d) {
        d.FindDevice(MAC)->scheduleTasks = nlohmann::json::array({{{"task_id", 0},
                                                                   {"enabled", true},
                                                                   {"start_hour", 0},
                                                                   {"start_minute", 0},
                                                                   {"end_hour", 0},
                                                                   {"end_minute", 0},
                                                                   {"mode", "SCAN"},
                                                                   {"repeat_mask", 127}},
                                                                  {{"task_id", 1},
                                                                   {"enabled", true},
                                                                   {"start_hour", 0},
                                                                   {"start_minute", 0},
                                                                   {"end_hour", 0},
                                                                   {"end_minute", 30},
                                                                   {"mode", "STERILIZE"},
                                                                   {"repeat_mask", 127}}});
    });
    // No BLE device is made reachable, so whatever the page shows below can only have come from
    // the server data prepared above.
    MakeBle(false);
    Launch();
    ASSERT_TRUE(RunStartup());
    ASSERT_TRUE(StepUntil([] { return Controls() && Controls()->controlsEnabled; }, 3000));

    auto* c = Controls();
    EXPECT_EQ(c->workMode, 1);
    EXPECT_EQ(Page()->currentWorkMode, WorkMode::Scan);
    EXPECT_EQ(c->fovDegrees, 90);
    // Asserted before it is read below, because the lens distance is optional and reading an empty
    // one is not defined.
    ASSERT_TRUE(c->lensMetres);
    EXPECT_NEAR(*c->lensMetres, 6.3f, 1e-4);
    EXPECT_EQ(c->lightOn, true);
    EXPECT_EQ(c->safeOn, false);
    auto* schedule = Page()->deviceSchedule.Get();
    ASSERT_EQ(schedule->tasks.size(), 1u); // the 00:00-00:00 entry is left out
    // The surviving task is recognised by its end minute: the second entry runs from 00:00 to
    // 00:30, while the dropped one starts and ends at 00:00.
    EXPECT_EQ(schedule->tasks[0].EndMinute, 30);
    EXPECT_EQ(schedule->tasks[0].Mode, ScheduleTaskMode::Sterilize);
    EXPECT_TRUE(Page()->hasWifi);
    EXPECT_FALSE(Page()->hasBluetooth);
    EXPECT_TRUE(Page()->deviceState->wifiShown);
    EXPECT_TRUE(Page()->scheduleSettingButton->interactable);
    EXPECT_TRUE(Page()->moreSettingButton->interactable);
    EXPECT_FALSE(Busy());
}

TEST_F(HomePageCloud, LockedDeviceShowsLockedControlsAndStillTodaysSchedule) {
    SeedOnlineDevice();
    auto config = *server.State().StoredDeviceConfig(MAC);
    // Only the lock is changed. The controls then never become enabled, which is why this test
    // waits for the schedule instead.
    config["is_locked"] = true;
    server.State().SetDeviceConfig(MAC, config);
    server.State().With([](ZoveCloud::CloudData& d) {
        d.FindDevice(MAC)->scheduleTasks = nlohmann::json::array({{{"task_id", 0},
                                                                   {"enabled", true},
                                                                   {"start_hour", 8},
                                                                   {"start_minute", 0},
                                                                   // round the clock: today's at any hour
                                                                   {"end_hour", 8},
                                                                   {"end_minute", 0},
                                                                   {"mode", "SCAN"},
                                                                   {"repeat_mask", 127}}});
    });
    MakeBle(false);
    Launch();
    ASSERT_TRUE(RunStartup());
    ASSERT_TRUE(StepUntil(
        [] { return Page() && Page()->deviceSchedule && !Page()->deviceSchedule->tasks.empty(); }, 3000));
    EXPECT_FALSE(Controls()->controlsEnabled);
    // A locked device shows no mode as chosen: -1 stands in place of the stored work mode.
    EXPECT_EQ(Controls()->workMode, -1);
    // An entry with equal start and end counts as a full day at 08:00, though the same shape at
    // 00:00 is taken as an empty slot and left out.
    EXPECT_FALSE(Page()->deviceSchedule->showsNoSchedule);
    EXPECT_TRUE(driver.Logs().Contains("[HomePageCtrl] WiFi初始化：设备锁定状态=true"));
}

// One link state with the traffic expected from a mode change followed by a lock. relayed is what
// went through the cloud, the two counters are BLE writes, and in each row at most one of the two
// ways is used.
struct PathCase {
    const char* state;
    bool devicePresent, online;
    std::vector<std::string> relayed; // mode Scan, then lock
    size_t modeWrites, lockWrites;
    const char* toast;
};

const PathCase kPaths[] = {
    {"BLE (online too: BLE wins)", true, true, {}, 1, 1, ""},
    {"BLE only", true, false, {}, 1, 1, ""},
    {"cloud only", false, true, {"AA55A001010109A1", "AA5529010101468F"}, 0, 0, ""},
    {"neither", false, false, {}, 0, 0, "Device not connected"},
};

// Takes the cloud fixture and adds only the parameter, so the same test body runs once for each
// row of kPaths.
class HomePagePath : public HomePageCloud, public ::testing::WithParamInterface<PathCase> {};

TEST_P(HomePagePath, WorkModeAndLockTakeThePathOfTheLinkState) {
    const PathCase& c = GetParam();
    ASSERT_TRUE(OpenHome({.devicePresent = c.devicePresent, .online = c.online}));
    // Each state is ready at a different sign: a finished BLE start-up, enabled controls from the
    // cloud copy, or, with neither link, nothing to wait for but a short time.
    if (c.devicePresent) {
        ASSERT_TRUE(UntilBleReady());
    } else if (c.online) {
        ASSERT_TRUE(StepUntil([] { return Controls() && Controls()->controlsEnabled; }, 3000));
    } else {
        StepSeconds(1);
    }
    Page()->SetWorkMode(1);
    StepSeconds(1);
    // Throws away what the mode change may have shown, so that the toast read at the end belongs
    // to the lock alone.
    TakeToast();
    Zove::UI::Components::LoadingUI::Show(); // as the lock switch does
    // False means lock, as the frame AA5529010101468F with payload 01 shows in the cloud-only row.
    Page()->SetLock(false);
    StepSeconds(1);

    size_t modeWrites = 0, lockWrites = 0;
    for (const auto& f : device->received) {
        // Start-up reads 0xA0 and 0x29 over BLE too, so only frames marked as writes are counted.
        // Otherwise the BLE rows would come out higher than 1.
        if (f.command == 0xA0 && f.readWrite == 1)
            ++modeWrites;
        if (f.command == 0x29 && f.readWrite == 1)
            ++lockWrites;
    }
    EXPECT_EQ(Relayed(), c.relayed);
    EXPECT_EQ(modeWrites, c.modeWrites);
    EXPECT_EQ(lockWrites, c.lockWrites);
    EXPECT_EQ(TakeToast(), c.toast);
    // The sending flag and the overlay must be released on every path, also when nothing could be
    // sent. A flag left set would show that the lock action never came to its end.
    EXPECT_FALSE(Page()->isLockSending);
    EXPECT_FALSE(Busy());
}

// GoogleTest allows only letters, digits and underscores in these names and wants them unique. The
// state is cut at its first space and the index is added, so the first two rows become BLE0 and
// BLE1.
INSTANTIATE_TEST_SUITE_P(LinkStates, HomePagePath, ::testing::ValuesIn(kPaths), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.state; *p && *p != ' '; ++p)
        name += *p == '(' ? '_' : *p;
    return name + std::to_string(info.index);
});

TEST_F(HomePageCloud, CloudOnlyCommandsGoThroughTheRelay) {
    ASSERT_TRUE(OpenCloudOnly());
    Page()->SetWorkMode(1);
    // Waits for the mode command to arrive before the lock is sent, so the order of the two
    // relayed texts is settled.
    ASSERT_TRUE(StepUntil([this] { return Relayed().size() == 1; }, 500));
    StepSeconds(0.5);
    Zove::UI::Components::LoadingUI::Show();
    Page()->SetLock(false);
    ASSERT_TRUE(StepUntil([this] { return Relayed().size() == 2 && !Page()->isLockSending; }, 500));
    EXPECT_EQ(Relayed(), (std::vector<std::string>{"AA55A001010109A1", "AA5529010101468F"}));
    EXPECT_TRUE(device->received.empty());
    EXPECT_EQ(Page()->currentWorkMode, WorkMode::Scan);
    // The local copy has to follow a relayed command as well: the mode is stored as text in upper
    // case, and the lock also turns the controls off.
    EXPECT_EQ(DataManager::Instance()->deviceConfig.work_mode, "SCAN");
    EXPECT_EQ(DataManager::Instance()->deviceConfig.is_locked, true);
    EXPECT_FALSE(Controls()->controlsEnabled);
    // A relayed change is not synced back: the cloud already holds it.
    EXPECT_EQ(Requests("PUT", "/api/v1/device/config"), 0u);
    EXPECT_FALSE(Busy());

    // The same mode again sends nothing.
    Page()->SetWorkMode(1);
    StepSeconds(1);
    EXPECT_EQ(Relayed().size(), 2u);
}

TEST_F(HomePageCloud, WithNeitherLinkCommandsSendNothing) {
    ASSERT_TRUE(OpenHome({.devicePresent = false, .online = false}));
    StepSeconds(1);
    Page()->SetWorkMode(2);
    StepSeconds(1);
    // This read also empties the toast, so the one checked after the lock below is known to be the
    // lock's.
    EXPECT_EQ(TakeToast(), ""); // a mode tap without a link shows nothing
    Zove::UI::Components::LoadingUI::Show();
    Page()->SetLock(true);
    StepSeconds(1);
    EXPECT_TRUE(Relayed().empty());
    EXPECT_TRUE(device->received.empty());
    EXPECT_EQ(TakeToast(), NOT_CONNECTED);
    EXPECT_TRUE(driver.Logs().Contains("[HomePageCtrl] 蓝牙未连接，无法切换工作模式"));
    EXPECT_FALSE(Page()->isLockSending);
    EXPECT_FALSE(Busy());
    EXPECT_FALSE(Page()->scheduleSettingButton->interactable);
    EXPECT_FALSE(Page()->moreSettingButton->interactable);
}

TEST_F(HomePageCloud, RelayOutcomes) {
    ASSERT_TRUE(OpenCloudOnly());
    // The page may have posted commands of its own by now, so later counts are taken from this
    // number.
    const size_t before = Requests("POST", "/api/v1/device/command");

    TakeToast();
    EXPECT_TRUE(Relay(0xA0, {0x02}));
    EXPECT_EQ(TakeToast(), "");

    // The device goes offline at the server only, and the relay is called directly. The server's
    // own reason, "device offline", must then appear in the log, while the user sees just the
    // general text.
    server.State().SetOnline(MAC, false);
    EXPECT_FALSE(Relay(0xA0, {0x02}));
    EXPECT_EQ(TakeToast(), RELAY_FAILED);
    EXPECT_TRUE(driver.Logs().Contains("[HomePageCtrl] WiFi命令发送失败(0xA0): device offline"));
    server.State().SetOnline(MAC, true);

    // An HTTP 200 can still carry a refusal: code 601 in the body makes the relay fail. The
    // message in that body is not what gets logged; the log has the text for an unknown error.
    server.Faults().Add("POST", "/api/v1/device/command",
                        ZoveCloud::FaultAction::Reply(200, R"({"code":601,"message":"expired"})"));
    EXPECT_FALSE(Relay(0x29, {0x01}));
    EXPECT_TRUE(driver.Logs().Contains("[HomePageCtrl] WiFi命令发送失败(0x29): 未知错误"));
    EXPECT_EQ(TakeToast(), RELAY_FAILED);

    // Here the HTTP status itself is an error, which is logged as a network error and not as an
    // unknown one. The toast is the same for both.
    server.Faults().Add("POST", "/api/v1/device/command",
                        ZoveCloud::FaultAction::Reply(400, R"({"code":400})"));
    EXPECT_FALSE(Relay(0x29, {0x01}));
    EXPECT_TRUE(driver.Logs().Contains("[HomePageCtrl] WiFi命令发送失败(0x29): 网络错误"));
    EXPECT_EQ(TakeToast(), RELAY_FAILED);
    // One success, one offline refusal and two prepared replies make four. Requests answered by a
    // prepared fault are recorded like the others.
    EXPECT_EQ(Requests("POST", "/api/v1/device/command"), before + 4);

    // Refused before any request: a payload whose length byte would wrap, and no device.
    EXPECT_FALSE(Relay(0x12, std::vector<uint8_t>(256, 1)));
    EXPECT_EQ(TakeToast(), RELAY_FAILED);
    // The relay's selected device is shared state outside the page, so it is kept and put back
    // after the check without one. The request count below must still be the same four.
    const auto saved = HomePageRelay::SelectedDevice();
    HomePageRelay::SetSelectedDevice(std::nullopt);
    EXPECT_FALSE(Relay(0xA0, {0x01}));
    EXPECT_EQ(TakeToast(), RELAY_FAILED);
    HomePageRelay::SetSelectedDevice(saved);
    EXPECT_EQ(Requests("POST", "/api/v1/device/command"), before + 4);

    // The request body names the device and the frame.
    const auto posts = server.Requests().Matching("POST", "/api/v1/device/command");
    // The last request that really went out is the lock with the 400 reply. The two refused calls
    // after it left no trace in the list.
    const auto body = nlohmann::json::parse(posts.back().body);
    EXPECT_EQ(body, (nlohmann::json{{"device_sn", MAC}, {"command", "AA5529010101468F"}}));
}

TEST_F(HomePageCloud, SchedulesSavedThroughTheRelayAreSevenBytesATaskAndNeverEmpty) {
    ASSERT_TRUE(OpenCloudOnly());
    // An empty list must send nothing, since a frame without tasks would be a write with length 0.
    // The half second gives a wrong request time to reach the server before the check.
    auto empty = Page()->SaveScheduleTasksAsync({});
    StepSeconds(0.5);
    EXPECT_TRUE(Relayed().empty());
    EXPECT_TRUE(driver.Logs().Contains("[HomePageCtrl] 定时任务列表为空"));

    // The minutes left unset stay at 0, and the expected frame shows it: 01 for enabled, 08 00 for
    // the start, 0A 1E for 10:30, 01 for Scan and 7F for the repeat mask.
    ScheduleTask task;
    task.Enabled = true;
    task.StartHour = 8;
    task.EndHour = 10;
    task.EndMinute = 30;
    task.Mode = ScheduleTaskMode::Scan;
    task.Repeat = 0x7F;
    auto save = Page()->SaveScheduleTasksAsync({task});
    ASSERT_TRUE(StepUntil([&] { return save.IsDone(); }, 500));
    EXPECT_EQ(Relayed(), std::vector<std::string>{"AA551201070108000A1E017FD89A"});
}

TEST_F(HomePageCloud, RelayedSettingWritesChangeTheCloudCopyThePagesReadBack) {
    ASSERT_TRUE(OpenCloudOnly());
    // The rows run in order against one stored config, and the last two depend on earlier ones:
    // the unknown sound keeps PLASMA from the row before it, and the short radar payload must
    // leave the earlier radar values as they were.
    const struct {
        const char* what;
        uint8_t command;
        std::vector<uint8_t> payload;
        nlohmann::json shown; // fields of the cloud copy afterwards
    } writes[] = {
        {"field of view", 0x40, AngleControl{455}.ToBytes(), {{"fov_angle", 455}}},
        {"distances",
         0x41,
         DistanceControl{42, 17}.ToBytes(),
         {{"detection_distance", 42}, {"aim_distance", 17}}},
        {"fill light",
         0x26,
         FillLightControl{true, FillLightType::White, LightIntensity::High}.ToBytes(),
         {{"fill_light_enable", true}, {"fill_light_type", "WHITE"}, {"fill_light_intensity", "HIGH"}}},
        {"aiming laser", 0x28, VisibleLaserControl{false}.ToBytes(), {{"laser_visible_enable", false}}},
        {"radar",
         0x50,
         MillimeterWaveSetting{false, SensitivityLevel::High, 25}.ToBytes(),
         {{"radar_enable", false}, {"radar_sensitivity", "HIGH"}, {"radar_safe_distance", 25}}},
        {"camera",
         0x51,
         VisualDetectionSetting{false, SensitivityLevel::Low}.ToBytes(),
         {{"visual_detect_enable", false}, {"visual_sensitivity", "LOW"}}},
        {"screen sleep",
         0x20,
         LCDSleepSetting{false, 30}.ToBytes(),
         {{"lcd_sleep_enable", false}, {"lcd_sleep_time", 30}}},
        {"brightness",
         0x21,
         LCDBrightnessSetting{false, 35}.ToBytes(),
         {{"lcd_auto_brightness", false}, {"lcd_brightness", 35}}},
        {"light ring",
         0x22,
         RGBControl{true, 10, 20, 30, RGBEffectMode::Warning}.ToBytes(),
         {{"rgb_enable", true},
          {"rgb_red", 10},
          {"rgb_green", 20},
          {"rgb_blue", 30},
          {"rgb_effect", "WARNING"}}},
        {"sound and video",
         0x25,
         MultimediaControl{false, 3, true, SoundEffectType::Plasma, 70}.ToBytes(),
         {{"video_record_enable", false},
          {"record_duration", 3},
          {"sound_enable", true},
          {"sound_type", "PLASMA"},
          {"volume", 70}}},
        {"a sound the device does not have keeps the old one",
         0x25,
         {0x01, 0x05, 0x01, 0x09, 0x14},
         {{"video_record_enable", true}, {"record_duration", 5}, {"sound_type", "PLASMA"}, {"volume", 20}}},
        {"a payload too short for the radar changes nothing",
         0x50,
         {0x01},
         {{"radar_enable", false}, {"radar_safe_distance", 25}}},
    };
    // Gathers the latest expected value of each field. A later row replaces an earlier one, so
    // volume goes from 70 to 20 and record_duration from 3 to 5, and the read at the end is
    // compared with the final state.
    nlohmann::json expected = nlohmann::json::object();
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        // The relay reports success even for the payload that is too short: the command was passed
        // on, and only the stored copy shows that it had no effect.
        ASSERT_TRUE(Relay(w.command, w.payload));
        const auto config = *server.State().StoredDeviceConfig(MAC);
        for (const auto& [field, value] : w.shown.items())
            EXPECT_EQ(config[field], value) << field;
        expected.update(w.shown);
    }
    // A page opened now reads them back from the cloud.
    auto* data = DataManager::Instance();
    // Loads the config from the server into the data manager, so the values compared below have
    // made the whole way from payload to cloud copy to local record.
    auto read = data->GetDeviceConfig(MAC);
    ASSERT_TRUE(StepUntil([&] { return read.IsDone(); }, 300));
    // The local record is turned back into JSON so that its fields can be looked up by the same
    // names the server uses.
    const auto copy = nlohmann::json::parse(Zove::Managers::JsonRecord::ToJson(data->deviceConfig).dump());
    for (const auto& [field, value] : expected.items())
        EXPECT_EQ(copy[field], value) << field;
}

TEST_F(HomePageCloud, OnlineIsPolledEveryFiveSecondsUntilThePageGoes) {
    ASSERT_TRUE(OpenCloudOnly());
    const auto online = [this] { return Requests("GET", "/api/v1/device/online"); };
    // Start-up may already have asked more than once, so the polls are counted from here.
    const size_t start = online();
    EXPECT_GE(start, 1u); // the start-up's own query
    const auto polls = server.Requests().Matching("GET", "/api/v1/device/online");
    EXPECT_EQ(polls.front().Param("mac"), MAC);
    // Four periods of five seconds, with a little extra so the fourth request is counted and the
    // fifth is still far away.
    StepSeconds(20.05);
    EXPECT_EQ(online(), start + 4);

    Page()->StopDeviceOnlineStatusPolling();
    // Twelve seconds would have held two more polls, so an unchanged count shows that the polling
    // has really ended.
    StepSeconds(12);
    EXPECT_EQ(online(), start + 4);
}

TEST_F(HomePageCloud, PollingEndsWithThePage) {
    ASSERT_TRUE(OpenCloudOnly());
    // Nothing stops the polling by hand here. Leaving for the login page destroys the home page,
    // and that alone must end it.
    UIManager::Instance()->OpenMainPage(UIManager::PageName::loginPage);
    ASSERT_TRUE(StepUntil([] { return Page() == nullptr; }, 500));
    const size_t after = Requests("GET", "/api/v1/device/online");
    // Long enough for three more polls at five seconds each.
    StepSeconds(16);
    EXPECT_EQ(Requests("GET", "/api/v1/device/online"), after);
    // The session still knows the device the home page had selected.
    EXPECT_EQ(DataManager::Instance()->selectedDevice.ble_mac, MAC);
    EXPECT_EQ(HomePageRelay::SelectedDevice()->ble_mac, MAC);
}

TEST_F(HomePageCloud, DeviceDroppingOffTheCloudRebuildsTheCloudOnlyPage) {
    ASSERT_TRUE(OpenCloudOnly());
    const auto first = Page()->WeakAs<Zove::UI::Pages::HomePageCtrl>();
    // Nothing tells the page directly: it learns of this from its own online polling, so the wait
    // has to last until a poll has run and the page has been replaced.
    server.State().SetOnline(MAC, false);
    ASSERT_TRUE(StepUntil([first] { return Page() && !first; }));
    EXPECT_TRUE(driver.Logs().Contains("[HomePageCtrl] 设备WiFi离线，重新加载首页"));
    // Gives the new page time to load before its state is read. With neither link it must settle
    // with its controls off and no overlay.
    StepSeconds(2);
    EXPECT_FALSE(Page()->hasWifi);
    EXPECT_FALSE(Controls()->controlsEnabled);
    EXPECT_FALSE(Busy());
}

TEST_F(HomePageCloud, NetworkLossTurnsTheCloudIndicatorOffAndItsReturnAsksAgain) {
    ASSERT_TRUE(OpenCloudOnly());
    // The handler is called directly, as a network change would do. The shared flag falls at once,
    // while the indicator is checked only after a step.
    Page()->OnNetworkDisconnectedHandler();
    EXPECT_FALSE(DataManager::Instance()->hasWifi);
    Step();
    EXPECT_FALSE(Page()->deviceState->wifiShown);
    const size_t before = Requests("GET", "/api/v1/device/online");
    Page()->OnNetworkConnectedHandler();
    // Exactly one new query is expected, and its answer must also set the page's own flag again.
    // Both are waited for together, since the answer comes after the request.
    ASSERT_TRUE(StepUntil(
        [&] { return Requests("GET", "/api/v1/device/online") == before + 1 && Page()->hasWifi; }, 100));
}

TEST_F(HomePageCloud, ExpiredSessionOnTheDeviceListGoesBackToLoginWithoutAStuckOverlay) {
    StoreSession();
    // The reply has to be in place before the launch, because the device list is asked for while
    // the home page starts. This is why the test goes through the start-up steps itself.
    server.Faults().Add("GET", "/api/v1/device/user/list",
                        ZoveCloud::FaultAction::Reply(200, R"({"code":601,"message":"expired"})"));
    MakeBle(true);
    Launch();
    ASSERT_TRUE(RunStartup());
    ASSERT_TRUE(
        StepUntil([] { return UIManager::Instance()->nowPageName == UIManager::PageName::loginPage; }, 500));
    // Work still under way in the closed page gets two seconds to finish. It must neither bring
    // the page back nor leave the overlay on.
    StepSeconds(2);
    EXPECT_FALSE(Busy());
    EXPECT_EQ(Page(), nullptr);
    // The query value went out escaped.
    const auto lists = server.Requests().Matching("GET", "/api/v1/device/user/list");
    ASSERT_FALSE(lists.empty());
    EXPECT_EQ(lists[0].Param("user_id"), userId);
}

TEST_F(HomePageCloud, NoDeviceShowsTheNoDeviceBody) {
    ASSERT_TRUE(OpenHome({.devicePresent = true, .withDevice = false}));
    StepSeconds(1);
    EXPECT_TRUE(Page()->noDevicePage->ActiveSelf());
    EXPECT_FALSE(Page()->normalPage->ActiveSelf());
    EXPECT_FALSE(Page()->selectedDevice);
    EXPECT_FALSE(Busy());
    // Without a device there is no address to ask about, so the online query must not go out even
    // once.
    EXPECT_EQ(Requests("GET", "/api/v1/device/online"), 0u);
}
