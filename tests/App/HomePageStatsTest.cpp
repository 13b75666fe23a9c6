/*
 * Follows the home page's statistics in both directions: kill records and totals read from a
 * simulated device go up to the cloud, and the last kill, unread badge, charts and heat map come
 * down from it. The password check behind the lock plane is covered at the end. Tests seed the
 * device or the cloud, open the page and step frames until the expected requests are logged and
 * the busy overlay is gone, then compare request bodies, stored data and widgets. Faults put on
 * the server make single replies fail, lag or arrive without data, to show what the page keeps in
 * that case.
 */
#include "App/HomeRigFull.h"
#include "Bluetooth/Protocol/StatusRecords.h"
#include "Managers/DataBase/DateTime.h"
#include "Runtime/UI/InputField.h"
#include "UI/Components/Barchart.h"
#include "UI/Components/RadarHeatmap.h"
#include "UI/Pages/HomePage/SettingPageFlags.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace {

using Platform::SimulatedDevice;
using ZoveCloud::FaultAction;
using namespace std::chrono_literals;

class HomePageStats : public HomeRigFull {
protected:
    // Each POST is one batch and its body is a JSON array, so size() on an entry is the number of
    // records in it. The order is the order in which the server logged them.
    std::vector<nlohmann::json> RecordBatches() {
        std::vector<nlohmann::json> out;
        for (const auto& r : server.Requests().Matching("POST", "/api/v1/stats/device/records"))
            out.push_back(nlohmann::json::parse(r.body));
        return out;
    }
    // What the cloud kept, which is less than what was sent when a batch is refused.
    size_t StoredKills() { return server.State().KillRecords(MAC).size(); }
    // Counts the upload toasts since the start, not new ones: after a first upload, the second has
    // to be awaited with 2.
    bool UntilUploaded(size_t toasts = 1) {
        return StepUntil(
            [&] {
                size_t n = 0;
                for (const auto& t : Toasts())
                    n += t.find("records uploaded") != std::string::npos;
                return n >= toasts && !Busy();
            },
            3000);
    }
};

} // namespace

// The split is 500 + 500 + 234 = 1234, with the remainder in a batch of its own.
TEST_F(HomePageStats, PulledRecordsGoUpInBatchesOfAtMost500CountedByWhatTheCloudTook) {
    device->killRecords = SimulatedDevice::SampleKillRecords(1234);
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(UntilUploaded());

    const auto batches = RecordBatches();
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].size(), 500u);
    EXPECT_EQ(batches[1].size(), 500u);
    EXPECT_EQ(batches[2].size(), 234u);
    // One record as the device holds it and as it travels: degrees and metres, its own time.
    const auto& first = batches[0][0];
    const auto sample = SimulatedDevice::SampleKillRecords(1)[0];
    EXPECT_EQ(first["device_sn"], MAC);
    // The device holds both values in thousandths, so a raw angle of 45000 travels as 45.0 and a
    // raw distance of 2500 as 2.5.
    EXPECT_NEAR(first["angle"].get<double>(), sample.angle / 1000.0, 1e-3);
    EXPECT_NEAR(first["distance"].get<double>(), sample.distance / 1000.0, 1e-3);
    // A full date and time such as 2026-01-02 03:04:05 has 19 characters.
    EXPECT_EQ(first["record_time"].get<std::string>().size(), 19u);
    EXPECT_EQ(StoredKills(), 1234u);
    EXPECT_EQ(ToastCount("1234 records uploaded"), 1);
    EXPECT_EQ(Page()->acceptedMosquitoDataCount, 1234u);
    // The count toast and the progress toasts up to the number announced.
    EXPECT_EQ(ToastCount("1234 records on the device, reading"), 1);
    EXPECT_EQ(ToastCount("Reading records 1234/1234"), 1);
}

// The 700 records make batches of 500 and 200. The fault refuses the first, and the second must
// still be sent.
TEST_F(HomePageStats, ARefusedBatchIsNotCountedAndNotSentAgain) {
    device->killRecords = SimulatedDevice::SampleKillRecords(700);
    server.Faults().Add("POST", "/api/v1/stats/device/records",
                        FaultAction::Reply(200, R"({"code": 500, "message": "store full"})"));
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(UntilUploaded());

    // Two requests and no third: the refused 500 are not tried again, and only the 200 accepted
    // ones are stored and named in the toast.
    EXPECT_EQ(RecordBatches().size(), 2u);
    EXPECT_EQ(StoredKills(), 200u);
    EXPECT_EQ(ToastCount("store full"), 1);
    EXPECT_EQ(ToastCount("200 records uploaded"), 1);
}

TEST_F(HomePageStats, LateRecordsAreUploadedOnceWithoutTheEarlierOnes) {
    device->killRecords = SimulatedDevice::SampleKillRecords(6);
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(UntilUploaded());
    // Two records still come in after the upload, as a slow device may send them.
    auto late = Zove::Bluetooth::Protocol::MosquitoData::FromBytes(
        SimulatedDevice::KillNotification(SimulatedDevice::SampleKillRecords(8)[6]).data);
    auto later = Zove::Bluetooth::Protocol::MosquitoData::FromBytes(
        SimulatedDevice::KillNotification(SimulatedDevice::SampleKillRecords(8)[7]).data);
    // Handed straight to the page's receiver, as samples 7 and 8 of a series whose first six are
    // already uploaded.
    Page()->OnMosquitoDataReceived(late);
    Page()->OnMosquitoDataReceived(later);
    EXPECT_FALSE(Busy()) << "the late upload shows no overlay it would not hide";
    // The toast of the first upload is still counted, so 2 stands for the late one.
    ASSERT_TRUE(UntilUploaded(2));

    const auto batches = RecordBatches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].size(), 6u);
    // Only the two late records: the page must not send its earlier six along with them.
    EXPECT_EQ(batches[1].size(), 2u);
    // Time and angle together identify a record. A duplicate would make the set smaller than the
    // stored count.
    std::set<std::string> seen;
    for (const auto& k : server.State().KillRecords(MAC))
        seen.insert(k.recordTime + "/" + std::to_string(k.angle));
    EXPECT_EQ(StoredKills(), 8u);
    EXPECT_EQ(seen.size(), StoredKills()) << "no record stored twice";
    EXPECT_EQ(ToastCount("2 records uploaded"), 1);
    EXPECT_FALSE(Busy());
}

// Five records are announced and four arrive whole, so the announced number is never reached and a
// pause has to trigger the upload instead.
TEST_F(HomePageStats, FewerRecordsThanAnnouncedGoUpTwoSecondsAfterTheLast) {
    device->killRecords = SimulatedDevice::SampleKillRecords(5);
    device->shortKillNotification = 2; // one record is cut short and never counts
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(StepUntil(
        [&] { return Page() && Page()->mosquitoDatas && Page()->mosquitoDatas->size() == 4; }, 3000));
    // At this moment all usable records are in, but the page is still waiting for more: the
    // overlay is up and nothing has been sent.
    EXPECT_TRUE(Busy());
    EXPECT_TRUE(RecordBatches().empty());
    ASSERT_TRUE(UntilUploaded());
    EXPECT_EQ(RecordBatches().at(0).size(), 4u);
    EXPECT_FALSE(Busy());
}

// The device's record list is left empty, so the page must finish its Bluetooth start without an
// upload and without leaving the overlay up.
TEST_F(HomePageStats, NoRecordsOnTheDeviceSendsNothing) {
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(UntilBleReady());
    EXPECT_TRUE(RecordBatches().empty());
    EXPECT_TRUE(driver.Logs().Contains("[HomePageCtrl] 设备中没有蚊虫数据"));
    EXPECT_FALSE(Busy());
}

TEST_F(HomePageStats, StatisticsGoUpEveryLoopButNeverFromAFailedRead) {
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(UntilBleReady());
    ASSERT_TRUE(StepUntil([&] { return Requests("POST", "/api/v1/device/stats") == 1; }, 300));
    // The expected values are decoded from the very register the app reads, so the test does not
    // depend on particular sample numbers.
    const auto expected = Zove::Bluetooth::Protocol::StatisticsData::FromBytes(device->registers[0xA3]);
    const auto body =
        nlohmann::json::parse(server.Requests().Matching("POST", "/api/v1/device/stats")[0].body);
    EXPECT_EQ(body["device_sn"], MAC);
    EXPECT_EQ(body["kill_count"].get<uint32_t>(), expected.EliminateCount);
    EXPECT_EQ(body["total_work_time"].get<uint32_t>(), expected.TotalWorkTime);
    EXPECT_EQ(server.State().FindDevice(MAC)->killCount, static_cast<int>(expected.EliminateCount));

    // The device stops answering the read: zeros would wipe the cloud's totals, so nothing goes up.
    device->registers.erase(0xA3);
    // The steps leave time for a later round to try the read. Both the request count and the
    // cloud's total must then be unchanged.
    StepSeconds(31.0);
    EXPECT_EQ(Requests("POST", "/api/v1/device/stats"), 1u);
    EXPECT_EQ(server.State().FindDevice(MAC)->killCount, static_cast<int>(expected.EliminateCount));
}

// The two records differ in date and time of day, so showing the older one would change both parts
// of the line. Seconds are dropped.
TEST_F(HomePageStats, LastKillLineShowsTheNewestRecordWithItsMarkup) {
    server.State().AddKillRecord(MAC, "2026-05-01 08:15:00", 10, 2);
    server.State().AddKillRecord(MAC, "2026-12-24 21:07:33", 10, 2);
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(UntilSettled());
    EXPECT_EQ(Requests("GET", "/api/v1/stats/device/records"), 1u);
    EXPECT_EQ(Page()->lastRecordTimeTexts->text, "<b>21:07</b>   <size=30>2026/12/24</size>");
}

TEST_F(HomePageStats, LastKillLineWithoutRecordsIsDashes) {
    // The shipped line starts as dashes: held back, the reply must be what writes them.
    server.Faults().Add("GET", "/api/v1/stats/device/records", FaultAction::Delay(1500ms));
    ASSERT_TRUE(OpenHome({}));
    // The request has been logged but its reply is held back for 1.5 seconds, which leaves room to
    // put the marker text in.
    ASSERT_TRUE(StepUntil([&] { return Requests("GET", "/api/v1/stats/device/records") == 1; }, 300));
    auto* text = Page()->lastRecordTimeTexts.Get();
    text->text = "not answered yet";
    ASSERT_TRUE(UntilSettled());
    EXPECT_EQ(text->text, "--");
    // The MAC travels escaped.
    const auto asked = server.Requests().Matching("GET", "/api/v1/stats/device/records");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Param("device_sn"), MAC);
    // Param() gives the MAC back in readable form, so the raw query is searched as well for a
    // colon written as %3A.
    EXPECT_NE(asked[0].query.find("A4%3AC1"), std::string::npos);
}

TEST_F(HomePageStats, LastKillTextTable) {
    using Zove::UI::Pages::HomePageCtrl;
    // Covers an ordinary time with leading zeros, the last second of a year, which must not round
    // up, and midnight on a leap day.
    const struct {
        const char* time;
        const char* shown;
    } cases[] = {
        {"2026-01-02 03:04:05", "<b>03:04</b>   <size=30>2026/01/02</size>"},
        {"2026-12-31 23:59:59", "<b>23:59</b>   <size=30>2026/12/31</size>"},
        {"2024-02-29 00:00:00", "<b>00:00</b>   <size=30>2024/02/29</size>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HomePageCtrl::LastKillText(*Zove::Managers::DateTime::Parse(c.time)), c.shown) << c.time;
}

// ---------------------------------------------------------------- badge and refresh hooks

TEST_F(HomePageStats, BadgeShowsExactlyWhenSomethingIsUnread) {
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(UntilSettled());
    auto* dot = Page()->tipPoint.Get();
    EXPECT_EQ(Requests("GET", "/api/v1/notifications/unread-count"), 1u);
    // The badge depends on three counts, written in the messages here as a triple; a single one
    // above zero is enough to light it.
    EXPECT_FALSE(dot->ActiveSelf()) << "0, 0, 0";

    // Leaving the message centre asks again.
    server.State().AddAnnouncement("Spring update", "New firmware");
    Unlock();
    // Opening the message centre does not refresh the badge. The page asks again only when the
    // centre is closed.
    Tap(Home(MESSAGE_BUTTON));
    ASSERT_TRUE(StepUntil([&] { return !Busy(); }, 3000));
    EXPECT_FALSE(dot->ActiveSelf()) << "not before the home page asks";
    PressBack();
    ASSERT_TRUE(StepUntil([&] { return dot->ActiveSelf() && !Busy(); }, 300)) << "0, 0, 1";

    // No answer: the badge stays as it was and the network toast shows.
    Tap(Home(MESSAGE_BUTTON));
    ASSERT_TRUE(StepUntil([&] { return !Busy(); }, 3000));
    server.Faults().Add("GET", "/api/v1/notifications/unread-count",
                        std::vector<FaultAction>(4, FaultAction::Drop()));
    // Counted after the centre has opened, so the wait below sees only the requests caused by
    // closing it. Four drops are queued so that the request and its repeats all fail.
    const size_t asked = Requests("GET", "/api/v1/notifications/unread-count");
    // The same toast may have been shown before, so the check is for an increase and not for a
    // fixed number.
    const auto before = ToastCount("Network error, please try again");
    PressBack();
    ASSERT_TRUE(StepUntil(
        [&] { return Requests("GET", "/api/v1/notifications/unread-count") >= asked + 4 && !Busy(); }, 3000));
    // A failed query says nothing about unread messages, so the last known state stays lit instead
    // of being cleared.
    EXPECT_TRUE(dot->ActiveSelf());
    EXPECT_GT(ToastCount("Network error, please try again"), before);
}

TEST_F(HomePageStats, RefreshHooksReadTheDeviceOverBle) {
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(UntilBleReady());
    // Pairs each hook with the command byte the device must receive for it.
    const struct {
        void (Zove::UI::Pages::HomePageCtrl::*hook)();
        uint8_t read;
    } hooks[] = {{&Zove::UI::Pages::HomePageCtrl::RefreshAngleControl, 0x40},
                 {&Zove::UI::Pages::HomePageCtrl::RefreshLensControl, 0x41},
                 {&Zove::UI::Pages::HomePageCtrl::RefreshLightControl, 0x26}};
    for (const auto& h : hooks) {
        // The opening of the page has already read these values, so only the increase counts, and
        // it must be exactly one for each call.
        const size_t before = ReceivedCount(h.read);
        (Page()->*h.hook)();
        EXPECT_TRUE(StepUntil([&] { return ReceivedCount(h.read) == before + 1; }, 100)) << int(h.read);
    }
    // The answer reaches the panel through the page's own receiver.
    device->registers[0x26][0] = device->registers[0x26][0] ? 0 : 1;
    // The register was flipped just before, so the panel can match it only if this read's answer
    // really gets there.
    Page()->RefreshLightControl();
    ASSERT_TRUE(StepUntil([&] { return Controls()->lightOn == (device->registers[0x26][0] != 0); }, 100));
    EXPECT_FALSE(Zove::UI::Pages::HomePageCtrl::IsSettingPageActive());
}

// The device is out of Bluetooth range, so the hooks must draw from the cached cloud configuration
// instead of sending a read.
TEST_F(HomePageStats, RefreshHooksShowTheCloudCopyWhenOnlyTheCloudReachesTheDevice) {
    ASSERT_TRUE(OpenHome({.devicePresent = false, .online = true}));
    ASSERT_TRUE(StepUntil([] { return Page()->hasWifi && Controls()->controlsEnabled; }, 3000));
    auto* data = Zove::Managers::DataManager::Instance();
    // The cache is changed directly, without telling the panel, so the new values can appear only
    // through the hooks. Both numbers are in tenths: 900 is 90 degrees and 35 is 3.5 metres.
    data->deviceConfig.fov_angle = 900;
    data->deviceConfig.detection_distance = 35;
    // Inverted, so the light is sure to differ from before; a missing value counts as off.
    data->deviceConfig.fill_light_enable = !data->deviceConfig.fill_light_enable.value_or(false);
    const bool light = *data->deviceConfig.fill_light_enable;
    // The frame count is compared again at the end: the hooks must not have sent the device
    // anything.
    const size_t frames = device->received.size();
    Page()->RefreshAngleControl();
    Page()->RefreshLensControl();
    Page()->RefreshLightControl();
    Page()->RefreshSafetyUI();
    StepSeconds(0.2);
    EXPECT_EQ(Controls()->fovDegrees, 90);
    EXPECT_NEAR(Controls()->lensMetres.value_or(0), 3.5f, 1e-4);
    EXPECT_EQ(Controls()->lightOn, light);
    EXPECT_TRUE(Page()->deviceState->wifiShown);
    EXPECT_EQ(device->received.size(), frames);
}

// ---------------------------------------------------------------- charts and heat map

TEST_F(HomePageStats, ChartsForTheFourPeriodsAndTodaysHeatMapFromTheCloud) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char today[32];
    // One second past midnight falls within today at nearly any time the test runs and puts both
    // records in the first hour.
    std::strftime(today, sizeof today, "%Y-%m-%d 00:00:01", &local);
    server.State().AddKillRecord(MAC, today, -90, 3);  // far left, halfway out
    server.State().AddKillRecord(MAC, today, 95, 7.5); // past the right edge, beyond the range
    ASSERT_TRUE(OpenHome({.devicePresent = false}));
    auto* charts = Charts();
    ASSERT_NE(charts, nullptr);
    auto* heat = charts->radarHeatmap.Get();
    // The heat map is the last of the two loads, so its two points together with the end of the
    // overlay mean the chart is ready too.
    ASSERT_TRUE(StepUntil([&] { return heat->GetDataPointCount() == 2 && !Busy(); }, 600));
    Unlock();

    EXPECT_EQ(charts->totalText->text, "2");
    EXPECT_EQ(charts->barcharts[0]->data.size(), 24u);
    // The half-circle runs from 0 to 180, so -90 becomes 0 and 95 would be 185 and is held at 180.
    // Distances become a share of the range: 3 gives 0.5, and 7.5 would exceed 1 and is held
    // there.
    const auto left = heat->GetDataPoint(0), right = heat->GetDataPoint(1);
    EXPECT_NEAR(left->angle, 0.0f, 1e-4);
    EXPECT_NEAR(left->distance, 0.5f, 1e-4);
    EXPECT_NEAR(right->angle, 180.0f, 1e-4);
    EXPECT_NEAR(right->distance, 1.0f, 1e-4);

    // The daily view is shown at the start, so it is tapped last; that way every tap changes the
    // period, and the final total can be compared with the first one.
    const struct {
        int index;
        const char* name;
        size_t bars;
    } periods[] = {{1, "weekly", 7}, {2, "monthly", 31}, {3, "annual", 12}, {0, "daily", 24}};
    for (const auto& p : periods) {
        // Each change of period must bring exactly one more heat-map request, so the count is
        // taken before the tap.
        const size_t heats = Requests("GET", "/api/v1/stats/device/heatmap");
        TapChartTab(p.index);
        ASSERT_TRUE(StepUntil(
            [&] { return Requests("GET", "/api/v1/stats/device/heatmap") == heats + 1 && !Busy(); }, 600))
            << p.name;
        EXPECT_EQ(
            server.Requests().Matching("GET", "/api/v1/stats/device/kill-count").back().Param("time_type"),
            p.name);
        EXPECT_EQ(charts->barcharts[static_cast<size_t>(p.index)]->data.size(), p.bars) << p.name;
        // The eight button objects form two sets: 0 to 3 show a tab as chosen, 4 to 7 as not
        // chosen. For the weekly tab, 1, 4, 6 and 7 are active.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(charts->barcharts[static_cast<size_t>(i)]->GetObject().ActiveSelf(), i == p.index);
            EXPECT_EQ(charts->changeChartBtns[static_cast<size_t>(i)]->ActiveSelf(), i == p.index);
            EXPECT_EQ(charts->changeChartBtns[static_cast<size_t>(i + 4)]->ActiveSelf(), i != p.index);
        }
    }
    EXPECT_EQ(charts->totalText->text, "2");
}

TEST_F(HomePageStats, AReplyForAPeriodNoLongerShownIsDropped) {
    ASSERT_TRUE(OpenHome({.devicePresent = false}));
    auto* charts = Charts();
    ASSERT_TRUE(
        StepUntil([&] { return Requests("GET", "/api/v1/stats/device/heatmap") == 1 && !Busy(); }, 600));
    Unlock();
    ScrollToCharts();
    charts->totalText->text = "untouched";
    // The monthly reply is slow. The busy overlay takes every tap until its watchdog lets go after
    // half a minute (when the request also times out and is tried again); only then can the user
    // move on to the week, before the month's answer comes.
    server.Faults().Add("GET", "/api/v1/stats/device/kill-count", FaultAction::Delay(1500ms));
    Tap(Home(std::string(CHART_TABS) + "2"));
    // Two requests: the daily one from opening the page and the monthly one just tapped, whose
    // reply is being held back.
    ASSERT_TRUE(server.Requests().WaitForCount("GET", "/api/v1/stats/device/kill-count", 2, 5s));
    Tap(Home(std::string(CHART_TABS) + "1"));
    EXPECT_EQ(Requests("GET", "/api/v1/stats/device/kill-count"), 2u) << "the overlay took the tap";
    // A single frame carries the whole waiting time, so the watchdog expires while the held reply
    // is still outstanding.
    driver.Step(1, Zove::UI::Components::LoadingUI::FORCE_HIDE_SECONDS);
    ASSERT_FALSE(Busy());
    Tap(Home(std::string(CHART_TABS) + "1"));
    ASSERT_TRUE(
        StepUntil([&] { return Requests("GET", "/api/v1/stats/device/heatmap") == 3 && !Busy(); }, 600));
    EXPECT_EQ(server.Requests().Matching("GET", "/api/v1/stats/device/kill-count").back().Param("time_type"),
              "monthly")
        << "the month answered last";
    EXPECT_TRUE(charts->barcharts[2]->data.empty()) << "the monthly reply was not drawn";
    // The weekly view, chosen last, must keep its seven bars and stay the visible chart even
    // though a monthly answer came in after it.
    EXPECT_EQ(charts->barcharts[1]->data.size(), 7u);
    EXPECT_TRUE(charts->barcharts[1]->GetObject().ActiveSelf());
    EXPECT_FALSE(charts->barcharts[2]->GetObject().ActiveSelf());
}

TEST_F(HomePageStats, AReplyWithoutDataLeavesTheChartAndStillAsksForTheHeatMap) {
    ASSERT_TRUE(OpenHome({.devicePresent = false}));
    auto* charts = Charts();
    ASSERT_TRUE(
        StepUntil([&] { return Requests("GET", "/api/v1/stats/device/heatmap") == 1 && !Busy(); }, 600));
    Unlock();
    // A copy of the bars, so the later comparison is not made against the same object.
    const auto before = charts->barcharts[0]->data;
    // A marker the server would never send: if the reply without data were drawn, this text would
    // be replaced.
    charts->totalText->text = "kept";
    server.Faults().Add("GET", "/api/v1/stats/device/kill-count",
                        FaultAction::Reply(200, R"({"code": 200})"));
    TapChartTab(0);
    // The second heat-map request shows that the missing data does not stop the loading sequence
    // halfway.
    ASSERT_TRUE(
        StepUntil([&] { return Requests("GET", "/api/v1/stats/device/heatmap") == 2 && !Busy(); }, 600));
    EXPECT_EQ(charts->totalText->text, "kept");
    EXPECT_EQ(charts->barcharts[0]->data, before);
}

// ---------------------------------------------------------------- password check

TEST_F(HomePageStats, PasswordCheckUnlocksOnlyOn200) {
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(UntilSettled());
    auto* plane = Page()->LockButtonPlane.Get();
    auto* check = Password();
    ASSERT_NE(check, nullptr);
    // The plane comes up again after three idle minutes.
    Unlock();
    StepSeconds(Zove::UI::Pages::HomePageCtrl::LOCK_TIME + 1);
    OpenPasswordPanel();
    auto* input = check->passwordInput.Get();
    EXPECT_EQ(input->contentType, Runtime::InputField::ContentType::Password);
    auto* confirm = Home(std::string(PASSWORD_PANEL) + "/Confirm");

    // Empty: the failure text, nothing sent.
    Tap(confirm);
    // An empty entry is turned down on the spot, without a request and without the overlay.
    EXPECT_EQ(check->errorText->text, "Incorrect password");
    EXPECT_EQ(Requests("POST", "/api/v1/auth/password/verify"), 0u);
    EXPECT_FALSE(Busy());

    // The order matters: the accepted row comes last because it takes the plane away. Rows two and
    // three use the right password, so a lock that stays shows that the reply's code decides and
    // not the password.
    const struct {
        const char* password;
        const char* reply; // none: the cloud's own answer
        bool unlocks;
    } cases[] = {
        {"135790", nullptr, false},                                  // wrong
        {"246810", R"({"code": 601, "message": "expired"})", false}, // not a sign-out here
        {"246810", R"({"code": 500})", false},
        {"246810", nullptr, true},
    };
    // Runs along with the cases, since each of them must send exactly one request.
    size_t sent = 0;
    for (const auto& c : cases) {
        if (c.reply)
            server.Faults().Add("POST", "/api/v1/auth/password/verify", FaultAction::Reply(200, c.reply));
        TypePassword(c.password);
        EXPECT_EQ(input->GetText(), c.password);
        // One asterisk per byte, which equals one per character because the test passwords are
        // plain ASCII.
        EXPECT_EQ(input->TextComponent()->text, std::string(std::string_view(c.password).size(), '*'))
            << "masked";
        Tap(confirm);
        ++sent;
        ASSERT_TRUE(StepUntil(
            [&] { return Requests("POST", "/api/v1/auth/password/verify") == sent && !Busy(); }, 300));
        StepSeconds(0.1);
        const auto body = nlohmann::json::parse(
            server.Requests().Matching("POST", "/api/v1/auth/password/verify").back().body);
        EXPECT_EQ(body["password"], c.password);
        EXPECT_EQ(input->GetText(), "") << c.password << " the field is always emptied";
        // The lock plane and isFirstTime must move together: both stay set after any refusal and
        // both are cleared by the accepted check.
        EXPECT_EQ(plane->ActiveSelf(), !c.unlocks);
        EXPECT_EQ(check->errorText->text, c.unlocks ? "" : "Incorrect password");
        EXPECT_EQ(Zove::UI::UIManager::Instance()->isFirstTime, !c.unlocks);
        EXPECT_NE(Page(), nullptr) << "still on the home page";
    }
    // Neither the right password nor the wrong one may show up in the log, even though both were
    // typed and sent.
    EXPECT_FALSE(driver.Logs().Contains("246810"));
    EXPECT_FALSE(driver.Logs().Contains("135790"));
}
