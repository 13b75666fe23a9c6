/*
 * Checks the field-of-view page, from its pure angle rules up to whole runs in which the user taps
 * angles, cancels or confirms. Angles travel as tenths of a degree in register 0x40 and in the
 * snapshot, and are shown in whole degrees. A tap goes to the device over BLE or, with only the
 * cloud available, through the relay; the tests then compare screen, snapshot and recorded writes.
 * Register values, snapshot values and fault rules must be in place before the step that uses
 * them, and counters are read beforehand so that only the difference counts.
 */
#include "UI/Pages/HomePage/FovSettingPage.h"
#include "App/SettingRig.h"
#include "UI/Pages/HomePage/HomePageRelay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The cloud answers that the device did not take the frame.
ZoveCloud::FaultAction RelayRefused() {
    // The HTTP status and the outer code both report success; only data.success carries the
    // refusal, so a sender that stops at the outer code would take the command as accepted.
    return ZoveCloud::FaultAction::Reply(
        200, R"({"code":200,"message":"ok","data":{"success":false,"message":"refused"}})");
}

using Zove::UI::Pages::FovSettingPage;
using Zove::UI::Pages::HomePageRelay;

// Reads the page through what it draws, texts, button colours and icon sprite, so that a correct
// value behind a stale screen still fails a test. The helpers look up the live page on each call,
// since it comes and goes within a test.
class FovPage : public SettingRig {
protected:
    FovSettingPage* OpenFov() { return OpenFromHome<FovSettingPage>("Fov"); }
    static std::string Angle() { return TextIn<FovSettingPage>("Content/Hero/Angle"); }
    static std::string Hint() { return TextIn<FovSettingPage>("Content/Hero/Hint"); }
    // The angle buttons drawn as selected.
    static std::vector<int> Highlighted() {
        std::vector<int> out;
        auto* page = Live<FovSettingPage>();
        for (size_t i = 0; page && i < page->fovSettingButtons.size(); ++i) {
            auto* b = page->fovSettingButtons[i].Get();
            auto* image = b ? b->GetComponent<Runtime::Image>() : nullptr;
            if (image && image->color == page->buttonBgColors[1])
                out.push_back(page->angleValues[i]);
        }
        return out;
    }
    int IconIndex() const {
        auto* page = Live<FovSettingPage>();
        auto* icon = page ? page->fovIcon.Get() : nullptr;
        for (size_t i = 0; icon && i < page->fovIconSprites.size(); ++i)
            if (icon->sprite == page->fovIconSprites[i])
                return static_cast<int>(i);
        return -1;
    }
};

} // namespace

// The expected hints fit whole steps of 15 degrees below 90, cut toward zero, at 10% a step: 46
// leaves 44, which is 2 steps and 20%; 104 is 14 past, no full step and no hint; 105 gives -10%.
TEST(FovSettingPageRules, AngleTextsIconsAndHints) {
    struct Case {
        uint16_t tenths;
        int degrees;
        int icon;
        const char* hint;
    };
    // 445 and 455 pin the rounding of halves to the even degree: 44.5 becomes 44 and 45.5 becomes
    // 46. The first also lies just under the change from icon 0 to icon 1 at 45.
    const Case cases[] = {
        {300, 30, 0, "Precision up 40%"},    {450, 45, 1, "Precision up 30%"},
        {500, 50, 1, "Precision up 20%"},    {600, 60, 2, "Precision up 20%"},
        {750, 75, 3, "Precision up 10%"},    {900, 90, 4, ""},
        {0, 0, 0, "Precision up 60%"},       {445, 44, 0, "Precision up 30%"},
        {455, 46, 1, "Precision up 20%"},    {1040, 104, 4, ""},
        {1050, 105, 4, "Precision up -10%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tenths);
        const int degrees = FovSettingPage::WholeDegrees(c.tenths);
        EXPECT_EQ(degrees, c.degrees);
        EXPECT_EQ(FovSettingPage::IconIndex(degrees, 5), c.icon);
        EXPECT_EQ(FovSettingPage::HintText("Precision up {0}", degrees), c.hint);
    }
    EXPECT_EQ(FovSettingPage::IconIndex(60, 0), -1);
}

TEST_F(FovPage, ChoosingAnAngleThenCancelWritesItAndThenTheOpeningAngle) {
    device->registers[0x40] = U16(300);
    ASSERT_TRUE(OpenBle());
    ASSERT_NE(OpenFov(), nullptr);
    EXPECT_TRUE(FovSettingPage::IsSettingPageActive());
    EXPECT_EQ(Angle(), "30°");
    EXPECT_EQ(Hint(), "Precision up 40%");
    EXPECT_EQ(Highlighted(), std::vector<int>{30});

    const size_t syncs = ConfigSyncs();
    TapIn<FovSettingPage>("Content/Angle45");
    EXPECT_EQ(Angle(), "45°");
    ASSERT_TRUE(StepUntil([this] { return Writes(0x40).size() == 1; }, 30));
    // The wait above ends at the first write; the extra second gives the snapshot and the cloud
    // sync time to follow.
    StepSeconds(1);
    EXPECT_EQ(Writes(0x40)[0], U16(450));
    EXPECT_EQ(Snapshot().fov_angle, 450);
    EXPECT_EQ(ConfigSyncs(), syncs + 1); // the BLE change goes to the cloud copy

    const size_t reads = Reads(0x40);
    TapIn<FovSettingPage>("Content/CancelButton");
    ASSERT_TRUE(StepUntil([] { return Live<FovSettingPage>() == nullptr; }, 50));
    // The second write is the restore: Cancel sends 300, the angle read at opening, although 450
    // had been accepted.
    ASSERT_EQ(Writes(0x40).size(), 2u);
    EXPECT_EQ(Writes(0x40)[1], U16(300));
    EXPECT_EQ(Snapshot().fov_angle, 300);
    EXPECT_FALSE(FovSettingPage::IsSettingPageActive());
    // One refresh read for the home page, whose receiver shows the answer again.
    ASSERT_TRUE(StepUntil([&] { return Reads(0x40) == reads + 1 && Controls()->fovDegrees == 30; }, 30));
    StepSeconds(1);
    EXPECT_EQ(Reads(0x40), reads + 1);
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(Relayed().empty());
}

TEST_F(FovPage, ReportedAnglesAreDrawnAsTheDeviceSaysAndCancelWithoutChangeWritesNothing) {
    struct Case {
        uint16_t tenths;
        const char* text;
        int icon;
        const char* hint;
        std::vector<int> highlighted;
    };
    // Of these angles only 90 has a button to highlight; 50°, 0° and 46° must not light the
    // nearest one.
    const Case cases[] = {
        {500, "50°", 1, "Precision up 20%", {}},
        {0, "0°", 0, "Precision up 60%", {}},
        {900, "90°", 4, "", {90}},
        {455, "46°", 1, "Precision up 20%", {}},
    };
    ASSERT_TRUE(OpenBle(false));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The page reads the register when it opens, so the value goes in first. Waiting for the
        // page to close at the end of the row makes the next opening a fresh read.
        device->registers[0x40] = U16(c.tenths);
        ASSERT_NE(OpenFov(), nullptr);
        EXPECT_EQ(Angle(), c.text);
        EXPECT_EQ(IconIndex(), c.icon);
        EXPECT_EQ(Hint(), c.hint);
        EXPECT_EQ(Highlighted(), c.highlighted);
        driver.PressBack(); // Cancel: nothing changed, nothing written
        ASSERT_TRUE(StepUntil([] { return Live<FovSettingPage>() == nullptr; }, 30));
    }
    EXPECT_TRUE(Writes(0x40).empty());
}

TEST_F(FovPage, ARejectedChangeReturnsToTheLastAcceptedAngleWithoutAToast) {
    device->registers[0x40] = U16(300);
    ASSERT_TRUE(OpenBle(false));
    ASSERT_NE(OpenFov(), nullptr);
    TapIn<FovSettingPage>("Content/Angle60");
    StepSeconds(1);
    // The rule is added only after 60 was accepted, so the refusal of 90 has a last good angle,
    // 600, that differs from the opening 300.
    sim->AddReplyRule(0x40, {.status = 1});
    TakeToast();
    TapIn<FovSettingPage>("Content/Angle90");
    StepSeconds(1);
    EXPECT_EQ(Angle(), "60°"); // the successful change, not the opening angle
    EXPECT_EQ(Highlighted(), std::vector<int>{60});
    EXPECT_EQ(TakeToast(), "");
    EXPECT_EQ(Snapshot().fov_angle, 600);

    // The laser: the button changes only after the device has accepted.
    auto* page = Live<FovSettingPage>();
    ASSERT_NE(page, nullptr);
    // This rule answers one write: the first tap is refused and leaves the switch off, the second
    // is accepted and turns it on.
    sim->AddReplyRule(0x28, {.status = 1});
    TapIn<FovSettingPage>("Content/LaserCard/Laser/Toggle");
    StepSeconds(1);
    EXPECT_FALSE(page->vllEnabled);
    TapIn<FovSettingPage>("Content/LaserCard/Laser/Toggle");
    StepSeconds(1);
    EXPECT_TRUE(page->vllEnabled);
    EXPECT_EQ(Writes(0x28).back(), std::vector<uint8_t>{1});
    EXPECT_EQ(Snapshot().laser_visible_enable, true);

    // Confirm keeps what the device has; Cancel would restore only the angle.
    TapIn<FovSettingPage>("Content/ConfirmButton");
    ASSERT_TRUE(StepUntil([] { return Live<FovSettingPage>() == nullptr; }, 30));
    // The two writes are the accepted 60 and the refused 90; Confirm adds none.
    EXPECT_EQ(Writes(0x40).size(), 2u);
}

TEST_F(FovPage, CloudOnlyReadsTheSnapshotAndWritesThroughTheRelayWithoutASync) {
    ASSERT_TRUE(OpenCloudOnly());
    // No link means no register read, so the opening state is seeded in the snapshot before the
    // page opens.
    Snapshot().fov_angle = 600;
    Snapshot().laser_visible_enable = true;
    ASSERT_NE(OpenFov(), nullptr);
    EXPECT_EQ(Angle(), "60°");
    EXPECT_TRUE(Live<FovSettingPage>()->vllEnabled);
    const size_t syncs = ConfigSyncs();
    const size_t before = Relayed().size();

    TapIn<FovSettingPage>("Content/Angle75");
    ASSERT_TRUE(StepUntil([&] { return Relayed().size() == before + 1 && !Busy(); }, 50));
    EXPECT_EQ(Relayed().back(), HomePageRelay::CommandText(0x40, U16(750)));
    EXPECT_EQ(Snapshot().fov_angle, 750);

    // A failed relay: toast "100292" and the screen back to the last accepted angle.
    server.Faults().Add("POST", "/api/v1/device/command", RelayRefused());
    TakeToast();
    const size_t posts = Requests("POST", "/api/v1/device/command");
    TapIn<FovSettingPage>("Content/Angle30");
    ASSERT_TRUE(
        StepUntil([&] { return Requests("POST", "/api/v1/device/command") == posts + 1 && !Busy(); }, 50));
    StepSeconds(0.5);
    EXPECT_EQ(TakeToast(), "Remote command failed");
    EXPECT_EQ(Angle(), "75°");

    // Cancel restores the opening angle through the relay and closes.
    TapIn<FovSettingPage>("Content/CancelButton");
    ASSERT_TRUE(StepUntil([this] { return Live<FovSettingPage>() == nullptr && !Busy(); }, 50));
    EXPECT_EQ(Relayed().back(), HomePageRelay::CommandText(0x40, U16(600)));
    EXPECT_EQ(Snapshot().fov_angle, 600);
    // Neither the accepted change nor the restore starts a config sync here, unlike the BLE path,
    // where a change adds one.
    EXPECT_EQ(ConfigSyncs(), syncs);
    EXPECT_TRUE(Writes(0x40).empty());
    StepSeconds(0.5);
    EXPECT_EQ(Controls()->fovDegrees, 60); // the home page's refresh from the snapshot
}

TEST_F(FovPage, WithoutALinkOrTheCloudTheReadAndChangesAreRefusedWithoutAStuckOverlay) {
    ASSERT_TRUE(OpenHome({.devicePresent = false, .online = false}));
    StepSeconds(2);
    Unlock();
    TakeToast();
    // The home page's field-of-view button (its controls are dimmed without a link).
    Page()->ShowFovSettingPage();
    ASSERT_TRUE(StepUntil([] { return Live<FovSettingPage>() != nullptr; }, 20));
    StepSeconds(1);
    EXPECT_EQ(TakeToast(), "Device not connected");
    // A failed read must also release the busy overlay, or it would stay over the angle button
    // that is tapped next.
    EXPECT_FALSE(Busy());
    TapIn<FovSettingPage>("Content/Angle45");
    StepSeconds(1);
    EXPECT_EQ(TakeToast(), "Device not connected");
    // The refused change must not leave a value in the snapshot that no device accepted.
    EXPECT_FALSE(Snapshot().fov_angle.has_value());
    EXPECT_TRUE(Relayed().empty());
    // Cancel has something to restore but cannot send it: the page stays; Confirm closes it.
    driver.PressBack();
    StepSeconds(1);
    EXPECT_NE(Live<FovSettingPage>(), nullptr);
    EXPECT_FALSE(Busy());
    TapIn<FovSettingPage>("Content/ConfirmButton");
    ASSERT_TRUE(StepUntil([] { return Live<FovSettingPage>() == nullptr; }, 20));
    EXPECT_FALSE(FovSettingPage::IsSettingPageActive());
}
