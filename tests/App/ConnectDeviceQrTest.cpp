/*
 * Tests the add-device page's QR scanner with rendered camera frames, and checks each step's
 * layout in both languages. A label is put before the scripted camera, the scanner opens from its
 * button, and the address read from the label takes the place of a tapped row. From there it
 * follows the same connect path, unless the device is already owned or never appears. The screen
 * test walks through the steps in order and saves a picture of each.
 */
#include "App/ConnectRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Sub = Zove::UI::Pages::ConnectDevicePageCtrl::SubPage;

class ConnectDeviceQr : public ConnectRig {
protected:
    // Shows the label to the camera and opens the scanner from its button.
    void ScanLabel(const std::string& label) {
        // The frame is set before the scanner opens, so the label is there from the first picture
        // it takes.
        camera->Show(1920, 1080, FrameWithLabel(1920, 1080, label));
        Tap("List/Content/ScanQr");
        ASSERT_TRUE(Find("QrPlane")->ActiveSelf());
    }
};

class ConnectDeviceScreens : public ConnectRig, public ::testing::WithParamInterface<int> {};

} // namespace

TEST_F(ConnectDeviceQr, ALabelReadByTheCameraConnectsTheDeviceItNames) {
    ASSERT_TRUE(OpenConnect());
    // Lower-case hex behind a serial number field still has to give the address in the form of
    // MAC.
    ScanLabel("SN:ZV-0001;mac:a4:c1:38:0f:22:9b");
    ASSERT_TRUE(StepUntil([] { return Shown() == Sub::Wifi; }));
    EXPECT_FALSE(Find("QrPlane")->ActiveSelf());
    EXPECT_EQ(Connect()->nowDeviceMac, MAC);
    EXPECT_EQ(server.State().FindDevice(MAC)->ownerId, userId);
}

TEST_F(ConnectDeviceQr, ALabelOfAnOwnedDeviceIsRefused) {
    ASSERT_TRUE(OpenConnect());
    auto& owned = Zove::Managers::DataManager::Instance()->OwnedDevices;
    owned.emplace_back();
    owned.back().ble_mac = MAC;
    // The same kind of address without colons must match the owned entry too.
    ScanLabel("MAC:A4C1380F229B");
    ASSERT_TRUE(StepUntil([this] { return ToastCount(Language("100287")) > 0; }));
    EXPECT_FALSE(Find("QrPlane")->ActiveSelf());
    EXPECT_EQ(Shown(), Sub::DeviceList);
    EXPECT_FALSE(bt->IsConnected());
    // The refusal comes before the cloud or the device is contacted.
    EXPECT_EQ(server.Requests().Count("POST", "/api/v1/device/bind"), 0u);
}

TEST_F(ConnectDeviceQr, ALabelOfADeviceThatNeverShowsUpEndsOnTheErrorPage) {
    ASSERT_TRUE(OpenConnect());
    ScanLabel("MAC:0A0B0C0D0E0F");
    // The twelve digits are brought into colon form before they are used as the scan target.
    ASSERT_TRUE(StepUntil([] { return Connect()->nowDeviceMac == "0A:0B:0C:0D:0E:0F"; }));
    EXPECT_TRUE(Busy());
    EXPECT_EQ(bt->aimMac, "0A:0B:0C:0D:0E:0F");
    // At 0.1 s a frame, 150 frames are 15 s of app time, enough for the 10 s scan to run out.
    ASSERT_TRUE(StepUntil([] { return Shown() == Sub::Error; }, 150)) << "within the 10 s aim scan";
    EXPECT_EQ(TextAt("Error/Content/提示"), Language("100069"));
    EXPECT_TRUE(bt->aimMac.empty());
    EXPECT_FALSE(Busy());
}

TEST_P(ConnectDeviceScreens, EveryStepInBothLanguagesWithoutOverflow) {
    const int language = GetParam();
    // The stored value is one above the parameter: 0 is saved as 1 and 1 as 2. It must be set
    // before the app launches inside OpenConnect.
    Platform::Preferences::Instance().SetInt("LanguageType", language + 1);
    ASSERT_TRUE(OpenConnect());
    StepSeconds(0.5);
    Screenshot("list", language);

    // A readable code without a device address keeps the scanner open, so it can be photographed
    // and closed by hand.
    camera->Show(1920, 1080, FrameWithLabel(1920, 1080, "https://zove.example/not-a-label"));
    Tap("List/Content/ScanQr");
    ASSERT_TRUE(StepUntil([] {
        return Connect()->GetObject().GetComponentInChildren<Zove::UI::Pages::ScanQRcode>()->isScanning;
    }));
    StepSeconds(0.3);
    Screenshot("scanner", language);
    Tap("QrPlane/Close");
    ASSERT_FALSE(Find("QrPlane")->ActiveSelf());

    ASSERT_TRUE(ConnectUntil(Sub::Wifi));
    Find("Wifi/Content/Password/Field")->GetComponent<Runtime::InputField>()->SetText("password1");
    StepSeconds(0.3);
    Screenshot("wifi", language);
    Connect()->OnWifiConfirmClick();
    ASSERT_TRUE(StepUntil([] { return Shown() == Sub::Fingerprint; }, 100));
    Tap("Fingerprint/Content/Setup");
    ASSERT_TRUE(StepUntil([] { return Find("Fingerprint/Content/Tip")->ActiveSelf(); }, 200));
    StepSeconds(0.3);
    Screenshot("fingerprint", language);
    Tap("Fingerprint/Content/Skip");
    ASSERT_TRUE(StepUntil([] { return Shown() == Sub::Success; }, 200));
    StepSeconds(0.3);
    Screenshot("success", language);

    // The error page is opened directly, with its text key set first, because the walk above ends
    // in success.
    Connect()->errorTip = "100331";
    Connect()->ShowErrorPage();
    StepSeconds(0.3);
    Screenshot("error", language);
}

INSTANTIATE_TEST_SUITE_P(Languages, ConnectDeviceScreens, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "En" : "Zh"; });
