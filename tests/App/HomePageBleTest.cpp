/*
 * Runs the home page against a simulated BLE device and checks the traffic and the state that
 * follow a link: login, lock read, the start-up steps and then the repeating hardware status read.
 * Most checks count or list the frames the device received, while time is moved on by stepping, so
 * periods and limits of many seconds can be tested. Registers set before the page opens decide its
 * course, as a locked device gets a much shorter sequence than an unlocked one. A dropped link
 * replaces the page object, which the tests notice through a weak handle to the first one.
 */
#include "App/HomeRig.h"
#include "Managers/LanguageManager.h"
#include "Runtime/UI/Button.h"
#include "UI/Pages/HomePage/LightSettingPage.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Command = std::pair<uint8_t, uint8_t>; // command, read (0) or write (1)

class HomePageBle : public HomeRig {
protected:
    // Reduces the device's frames to command and direction, in order of arrival, so a whole
    // exchange can be compared with a list. Payloads are left out and are checked on the frames
    // themselves.
    std::vector<Command> Received() const {
        std::vector<Command> out;
        for (const auto& f : device->received)
            out.emplace_back(f.command, f.readWrite);
        return out;
    }
};

} // namespace

TEST_F(HomePageBle, LinkUpLogsInReadsTheLockThenRunsTheEightStepsInOrder) {
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(UntilBleReady());

    const std::vector<Command> expected = {
        {0x03, 1},                                                        // login with the user id
        {0x29, 0},                                                        // lock
        {0xA0, 0}, {0x12, 0}, {0x40, 0}, {0x41, 0}, {0x26, 0}, {0x51, 0}, // the six reads
        {0x10, 1}, {0x11, 1},                                             // language and clock
        {0xA1, 0},                                                        // first hardware status
    };
    auto got = Received();
    // Only the first eleven frames are compared, because more traffic may follow by the time the
    // page counts as ready. The size check keeps resize from filling a short list with {0, 0}
    // pairs.
    ASSERT_GE(got.size(), expected.size());
    got.resize(expected.size());
    EXPECT_EQ(got, expected);

    // The login carries the account id as the 16-byte name, then the login byte.
    const auto& login = device->received.front();
    ASSERT_EQ(login.data.size(), 17u);
    EXPECT_EQ(std::string(login.data.begin(), login.data.begin() + static_cast<long>(userId.size())), userId);
    EXPECT_EQ(login.data.back(), 1);
    // The language written is the app's: English here.
    EXPECT_EQ(device->received[8].data, std::vector<uint8_t>{0});

    EXPECT_TRUE(Page()->hasBluetooth);
    EXPECT_TRUE(Zove::Managers::DataManager::Instance()->hasBluetooth);
    EXPECT_FALSE(Page()->isDeviceStateInitializing);
    EXPECT_TRUE(Controls()->controlsEnabled);
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(driver.Logs().Contains("[HomePageCtrl] 设备状态初始化完成"));
    EXPECT_FALSE(driver.Logs().Contains("设备状态查询超时"));
}

TEST_F(HomePageBle, LockedDeviceReadsOnlyItsScheduleAndStartsNoLoop) {
    // The value 1 in register 0x29 means locked. It has to be set before the page opens, since the
    // lock is read right after login.
    device->registers[0x29] = {0x01};
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(StepUntil([this] { return ReceivedCount(0x12) == 1; }, 3000));
    // Forty seconds is longer than the 30-second status period, so a loop started by mistake would
    // show up as a 0xA1 frame in the exact list below.
    StepSeconds(40);
    EXPECT_EQ(Received(), (std::vector<Command>{{0x03, 1}, {0x29, 0}, {0x12, 0}}));
    EXPECT_FALSE(Controls()->controlsEnabled);
    EXPECT_TRUE(Page()->scheduleSettingButton->interactable);
    EXPECT_TRUE(Page()->moreSettingButton->interactable);
    EXPECT_FALSE(Busy());
}

TEST_F(HomePageBle, UnlockingOverBleRerunsTheStepsWithOneLoopAfterwards) {
    device->registers[0x29] = {0x01};
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(StepUntil([this] { return ReceivedCount(0x12) == 1 && !Busy(); }, 3000));

    Zove::UI::Components::LoadingUI::Show(); // as the lock switch does
    // The argument is true for unlocked: this call opens the device, and SetLock(false) would lock
    // it.
    Page()->SetLock(true);
    // The kill-record pull that ends the steps holds the overlay until the device has answered.
    ASSERT_TRUE(StepUntil([this] { return ReceivedCount(0xA1) == 1 && !Page()->IsPullingRecords(); }, 3000));
    EXPECT_TRUE(Controls()->controlsEnabled);
    EXPECT_EQ(Zove::Managers::DataManager::Instance()->deviceConfig.is_locked, false);
    EXPECT_FALSE(Busy());

    // A second unlock reruns the initialisation; still one loop: one hardware read per 30 s.
    Zove::UI::Components::LoadingUI::Show();
    Page()->SetLock(true);
    ASSERT_TRUE(StepUntil([this] { return ReceivedCount(0xA1) == 2; }, 3000));
    // The second initialisation has just made read number 2, and its loop adds one at about 30 s
    // and one at 60 s, which gives 4. A loop left over from the first unlock would add reads of
    // its own and push the count higher.
    StepSeconds(61);
    EXPECT_EQ(ReceivedCount(0xA1), 4u);
    EXPECT_FALSE(Busy());
}

TEST_F(HomePageBle, StatusLoopReadsEveryThirtySecondsAndStopsWithTheLink) {
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(UntilBleReady());
    // The reads fall at about 0, 30 and 60 seconds, hence three. The extra half second lets the
    // last one reach the device.
    StepSeconds(60.5);
    EXPECT_EQ(ReceivedCount(0xA1), 3u);

    // The device moves out of reach: the link drops and it is not found again.
    sim->FindPeripheral(ADDRESS)->manufacturerData =
        Platform::SimulatedBleCentral::ManufacturerData("00:00:00:00:00:01");
    const auto first = Page()->WeakAs<Zove::UI::Pages::HomePageCtrl>();
    sim->DropLink(ADDRESS);
    // The weak handle turns false once the first page is destroyed. Asking for Page() as well
    // waits until its replacement exists, so the calls that follow have an object to work on.
    ASSERT_TRUE(StepUntil([first] { return Page() && !first; }));
    StepSeconds(65);
    EXPECT_EQ(ReceivedCount(0xA1), 3u);
    EXPECT_FALSE(Page()->hasBluetooth);
    EXPECT_FALSE(Zove::Managers::DataManager::Instance()->hasBluetooth);
    EXPECT_FALSE(Busy());
}

TEST_F(HomePageBle, AnAnswerOwnedByAnOpenSettingPageIsNotCountedAndTheStepsEndByTheLimit) {
    // While this flag is set, the answer for the light is left to the setting page, so the home
    // page counts only 7 of its 8 steps and has to end by its time limit. The flag is static and
    // outlives the page, so it is lowered again further down.
    Zove::UI::Pages::LightSettingPage::_isSettingPageActive = true;
    ASSERT_TRUE(OpenHome({}));
    const double start = Runtime::Time::time();
    // Two waits are needed: the flag is still false before the steps begin, so waiting only for
    // false would succeed at once.
    ASSERT_TRUE(StepUntil([] { return Page() && Page()->isDeviceStateInitializing; }, 3000));
    ASSERT_TRUE(StepUntil([] { return !Page()->isDeviceStateInitializing; }, 3000));
    Zove::UI::Pages::LightSettingPage::_isSettingPageActive = false;
    EXPECT_GE(Runtime::Time::time() - start, 15.0);
    EXPECT_TRUE(driver.Logs().Contains("[HomePageCtrl] 设备状态查询超时，已接收 7/8 个状态"));
    EXPECT_FALSE(Controls()->lightOn.value_or(false)); // reset value, not the device's
    EXPECT_FALSE(Busy());
}

TEST_F(HomePageBle, LinkDroppedMidStartUpRebuildsWithoutAStuckOverlay) {
    // Command 0x40 is the third of the six reads, so the link breaks with some steps answered and
    // others still open, while the overlay is up.
    sim->DropLinkWhen([](const Platform::SimulatedBleCentral::Frame& f) { return f.command == 0x40; });
    ASSERT_TRUE(OpenHome({}));
    const auto first = Page()->WeakAs<Zove::UI::Pages::HomePageCtrl>();
    ASSERT_TRUE(StepUntil([first] { return Page() && !first; }));
    // The rebuilt page links again and runs the whole start-up.
    ASSERT_TRUE(UntilBleReady());
    EXPECT_TRUE(Controls()->controlsEnabled);
    EXPECT_FALSE(Busy());
    // Busy() alone would not reveal a count that is out of balance. The overlay's counter must be
    // back at exactly 0, or a later Show and Hide pair would not end where it should.
    EXPECT_EQ(Zove::UI::Components::LoadingUI::Instance()->showCount, 0);
}

TEST_F(HomePageBle, HardwareErrorsBecomeNumberedTips) {
    // Only the fields at index 2 and 4 are set. Zero fields give no line, so the tips are numbered
    // 1 and 2 by their place in the text, not by their field.
    device->registers[0xA1] = {0, 0, 2, 0, 3, 0, 0};
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(UntilBleReady());
    ASSERT_TRUE(StepUntil([] { return !Page()->errorTipText.empty(); }, 100));
    auto* language = Zove::Managers::LanguageManager::Instance();
    const std::string expected = "1." + language->GetLanguage("100234") + language->GetLanguage("100236") +
                                 "\n2." + language->GetLanguage("100239") + language->GetLanguage("100311") +
                                 "\n";
    EXPECT_EQ(Page()->errorTipText, expected);
    EXPECT_TRUE(Page()->errorTipButton->ActiveSelf());
}

TEST(HomePageErrorTips, OneLinePerFaultInTheFixedOrder) {
    struct Case {
        const char* what;
        Zove::Bluetooth::Protocol::HardwareStatus status;
        const char* text; // without language tables each key stands for its text
    };
    const Case cases[] = {
        {"none", {}, ""},
        {"laser 2 and accelerometer 3", {0, 0, 2, 0, 3, 0, 0}, "1.100234100236\n2.100239100311\n"},
        {"every field 1",
         {1, 1, 1, 1, 1, 1, 1},
         "1.100228100229\n2.100231100232\n3.100234100232\n4.100237100238\n5.100239100238\n6.100240100238\n7."
         "100241100238\n"},
        {"other values", {2, 2, 3, 0, 0, 0, 0}, "1.100228100230\n2.100231100233\n3.100234100235\n"},
    };
    // ErrorTipText is called without a page or a rig. Each line joins a key for the part with a
    // key for the fault, so value 1 in the first field gives 100228 and 100229, and value 2 gives
    // 100228 and 100230.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Zove::UI::Pages::HomePageCtrl::ErrorTipText(c.status), c.text);
    }
}

TEST_F(HomePageBle, IdleLockAfterThreeMinutesAndOnPause) {
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(UntilBleReady());
    auto* plane = Page()->LockButtonPlane.Get();
    // The app-lock flag is set at start: the plane covers the page at once.
    EXPECT_TRUE(plane->ActiveSelf());

    plane->SetActive(false);
    StepSeconds(170);
    Page()->SetWorkMode(2); // a listed action restarts the idle time
    // 170 and 179 seconds make 349 since the plane was hidden, well past three minutes. It stays
    // hidden only because the mode change began the count again, and the next 1.5 seconds take it
    // to 180.5.
    StepSeconds(179);
    EXPECT_FALSE(plane->ActiveSelf());
    StepSeconds(1.5);
    EXPECT_TRUE(plane->ActiveSelf());

    plane->SetActive(false);
    // One second is far too short for the idle lock, so the plane can come up here only through
    // the pause. It is then hidden during the pause to show that resuming brings it up as well.
    StepSeconds(1);
    driver.Pause(true);
    Step();
    EXPECT_TRUE(plane->ActiveSelf());
    plane->SetActive(false);
    driver.Pause(false);
    Step();
    EXPECT_TRUE(plane->ActiveSelf());
}
