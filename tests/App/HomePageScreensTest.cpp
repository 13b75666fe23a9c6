#include "App/HomeRig.h"
#include "App/TextOverflow.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct ScreenCase {
    const char* name;
    HomeOptions options;
    int language; // 0 Chinese, 1 English
};

class HomePageScreens : public HomeRig, public ::testing::WithParamInterface<ScreenCase> {
protected:
    void SetUp() override {
        HomeRig::SetUp();
        if (HasFatalFailure())
            return;
        // The shipped home page itself, not the rig's bare one.
        std::filesystem::copy_file(ZOVE_BUILT_SHIPPED_DIR "/home.ab", shipped / "home.ab",
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

} // namespace

TEST_P(HomePageScreens, DrawsEveryStateInBothLanguagesWithoutOverflow) {
    const auto& c = GetParam();
    Platform::Preferences::Instance().SetInt("LanguageType", c.language + 1);
    ASSERT_TRUE(OpenHome(c.options));
    if (c.options.devicePresent && c.options.withDevice) {
        ASSERT_TRUE(UntilBleReady());
    } else if (c.options.online) {
        ASSERT_TRUE(StepUntil([] { return Controls() && Controls()->controlsEnabled; }, 3000));
    }
    StepSeconds(2);
    Page()->LockButtonPlane->SetActive(false);
    StepSeconds(1);

    std::vector<std::string> overflowing;
    Overflowing(Page()->GetObject(), "", overflowing);
    EXPECT_TRUE(overflowing.empty()) << ::testing::PrintToString(overflowing);

    const auto folder = std::filesystem::path(ZOVE_BUILT_SHIPPED_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    display->Invalidate();
    driver.Step(1, 0.0);
    EXPECT_TRUE(display->SaveScreenshot(
        folder / (std::string("home-") + c.name + (c.language ? "-en" : "-zh") + ".png")));
}

INSTANTIATE_TEST_SUITE_P(
    States, HomePageScreens,
    ::testing::Values(ScreenCase{"ble", {.devicePresent = true, .online = false}, 0},
                      ScreenCase{"ble", {.devicePresent = true, .online = false}, 1},
                      ScreenCase{"cloud", {.devicePresent = false, .online = true}, 0},
                      ScreenCase{"cloud", {.devicePresent = false, .online = true}, 1},
                      ScreenCase{"nodevice", {.devicePresent = false, .withDevice = false}, 0},
                      ScreenCase{"nodevice", {.devicePresent = false, .withDevice = false}, 1}),
    [](const auto& info) { return std::string(info.param.name) + (info.param.language ? "En" : "Zh"); });
