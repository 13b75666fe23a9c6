/*
 * Checks the home page panels in two ways. The plain tests call static helpers with literal values
 * and compare the text, flag or task that comes back, so they need no running app. The
 * HomePanelState tests start the app with its simulated device, open the home page and wait for
 * the first BLE status exchange to end. They then call the panels' methods directly and read the
 * result from the panels' fields and the UI components attached to them.
 */
#include "App/HomeRigFull.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Sprite.h"
#include "UI/Pages/HomePage/HomePagePanels.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Zove::Bluetooth::Protocol::ScheduleTask;
using Zove::Bluetooth::Protocol::ScheduleTaskMode;
using Zove::UI::Pages::HomePageDeviceCtrl;
using Zove::UI::Pages::HomePageSchedule;

// Narrows the times to uint8_t without checking them, so callers pass real clock values. The
// defaults let a table row name the mode or the enabled flag only where the case depends on it.
ScheduleTask Task(int sh, int sm, int eh, int em, uint8_t repeat,
                  ScheduleTaskMode mode = ScheduleTaskMode::Scan, bool enabled = true) {
    ScheduleTask t;
    t.Enabled = enabled;
    t.StartHour = static_cast<uint8_t>(sh);
    t.StartMinute = static_cast<uint8_t>(sm);
    t.EndHour = static_cast<uint8_t>(eh);
    t.EndMinute = static_cast<uint8_t>(em);
    t.Repeat = repeat;
    t.Mode = mode;
    return t;
}

// Repeat masks hold one bit per day from Monday in bit 0 to Sunday in bit 6; 0x7F sets all seven.
constexpr uint8_t MONDAY = 0x01, SUNDAY = 0x40, EVERY_DAY = 0x7F;

} // namespace

TEST(HomePanels, DistanceTexts) {
    // Unit 0 is metres and unit 1 is feet. 5.8 m is about 19.03 ft and 6.0 m about 19.69 ft, yet
    // both show 19ft, while 2.0 m, about 6.56 ft, shows 7ft: neither plain truncation nor plain
    // rounding satisfies the table. Zero means no reading in either unit.
    const struct {
        float metres;
        int unit;
        const char* shown;
    } cases[] = {
        {5.8f, 1, "19ft"}, {6.0f, 1, "19ft"}, {2.0f, 1, "7ft"}, {2.0f, 0, "2.0m"},
        {3.5f, 0, "3.5m"}, {0.0f, 0, "--"},   {0.0f, 1, "--"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HomePageDeviceCtrl::LensText(c.metres, c.unit), c.shown) << c.metres << " unit " << c.unit;
}

TEST(HomePanels, DayFlags) {
    // The index counts from Sunday at 0 but the mask counts from Monday, so index 0 gives the top
    // bit 0x40 and index 6, Saturday, gives 0x20.
    const uint8_t expected[] = {0x40, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(HomePageSchedule::GetDayFlag(d), expected[d]);
    // An index outside 0 to 6 gives an empty mask, which matches no day.
    EXPECT_EQ(HomePageSchedule::GetDayFlag(7), 0);
    EXPECT_EQ(HomePageSchedule::GetDayFlag(-1), 0);
}

TEST(HomePanels, TodaysTaskIsTheOneStartingNearestToNow) {
    // Here today is a day mask, now is minutes since midnight and chosen is an index into tasks.
    // Distance is measured from now to the start: at 720, a start at 08:00 is 240 away and one at
    // 13:00 is 60 away, so the later task wins although the first is running. A window past
    // midnight belongs to the day it starts on, so Sunday's still counts on Monday at 60 but not
    // at 420.
    const struct {
        const char* name;
        std::vector<ScheduleTask> tasks;
        uint8_t today;
        int now;
        std::optional<size_t> chosen;
        const char* text;
    } cases[] = {
        {"no tasks", {}, MONDAY, 60, std::nullopt, ""},
        {"only disabled tasks",
         {Task(8, 0, 12, 0, EVERY_DAY, ScheduleTaskMode::Scan, false)},
         MONDAY,
         9 * 60,
         std::nullopt,
         ""},
        {"Monday 01:00: Sunday's 22:00-06:00 is still running",
         {Task(22, 0, 6, 0, SUNDAY)},
         MONDAY,
         60,
         0,
         "Scan: 22:00~06:00"},
        {"Monday 07:00: Sunday's window is over",
         {Task(22, 0, 6, 0, SUNDAY)},
         MONDAY,
         7 * 60,
         std::nullopt,
         ""},
        {"repeat 0 counts every day", {Task(8, 0, 12, 0, 0)}, MONDAY, 9 * 60, 0, "Scan: 08:00~12:00"},
        {"08:00-12:00 is skipped from 12:00", {Task(8, 0, 12, 0, 0)}, MONDAY, 12 * 60, std::nullopt, ""},
        {"at 12:00 the 13:00 task is nearer than the running 08:00 one",
         {Task(8, 0, 20, 0, EVERY_DAY), Task(13, 0, 14, 0, EVERY_DAY, ScheduleTaskMode::Sterilize)},
         MONDAY,
         12 * 60,
         1,
         "Armed: 13:00"},
        {"equal distances: the earlier in the list",
         {Task(11, 0, 14, 0, EVERY_DAY, ScheduleTaskMode::Standby), Task(13, 0, 14, 0, EVERY_DAY)},
         MONDAY,
         12 * 60,
         0,
         "Standby: 11:00~14:00"},
    };
    for (const auto& c : cases) {
        const auto got = HomePageSchedule::FindTodayTask(c.tasks, c.today, c.now);
        // Must stop the test on a mismatch, because chosen is dereferenced below. Rows that expect
        // no task end here, so their text is not compared.
        ASSERT_EQ(got.has_value(), c.chosen.has_value()) << c.name;
        if (!got)
            continue;
        const auto& want = c.tasks[*c.chosen];
        EXPECT_EQ(got->StartHour, want.StartHour) << c.name;
        EXPECT_EQ(got->Mode, want.Mode) << c.name;
        EXPECT_EQ(HomePageSchedule::TaskText(*got, c.now), c.text) << c.name;
    }
}

class HomePanelState : public HomeRigFull {};

TEST_F(HomePanelState, LockedControlsLeaveOnlyTheLockUsableAndClearTheValues) {
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(UntilBleReady());
    auto* c = Controls();
    // Non-empty values go in first, so the empty ones found after locking prove that the lock
    // cleared them.
    c->InitFovText(60);
    c->InitLensText(3.5f, 0);
    c->InitLightText(true);
    c->InitWrokMode(1);
    c->InitDeviceControl(false);
    EXPECT_FALSE(c->controlsEnabled);
    EXPECT_EQ(c->workMode, -1);
    EXPECT_EQ(c->fovDegrees, 0);
    EXPECT_EQ(c->lightOn, false);
    EXPECT_EQ(c->safeOn, false);
    // The lens distance is optional; value_or(0) accepts either an empty or a zero value, as both
    // must read as "--".
    EXPECT_EQ(HomePageDeviceCtrl::LensText(c->lensMetres.value_or(0), c->unitSystem), "--");
    EXPECT_EQ(c->GetCurrentWorkMode(), -1);
}

TEST_F(HomePanelState, OnlineTextAndScanIconForEachLinkState) {
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(UntilBleReady());
    auto* s = Page()->deviceState.Get();
    // The rig's panel draws nothing: give it the text, the dot, the three icons it paints and
    // its sprites and tints.
    auto* text = Runtime::Object::Create("Online", &s->GetObject())->AddComponent<Runtime::Text>();
    s->onlineStateText = text->WeakAs<Runtime::Text>();
    auto icon = [&](const char* name) { return Runtime::Object::Create(name, &s->GetObject()); };
    auto* dot = icon("Dot")->AddComponent<Runtime::Image>();
    s->onlineStateIcon = dot->WeakAs<Runtime::Image>();
    // Two separate sprites of the same size, so the check on the dot can tell which one was set.
    const auto offline = Runtime::Sprite::Create(std::make_shared<Runtime::Texture2D>(2, 2));
    const auto online = Runtime::Sprite::Create(std::make_shared<Runtime::Texture2D>(2, 2));
    // Offline comes first and online second, and the tints below follow the same order.
    s->onlineState = {offline, online};
    const Runtime::Color down(0.5f, 0.5f, 0.5f, 1.f), up(0.f, 0.4f, 1.f, 1.f);
    s->stateBgColor = {down, up};
    auto* bleIcon = icon("Bluetooth");
    auto* wifiIcon = icon("Wifi");
    auto* searchIcon = icon("Search");
    auto* bleImage = bleIcon->AddComponent<Runtime::Image>();
    auto* wifiImage = wifiIcon->AddComponent<Runtime::Image>();
    s->bluetoothStateIcon = bleIcon->Weak();
    s->wifiStateIcon = wifiIcon->Weak();
    s->bluetoothSearchIcon = searchIcon->Weak();
    // Either link is enough for "Online". The search icon needs a running scan and no BLE link; a
    // Wi-Fi link alone does not hide it.
    const struct {
        bool ble, wifi, scanning;
        const char* online;
        bool search;
    } cases[] = {
        {true, false, false, "Online", false},
        {false, true, false, "Online", false},
        {true, true, false, "Online", false},
        {false, false, false, "Offline", false},
        {false, false, true, "Offline", true},
        {false, true, true, "Online", true},
        // A scan while linked over BLE shows no search icon.
        {true, false, true, "Online", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "ble " << c.ble << " wifi " << c.wifi << " scanning " << c.scanning);
        // All rows share one panel, so each sets both the links and the scan state and inherits
        // neither from the row before. The links go in first, so that a scan starts against this
        // row's links.
        s->UpdateDeviceState(c.ble, c.wifi);
        if (c.scanning)
            s->OnStartScan();
        else
            s->StopScan();
        EXPECT_EQ(text->text, c.online);
        // The std::string makes this a comparison of text; two const char pointers would be
        // compared by address.
        EXPECT_EQ(dot->sprite, std::string(c.online) == "Online" ? online : offline);
        // Both link icons stay in view, tinted by their link's state.
        EXPECT_TRUE(bleIcon->ActiveSelf() && wifiIcon->ActiveSelf());
        EXPECT_EQ(bleImage->color, c.ble ? up : down);
        EXPECT_EQ(wifiImage->color, c.wifi ? up : down);
        EXPECT_EQ(searchIcon->ActiveSelf(), c.search);
    }
    // A hand scan while linked starts no scan and keeps the link.
    ASSERT_FALSE(bt->IsScanning());
    s->ClickScan();
    // Three frames of 0.1 s give a scan begun by the click time to show up, in the manager or in
    // the simulated central.
    StepSeconds(0.3);
    EXPECT_FALSE(bt->IsScanning());
    EXPECT_FALSE(sim->IsScanning());
    EXPECT_TRUE(bt->IsConnected());
}
