/*
 * Tests the fill light and safety pages over BLE and through the cloud relay. Each change on
 * screen sends a whole record, so the tests check that the fields the user did not touch go out
 * with the right values. An accepted write changes the snapshot; a refused one must leave the
 * snapshot alone and put the screen back to the last accepted state. Closing a page makes the home
 * page take the values again, from the device or from the snapshot.
 */
#include "App/SettingRig.h"
#include "UI/Components/MutiSelectPage.h"
#include "UI/Components/Switch.h"
#include "UI/Pages/HomePage/HomePageRelay.h"
#include "UI/Pages/HomePage/LightSettingPage.h"
#include "UI/Pages/HomePage/SafetySettingPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The cloud answers that the device did not take the frame.
ZoveCloud::FaultAction RelayRefused() {
    // The HTTP status and the outer code both say 200; only `success` inside `data` carries the
    // refusal. The request thus counts as delivered, and the page has to look at the inner result.
    return ZoveCloud::FaultAction::Reply(
        200, R"({"code":200,"message":"ok","data":{"success":false,"message":"refused"}})");
}

using Zove::UI::Components::MutiSelectPage;
using Zove::UI::Components::Switch;
using Zove::UI::Pages::HomePageRelay;
using Zove::UI::Pages::LightSettingPage;
using Zove::UI::Pages::SafetySettingPage;

class LightAndSafety : public SettingRig {
protected:
    // Picks option `index` of the sheet open on a page and confirms it.
    template <typename P> void Choose(int index) {
        // A failed ASSERT in here ends only this helper; the calling test goes on with its next
        // line.
        auto* page = Live<P>();
        ASSERT_NE(page, nullptr);
        MutiSelectPage* sheet = nullptr;
        // Sheets that are hidden or already being destroyed are passed over, since one closed a
        // moment ago may still hang in the tree. If several remain, the last one found is used.
        for (auto* s : page->GetObject().template GetComponentsInChildren<MutiSelectPage>())
            if (s->GetObject().ActiveInHierarchy() && !s->GetObject().IsDestroying())
                sheet = s;
        ASSERT_NE(sheet, nullptr) << "no sheet open";
        Tap(&sheet->options[static_cast<size_t>(index)]->GetObject());
        Tap(&sheet->confirmBtn->GetObject());
        // Gives the write and its answer time to come through before the caller checks them.
        StepSeconds(1);
    }
    // Needs the light page to be open, since the result of Live is used without a check.
    static bool LightOn() { return Live<LightSettingPage>()->switchLight->isOn; }
};

} // namespace

TEST_F(LightAndSafety, FillLightReadsWritesTheWholeRecordAndFallsBackOnARefusal) {
    device->registers[0x26] = {1, 1, 2}; // on, white, high
    ASSERT_TRUE(OpenBle());
    ASSERT_NE(OpenFromHome<LightSettingPage>("Light"), nullptr);
    EXPECT_TRUE(LightSettingPage::IsSettingPageActive());
    EXPECT_TRUE(LightOn());
    EXPECT_EQ(TextIn<LightSettingPage>("Content/Card/Type/Value"), "White");
    EXPECT_EQ(TextIn<LightSettingPage>("Content/Card/Intensity/Value"), "High");
    const size_t syncs = ConfigSyncs();

    // Type to infrared, accepted.
    TapIn<LightSettingPage>("Content/Card/Type");
    Choose<LightSettingPage>(0);
    ASSERT_EQ(Writes(0x26).size(), 1u);
    // Only the middle byte changes, from white (1) to infrared (0); on and high go out again as
    // they were read.
    EXPECT_EQ(Writes(0x26)[0], (std::vector<uint8_t>{1, 0, 2}));
    EXPECT_EQ(TextIn<LightSettingPage>("Content/Card/Type/Value"), "Infrared");
    EXPECT_EQ(Snapshot().fill_light_type, "INFRARED");
    EXPECT_EQ(Snapshot().fill_light_intensity, "HIGH");
    EXPECT_EQ(ConfigSyncs(), syncs + 1);

    // Intensity to low, refused: the screen shows infrared and high again.
    sim->AddReplyRule(0x26, {.status = 1});
    TapIn<LightSettingPage>("Content/Card/Intensity");
    Choose<LightSettingPage>(0);
    // Writes lists what was sent, refused or not. The refused {1, 0, 0} is therefore found here
    // while the device's register keeps its old bytes.
    EXPECT_EQ(Writes(0x26).back(), (std::vector<uint8_t>{1, 0, 0}));
    EXPECT_EQ(device->registers[0x26], (std::vector<uint8_t>{1, 0, 2})); // refused: unchanged
    EXPECT_EQ(TextIn<LightSettingPage>("Content/Card/Intensity/Value"), "High");
    EXPECT_EQ(Snapshot().fill_light_intensity, "HIGH");

    // Confirming a sheet unchanged writes the same record again; the switch writes off.
    TapIn<LightSettingPage>("Content/Card/Type");
    Choose<LightSettingPage>(0);
    // This also shows that the refusal reset the value the page holds and not just its label: with
    // low still remembered, the record would be {1, 0, 0}.
    EXPECT_EQ(Writes(0x26).back(), (std::vector<uint8_t>{1, 0, 2}));
    TapIn<LightSettingPage>("Content/Card/Power/Switch");
    StepSeconds(1);
    // Switching off clears the first byte only, so the type and the level are kept for the next
    // time the light is on.
    EXPECT_EQ(Writes(0x26).back(), (std::vector<uint8_t>{0, 0, 2}));
    EXPECT_EQ(Snapshot().fill_light_enable, false);

    // The top bar's back closes it; the home page reads the light again.
    const size_t reads = Reads(0x26);
    TapIn<LightSettingPage>("TopBar/Back");
    ASSERT_TRUE(StepUntil([] { return Live<LightSettingPage>() == nullptr; }, 30));
    EXPECT_FALSE(LightSettingPage::IsSettingPageActive());
    ASSERT_TRUE(StepUntil([&] { return Reads(0x26) == reads + 1; }, 30));
    StepSeconds(1);
    EXPECT_EQ(Controls()->lightOn, false);
    EXPECT_FALSE(Busy());
}

TEST_F(LightAndSafety, FillLightCloudOnlyParsesTheSnapshotIgnoringCase) {
    ASSERT_TRUE(OpenCloudOnly());
    struct Case {
        const char* type;
        const char* intensity;
        const char* shownType;
        const char* shownIntensity;
    };
    // "white" and "Low" match despite their case, while the unknown "bogus" falls back to Medium.
    const Case cases[] = {{"white", "bogus", "White", "Medium"}, {"INFRARED", "Low", "Infrared", "Low"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Set before each opening, as the page takes these values when it opens.
        Snapshot().fill_light_enable = true;
        Snapshot().fill_light_type = c.type;
        Snapshot().fill_light_intensity = c.intensity;
        ASSERT_NE(OpenFromHome<LightSettingPage>("Light"), nullptr);
        EXPECT_EQ(TextIn<LightSettingPage>("Content/Card/Type/Value"), c.shownType);
        EXPECT_EQ(TextIn<LightSettingPage>("Content/Card/Intensity/Value"), c.shownIntensity);
        // Back to the home page after each round, because the next one opens the page from its row
        // there.
        driver.PressBack();
        ASSERT_TRUE(StepUntil([] { return Live<LightSettingPage>() == nullptr; }, 30));
    }
    Snapshot().fill_light_type.reset();
    Snapshot().fill_light_intensity.reset();
    ASSERT_NE(OpenFromHome<LightSettingPage>("Light"), nullptr);
    const size_t syncs = ConfigSyncs();
    TapIn<LightSettingPage>("Content/Card/Power/Switch");
    ASSERT_TRUE(StepUntil([this] { return !Relayed().empty() && !Busy(); }, 50));
    // The light was left on by the last case, so the tap sends off. The two missing values go out
    // as their defaults, infrared (0) and medium (1).
    EXPECT_EQ(Relayed().back(), HomePageRelay::CommandText(0x26, std::vector<uint8_t>{0, 0, 1}));
    EXPECT_EQ(Snapshot().fill_light_enable, false);
    // The default type lands in the snapshot too: after the reset above there was none.
    EXPECT_EQ(Snapshot().fill_light_type, "INFRARED");
    EXPECT_EQ(ConfigSyncs(), syncs);
    driver.PressBack();
    ASSERT_TRUE(StepUntil([] { return Live<LightSettingPage>() == nullptr; }, 30));
    StepSeconds(0.5);
    EXPECT_EQ(Controls()->lightOn, false); // the home page's refresh from the snapshot
}

TEST_F(LightAndSafety, SafetyReadsCameraThenRadarAndRadarWritesKeepTheFixedValues) {
    device->registers[0x51] = {1, 2};        // camera on, high
    device->registers[0x50] = {0, 0, 30, 0}; // radar off, low, 3.0 m
    ASSERT_TRUE(OpenBle());
    ASSERT_NE(OpenFromHome<SafetySettingPage>("Safety"), nullptr);
    EXPECT_TRUE(Live<SafetySettingPage>()->visualDetectionSwitch->isOn);
    EXPECT_EQ(TextIn<SafetySettingPage>("Content/Card/VisualSensitivity/Value"), "High");
    EXPECT_EQ(TextIn<SafetySettingPage>("Content/Card/RadarSensitivity/Value"), "Low");

    TapIn<SafetySettingPage>("Content/Card/RadarSensitivity");
    Choose<SafetySettingPage>(1);
    ASSERT_EQ(Writes(0x50).size(), 1u);
    // The device held {0, 0, 30, 0}, yet choosing medium sends on and a distance of 10, which is
    // 1.0 m, along with level 1. Neither the radar's off state nor its 3.0 m survives the write.
    EXPECT_EQ(Writes(0x50)[0], (std::vector<uint8_t>{1, 1, 10, 0}));
    EXPECT_EQ(Snapshot().radar_enable, true);
    EXPECT_EQ(Snapshot().radar_sensitivity, "MEDIUM");
    EXPECT_EQ(Snapshot().radar_safe_distance, 10);

    // Camera off accepted, then its sensitivity refused: off stays, the level returns.
    TapIn<SafetySettingPage>("Content/Card/Visual/Switch");
    StepSeconds(1);
    // The level 2 read at opening goes out with the switch, so turning the camera off does not
    // lose it.
    EXPECT_EQ(Writes(0x51).back(), (std::vector<uint8_t>{0, 2}));
    sim->AddReplyRule(0x51, {.status = 1});
    TapIn<SafetySettingPage>("Content/Card/VisualSensitivity");
    Choose<SafetySettingPage>(0);
    // The page falls back to the last accepted record {0, 2}, not to the {1, 2} it opened with:
    // the switch stays off and the level is high again.
    EXPECT_FALSE(Live<SafetySettingPage>()->visualDetectionSwitch->isOn);
    EXPECT_EQ(TextIn<SafetySettingPage>("Content/Card/VisualSensitivity/Value"), "High");
    EXPECT_EQ(Snapshot().visual_detect_enable, false);
    EXPECT_EQ(Snapshot().visual_sensitivity, "HIGH");

    // A refused switch goes back on screen.
    sim->AddReplyRule(0x51, {.status = 1});
    // The camera is off by now, so this tap asks for on, and the refusal has to bring the switch
    // back to off.
    TapIn<SafetySettingPage>("Content/Card/Visual/Switch");
    StepSeconds(1);
    EXPECT_FALSE(Live<SafetySettingPage>()->visualDetectionSwitch->isOn);

    // The laser test.
    TakeToast();
    // Earlier toasts were taken off just before, so the one read below belongs to this test.
    TapIn<SafetySettingPage>("Content/TestCard/TestButton");
    StepSeconds(1);
    EXPECT_EQ(device->laserTests, 1);
    EXPECT_EQ(TakeToast(), "Laser test passed");
    EXPECT_FALSE(Busy());

    // Closing over BLE reads the camera for the home page.
    const size_t reads = Reads(0x51);
    driver.PressBack();
    ASSERT_TRUE(StepUntil([] { return Live<SafetySettingPage>() == nullptr; }, 30));
    // Waits for exactly one more read of the camera record, the one that gives the home page its
    // new value.
    ASSERT_TRUE(StepUntil([&] { return Reads(0x51) == reads + 1; }, 30));
    StepSeconds(1);
    EXPECT_EQ(Controls()->safeOn, false);
    EXPECT_FALSE(SafetySettingPage::IsSettingPageActive());
}

TEST_F(LightAndSafety, SafetyCloudOnlyDefaultsToMediumAndRelaysTheLaserTest) {
    ASSERT_TRUE(OpenCloudOnly());
    // With both levels missing from the snapshot, the page has to show a default for each.
    Snapshot().visual_sensitivity.reset();
    Snapshot().radar_sensitivity.reset();
    ASSERT_NE(OpenFromHome<SafetySettingPage>("Safety"), nullptr);
    EXPECT_EQ(TextIn<SafetySettingPage>("Content/Card/VisualSensitivity/Value"), "Medium");
    EXPECT_EQ(TextIn<SafetySettingPage>("Content/Card/RadarSensitivity/Value"), "Medium");

    TakeToast();
    TapIn<SafetySettingPage>("Content/TestCard/TestButton");
    ASSERT_TRUE(StepUntil([this] { return !Relayed().empty() && !Busy(); }, 50));
    StepSeconds(0.5);
    // Without a link the laser test goes out as command 0x56 with the single byte 1.
    EXPECT_EQ(Relayed().back(), HomePageRelay::CommandText(0x56, std::vector<uint8_t>{1}));
    EXPECT_EQ(TakeToast(), "Laser test passed");

    // A failed relay: "100292" from the relay, then "100297".
    server.Faults().Add("POST", "/api/v1/device/command", RelayRefused());
    // A refused command does not join Relayed, as the count of 2 near the end shows, so the wait
    // goes by the requests posted.
    const size_t posts = Requests("POST", "/api/v1/device/command");
    TapIn<SafetySettingPage>("Content/TestCard/TestButton");
    ASSERT_TRUE(
        StepUntil([&] { return Requests("POST", "/api/v1/device/command") == posts + 1 && !Busy(); }, 50));
    StepSeconds(0.5);
    // One failure gives two toasts, the relay's own and then the page's. The first is looked up by
    // its text, since TakeToast returns the later one.
    EXPECT_EQ(ToastCount("Remote command failed"), 1);
    EXPECT_EQ(TakeToast(), "Laser test failed");

    TapIn<SafetySettingPage>("Content/Card/RadarSensitivity");
    Choose<SafetySettingPage>(2);
    ASSERT_TRUE(StepUntil([this] { return Relayed().size() == 2 && !Busy(); }, 50));
    // The relay gets the same kind of record as the BLE link: on and distance 10 are fixed, and
    // only the level, here 2 for high, comes from the choice.
    EXPECT_EQ(Relayed().back(), HomePageRelay::CommandText(0x50, std::vector<uint8_t>{1, 2, 10, 0}));
    EXPECT_EQ(Snapshot().radar_sensitivity, "HIGH");
}
