/*
 * Tours the device information page and its sub-pages by taps, once per language, checking each
 * screen for overflowing text and saving a picture of it. One test does it all in a fixed order,
 * because each step leaves the page in the state the next tap needs. The test parameter decides
 * the language preference, the seeded names and change log, and the picture's file name.
 */
#include "App/DeviceInfoRig.h"
#include "App/TextOverflow.h"
#include "Support/QrFrames.h"
#include "UI/Pages/ConnectDevice/ScanQRcode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class DeviceInfoScreens : public DeviceInfoRig, public ::testing::WithParamInterface<int> {
protected:
    // Checks the texts of the screen and writes it as screenshots/deviceinfo-<state>-<zh|en>.png.
    void Shoot(const char* state) {
        // Half a second of frames runs first, so a page just opened is not judged on its first
        // frame.
        StepSeconds(0.5);
        std::vector<std::string> overflowing;
        Overflowing(Info()->GetObject(), "", overflowing);
        EXPECT_TRUE(overflowing.empty()) << state << ": " << ::testing::PrintToString(overflowing);
        const auto folder = std::filesystem::path(ZOVE_BUILT_SHIPPED_DIR).parent_path() / "screenshots";
        std::filesystem::create_directories(folder);
        display->Invalidate();
        driver.Step(1, 0.0);
        EXPECT_TRUE(display->SaveScreenshot(
            folder / (std::string("deviceinfo-") + state + (GetParam() ? "-en" : "-zh") + ".png")));
    }
    // The path is relative to the device information page, so a nested page is named in full.
    // Since the page is destroyed rather than left by its own button, the back action is restored
    // here.
    void Close(const char* path) {
        Runtime::Object::Destroy(Find(path));
        Info()->RestoreBackAction();
        Step();
    }
};

} // namespace

TEST_P(DeviceInfoScreens, EveryPageInBothLanguagesWithoutOverflow) {
    // Parameter 0 is stored as 1 and gives the -zh pictures, 1 is stored as 2 and gives -en.
    Platform::Preferences::Instance().SetInt("LanguageType", GetParam() + 1);
    ZoveCloud::UserSeed friendSeed;
    friendSeed.email = "bob@zove.test";
    friendSeed.username = GetParam() ? "Bob Stone" : "王小明";
    server.State().SetFirmwareRelease("01.02.04.00", std::string(4096, '\x5a'),
                                      GetParam() ? "Faster aiming; fixes for the fill light."
                                                 : "瞄准更快；修复补光灯问题。");
    ASSERT_TRUE(OpenDeviceInfo({.devicePresent = true}));
    server.State().ShareDevice(MAC, server.State().AddUser(friendSeed));
    Shoot("main");

    Tap("Content/Owner/NameCard/Rename");
    Shoot("rename");
    Close("RenamePage");

    Tap("Content/Owner/Settings/Share");
    Shoot("share");
    // The camera's picture: a card that is not in the frame yet.
    ScriptCamera().Show(1920, 1080, QrFrames::WithLabel(1920, 1080, ""));
    Tap("ShareDevicePage/Content/Form/Scan");
    ASSERT_TRUE(StepUntil([&] {
        auto* scanner = Sub<Zove::UI::Pages::ScanQRcode>("ShareDevicePage/Scanner");
        return scanner && scanner->isScanning;
    }));
    Shoot("share-scanner");
    Tap("ShareDevicePage/Scanner/Close");
    EXPECT_FALSE(Shown("ShareDevicePage/Scanner"));
    Close("ShareDevicePage");

    Tap("Content/Owner/Settings/SharedUsers");
    ASSERT_TRUE(
        StepUntil([&] { return !Busy() && Find("DeviceSharedUserPage/Content/List/Row") != nullptr; }, 100));
    Shoot("sharedusers");
    Close("DeviceSharedUserPage");

    Tap("Content/Owner/Settings/Lcd");
    Shoot("panel");
    Close("LCDSetting");

    Tap("Content/Owner/Reset");
    Tap("ResetTip0/Panel/ConfirmButton");
    Shoot("reset");
    // The second tip is hidden, not confirmed, so the tour goes on with its device.
    Find("ResetTip1")->SetActive(false);

    Tap(ABOUT);
    ASSERT_TRUE(StepUntil([&] { return Find("AboutDevicePage") && !Busy(); }, 100));
    Shoot("about");
    Tap("AboutDevicePage/Content/Info/Wifi");
    Shoot("wifi");
    // Only the Wi-Fi page is closed: the firmware row tapped next lies inside the about page.
    Close("AboutDevicePage/SetWifiPage");
    Tap(FIRMWARE_ROW);
    ASSERT_TRUE(StepUntil(
        [&] { return !Busy() && Shown("AboutDevicePage/FirmwareUpdatePage/Content/Update"); }, 100));
    Shoot("firmware");
    // The panel is put at 40% and the button hidden by hand, so no update has to run for this
    // picture.
    Sub<FirmwareUpdatePage>("AboutDevicePage/FirmwareUpdatePage")->ShowProgressPanel(40);
    Find("AboutDevicePage/FirmwareUpdatePage/Content/Update")->SetActive(false);
    Shoot("firmware-progress");
}

INSTANTIATE_TEST_SUITE_P(Languages, DeviceInfoScreens, ::testing::Values(0, 1),
                         [](const auto& info) { return std::string(info.param ? "En" : "Zh"); });
