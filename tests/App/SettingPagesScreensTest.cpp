/*
 * Opens four setting pages from the home page in Chinese and English, fails on text that overflows
 * its rectangle and saves a picture of each state. Language and device registers are set before
 * OpenBle, because the app and its pages read them as they open. Each page is closed before the
 * next, since OpenFromHome starts from a row of the home page.
 */
#include "App/SettingRig.h"
#include "UI/Pages/HomePage/FovSettingPage.h"
#include "UI/Pages/HomePage/LensSettingPage.h"
#include "UI/Pages/HomePage/LightSettingPage.h"
#include "UI/Pages/HomePage/SafetySettingPage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Zove::UI::Pages;

struct ScreenCase {
    const char* name;
    int language; // 0 Chinese, 1 English
};

class SettingPagesScreens : public SettingRig, public ::testing::WithParamInterface<ScreenCase> {
protected:
    // The shown texts of the app that do not fit their rectangles.
    static std::vector<std::string> Overflowing() {
        std::vector<std::string> out;
        // Brings the layout up to date first, or Fits() could judge rectangles from before the
        // last change.
        Runtime::Canvas::ForceUpdateCanvases();
        for (auto* text : Page()->GetObject().GetComponentsInChildren<Runtime::Text>())
            if (text->IsActiveAndEnabled() && !text->GetObject().IsDestroying() && !text->text.empty() &&
                !text->Fits())
                out.push_back(text->GetObject().Path() + " \"" + text->text + "\"");
        return out;
    }

    void Shoot(const std::string& state) {
        EXPECT_TRUE(Overflowing().empty()) << state << ": " << ::testing::PrintToString(Overflowing());
        const auto folder = std::filesystem::path(ZOVE_BUILT_SHIPPED_DIR).parent_path() / "screenshots";
        std::filesystem::create_directories(folder);
        // Invalidating and stepping once with no time passing draws a new frame without moving
        // animations on.
        display->Invalidate();
        driver.Step(1, 0.0);
        EXPECT_TRUE(display->SaveScreenshot(
            folder / ("settings-" + state + (GetParam().language ? "-en" : "-zh") + ".png")));
    }

    template <typename P> void Close() {
        driver.PressBack();
        // Live ignores hidden templates and objects being destroyed, so neither holds up this
        // wait.
        ASSERT_TRUE(StepUntil([] { return Live<P>() == nullptr; }, 50));
        StepSeconds(0.5);
    }
};

} // namespace

TEST_P(SettingPagesScreens, EveryPageInBothLanguagesWithoutOverflow) {
    Platform::Preferences::Instance().SetInt("LanguageType", GetParam().language + 1);
    // U16 puts the low byte first: 600 is 0x0258 and becomes {0x58, 0x02}.
    device->registers[0x40] = U16(600);
    device->registers[0x41] = {45, 0, 45, 0};
    device->registers[0x26] = {1, 0, 1};
    device->registers[0x51] = {1, 2};
    device->registers[0x28] = {1};
    ASSERT_TRUE(OpenBle(false));

    ASSERT_NE(OpenFromHome<FovSettingPage>("Fov"), nullptr);
    Shoot("fov");
    Close<FovSettingPage>();

    ASSERT_NE(OpenFromHome<LensSettingPage>("Distance"), nullptr);
    Shoot("distance");
    TapIn<LensSettingPage>("Content/Hero/Unit");
    StepSeconds(0.5);
    Shoot("distance-imperial");
    // The second tap switches the unit back before the page is left.
    TapIn<LensSettingPage>("Content/Hero/Unit");
    Close<LensSettingPage>();

    ASSERT_NE(OpenFromHome<LightSettingPage>("Light"), nullptr);
    Shoot("light");
    TapIn<LightSettingPage>("Content/Card/Type");
    StepSeconds(0.5);
    Shoot("light-type-sheet");
    // The type sheet is still open here, and a single press of back is expected to end the whole
    // page.
    Close<LightSettingPage>();

    ASSERT_NE(OpenFromHome<SafetySettingPage>("Safety"), nullptr);
    Shoot("safety");
    Close<SafetySettingPage>();
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingPagesScreens,
                         ::testing::Values(ScreenCase{"zh", 0}, ScreenCase{"en", 1}),
                         [](const auto& info) { return std::string(info.param.name); });
