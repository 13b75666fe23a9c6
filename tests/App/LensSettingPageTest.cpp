/*
 * Tests the distance page: first its conversions as plain functions, then the page itself over BLE
 * and through the cloud relay. A drag moves a ruler, the ruler at rest writes record 0x41, and the
 * tests compare the bytes sent, the snapshot and the text on screen. Distances travel in tenths of
 * a metre, whichever unit is shown. Accepted BLE writes are followed by a config sync, relayed
 * ones are not.
 */
#include "UI/Pages/HomePage/LensSettingPage.h"
#include "App/SettingRig.h"
#include "UI/Components/SlideSelector.h"
#include "UI/Pages/HomePage/HomePageRelay.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Zove::UI::Pages::HomePageRelay;
using Zove::UI::Pages::LensSettingPage;

class LensPage : public SettingRig {
protected:
    LensSettingPage* OpenLens() { return OpenFromHome<LensSettingPage>("Distance"); }
    static std::string Distance() { return TextIn<LensSettingPage>("Content/Hero/Distance"); }
    // Builds record 0x41: two 16-bit values, low byte first. Halves(30, 40) gives 30, 0, 40, 0;
    // the second half is the aim distance.
    static std::vector<uint8_t> Halves(uint16_t a, uint16_t b) {
        return {static_cast<uint8_t>(a & 0xFF), static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(b & 0xFF),
                static_cast<uint8_t>(b >> 8)};
    }
    // Gives -1 when the page or its icon is absent, a height no check expects, so the comparison
    // fails instead of the test crashing.
    static float IconHeight() {
        auto* page = Live<LensSettingPage>();
        auto* rect = page ? page->lensIconRectTransform.Get() : nullptr;
        return rect ? rect->Size().y : -1.f;
    }
};

} // namespace

TEST(LensSettingPageRules, MetricAndImperialConversionsRoundHalvesToEven) {
    struct Case {
        float metres;
        int feet;
        uint16_t tenths;
        const char* metric;
        float icon;
    };
    // The icon heights follow a line from 231 at 2 m to 281 at 6 m, 12.5 for each metre: 4.572 m
    // gives 231 + 2.572 * 12.5 = 263.15. Beyond either end the height is held, as 0 m and 7.5 m
    // show. Feet are capped at 19 but have no lower limit, and the tenths are not held at all: 7.5
    // m stays 75.
    const Case cases[] = {
        {6.0f, 19, 60, "6.0m", 281.f},                                       // 19.69 ft, capped
        {2.0f, 7, 20, "2.0m", 231.f},                                        // 6.56 ft
        {4.0f, 13, 40, "4.0m", 256.f},                                       // 13.12 ft
        {4.572f, 15, 46, "4.6m", 263.15f}, {2.25f, 7, 22, "2.2m", 234.125f}, // 22.5 tenths: to the even 22
        {2.35f, 8, 24, "2.3m", 235.375f}, // 23.5 tenths (the float is 2.3499999): to the even 24
        {0.0f, 0, 0, "0.0m", 231.f},       {7.5f, 19, 75, "7.5m", 281.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metres);
        EXPECT_EQ(LensSettingPage::FeetShown(c.metres), c.feet);
        EXPECT_EQ(LensSettingPage::Tenths(c.metres), c.tenths);
        EXPECT_EQ(LensSettingPage::DistanceText(c.metres, 0), c.metric);
        // The second argument is the unit: 0 for metres, 1 for feet.
        EXPECT_EQ(LensSettingPage::DistanceText(c.metres, 1), std::to_string(c.feet) + "ft");
        EXPECT_NEAR(LensSettingPage::IconHeight(c.metres), c.icon, 0.01f);
    }
    // 15 on the feet ruler is 4.572 m, which the device takes as 46 tenths and shows as 15 ft.
    EXPECT_NEAR(LensSettingPage::MetresFromFeet(15.f), 4.572f, 1e-4f);
    EXPECT_EQ(LensSettingPage::Tenths(LensSettingPage::MetresFromFeet(15.f)), 46);
    EXPECT_EQ(LensSettingPage::FeetShown(LensSettingPage::MetresFromFeet(15.f)), 15);
    // 6.5 ft is 1.98 m: held at 2 m by the page; 6.5 itself rounds to the even 6.
    EXPECT_EQ(LensSettingPage::FeetShown(6.5f / 3.28084f), 6);
}

TEST_F(LensPage, TheAimHalfIsShownARulerAtRestWritesBothHalvesAndCancelRestores) {
    // The halves differ on purpose: 4.0 m on screen can then only come from the second one.
    device->registers[0x41] = Halves(30, 40);
    ASSERT_TRUE(OpenBle());
    ASSERT_NE(OpenLens(), nullptr);
    EXPECT_EQ(Distance(), "4.0m");
    EXPECT_NEAR(IconHeight(), 256.f, 0.01f);
    EXPECT_FALSE(Live<LensSettingPage>()->GetObject().Find("Content/FeetRuler")->ActiveSelf());

    const size_t syncs = ConfigSyncs();
    // Ten ticks of 0.1 m to the left: 5.0 m.
    DragBy(In<LensSettingPage>("Content/MetreRuler"), -200.f);
    ASSERT_TRUE(StepUntil([this] { return Writes(0x41).size() == 1; }, 30));
    StepSeconds(1);
    EXPECT_EQ(Distance(), "5.0m");
    // The first write already carries the resting value, so nothing was sent for the ticks passed
    // on the way. Both halves get it, although they differed before.
    EXPECT_EQ(Writes(0x41)[0], Halves(50, 50));
    EXPECT_EQ(Snapshot().detection_distance, 50);
    EXPECT_EQ(Snapshot().aim_distance, 50);
    EXPECT_EQ(ConfigSyncs(), syncs + 1);

    // The device refuses the next one: the screen goes back to 5.0 m.
    sim->AddReplyRule(0x41, {.status = 1});
    // Fifteen ticks to the right ask for 3.5 m. That is inside the ruler's range, so the return to
    // 5.0 m comes from the refusal and not from the ruler's end.
    DragBy(In<LensSettingPage>("Content/MetreRuler"), 300.f);
    StepSeconds(1);
    EXPECT_EQ(Distance(), "5.0m");
    // The ruler has to go back along with the text, or the two would disagree and the next drag
    // would start from the refused value.
    EXPECT_NEAR(Live<LensSettingPage>()->slideSelectors[0]->GetValue(), 5.0f, 1e-4f);

    driver.PressBack(); // Cancel
    ASSERT_TRUE(StepUntil([] { return Live<LensSettingPage>() == nullptr; }, 50));
    // Cancel writes the 4.0 m shown at opening into both halves, so the first one ends at 40 and
    // not at its earlier 30.
    EXPECT_EQ(Writes(0x41).back(), Halves(40, 40));
    EXPECT_EQ(Snapshot().detection_distance, 40);
    EXPECT_FALSE(LensSettingPage::IsSettingPageActive());
    EXPECT_FALSE(Busy());
}

TEST_F(LensPage, ImperialRulerWritesMetresAndConfirmUploadsTheUnit) {
    device->registers[0x41] = Halves(30, 30);
    ASSERT_TRUE(OpenBle(false));
    ASSERT_NE(OpenLens(), nullptr);
    TapIn<LensSettingPage>("Content/Hero/Unit");
    EXPECT_EQ(Zove::Managers::DataManager::Instance()->userInfo.unit_system, 1);
    // 3.0 m is 9.84 ft, shown as 10.
    EXPECT_EQ(Distance(), "10ft");
    auto* page = Live<LensSettingPage>();
    EXPECT_TRUE(page->unitStateIcons[3]->ActiveSelf());
    EXPECT_TRUE(page->unitStateIcons[0]->ActiveSelf());
    EXPECT_FALSE(page->unitStateIcons[1]->ActiveSelf());
    EXPECT_FALSE(In<LensSettingPage>("Content/MetreRuler")->ActiveSelf());
    EXPECT_TRUE(Writes(0x41).empty()); // the unit alone goes nowhere yet

    // Five feet to the left: 15 ft, 4.572 m, 46 tenths.
    const float spacing = page->slideSelectors[1]->TickSpacing;
    DragBy(In<LensSettingPage>("Content/FeetRuler"), -5.f * spacing);
    ASSERT_TRUE(StepUntil([this] { return Writes(0x41).size() == 1; }, 30));
    StepSeconds(1);
    EXPECT_EQ(Writes(0x41)[0], Halves(46, 46));
    EXPECT_EQ(Distance(), "15ft");
    EXPECT_EQ(Snapshot().detection_distance, 46);

    const size_t uploads = Requests("PUT", "/api/v1/user/unit-system");
    TapIn<LensSettingPage>("Content/ConfirmButton");
    ASSERT_TRUE(StepUntil([] { return Live<LensSettingPage>() == nullptr; }, 50));
    ASSERT_EQ(Requests("PUT", "/api/v1/user/unit-system"), uploads + 1);
    const auto puts = server.Requests().Matching("PUT", "/api/v1/user/unit-system");
    // The default of -1 makes a body without the field fail the check.
    EXPECT_EQ(nlohmann::json::parse(puts.back().body).value("unit_system", -1), 1);
    StepSeconds(1);
    // 4.5 lies between the 3.0 m held at first and the 4.6 m written, so a value left from before
    // the write fails, and so does none at all.
    EXPECT_EQ(Controls()->lensMetres.value_or(0.f) > 4.5f, true); // the home page read it again
}

TEST_F(LensPage, CloudOnlyWithoutADistanceShowsZeroAndRelaysWrites) {
    ASSERT_TRUE(OpenCloudOnly());
    // The snapshot is set up before the page opens, because without a link the page takes its
    // values from there.
    Snapshot().detection_distance.reset();
    // Starts the laser off, so that the one tap further down has to send 1.
    Snapshot().laser_visible_enable = false;
    ASSERT_NE(OpenLens(), nullptr);
    EXPECT_EQ(Distance(), "0.0m");
    EXPECT_NEAR(IconHeight(), 231.f, 0.01f);
    const size_t syncs = ConfigSyncs();

    DragBy(In<LensSettingPage>("Content/MetreRuler"), -100.f); // from the ruler's lowest 2.0 m: 2.5 m
    // Waits for the overlay to go as well, so that the snapshot is looked at after the command has
    // ended.
    ASSERT_TRUE(StepUntil([this] { return !Relayed().empty() && !Busy(); }, 50));
    EXPECT_EQ(Relayed().back(), HomePageRelay::CommandText(0x41, Halves(25, 25)));
    EXPECT_EQ(Snapshot().detection_distance, 25);
    EXPECT_EQ(ConfigSyncs(), syncs);

    // The laser switch through the relay.
    TapIn<LensSettingPage>("Content/LaserCard/Laser/Toggle");
    ASSERT_TRUE(StepUntil([this] { return Relayed().size() == 2 && !Busy(); }, 50));
    EXPECT_EQ(Relayed().back(), HomePageRelay::CommandText(0x28, std::vector<uint8_t>{1}));
    EXPECT_EQ(Snapshot().laser_visible_enable, true);
}
