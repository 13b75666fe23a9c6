#include "App/DeviceInfoRig.h"
#include "Platform/ScreenAwake.h"
#include "Platform/Wifi/CurrentWifi.h"
#include "Support/QrDecode.h"
#include "Support/QrFrames.h"
#include "UI/Components/QRCodeGenerator.h"
#include "UI/Pages/ConnectDevice/ScanQRcode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Zove::Managers::DataManager;
using Zove::UI::Pages::AboutDevicePage;
using Zove::UI::Pages::DeviceSharedUserPage;

class DeviceInfo : public DeviceInfoRig {
protected:
    // The rig's device owned by another account and shared with the signed-in one.
    bool OpenAsSharedUser(bool devicePresent) {
        StoreSession();
        ZoveCloud::UserSeed owner;
        owner.email = "owner@zove.test";
        owner.pin = "135790";
        ownerId = server.State().AddUser(owner);
        ZoveCloud::DeviceSeed seed;
        seed.bleMac = MAC;
        seed.name = "书房 Zove";
        seed.ownerId = ownerId;
        server.State().AddDevice(seed);
        server.State().ShareDevice(MAC, userId);
        MakeBle(devicePresent);
        Launch();
        if (HasFatalFailure() || !RunStartup() || !StepUntil([&] { return Page() != nullptr; }))
            return false;
        if (devicePresent && !UntilBleReady())
            return false;
        Page()->EnterMoreSettingPage();
        return StepUntil([&] { return Info() && !Busy() && Info()->initActions.empty(); });
    }
    std::string AddFriend(const char* email, const char* name) {
        ZoveCloud::UserSeed seed;
        seed.email = email;
        seed.pin = "112358";
        seed.username = name;
        return server.State().AddUser(seed);
    }
    std::string CloudName() { return server.State().FindDevice(MAC)->name; }
    std::vector<std::string> CloudShares() {
        std::vector<std::string> ids;
        const auto found = server.State().FindDevice(MAC);
        for (const auto& s : found->shares)
            ids.push_back(s.userId);
        return ids;
    }
    // The user names sent to the device in unregister commands.
    std::vector<std::string> Unregistered() {
        std::vector<std::string> names;
        for (const auto& f : device->received)
            if (f.command == 0x08 && f.readWrite == 1) {
                std::string name(f.data.begin(), f.data.end());
                names.push_back(name.substr(0, name.find('\0')));
            }
        return names;
    }
    std::string ownerId;
};

TEST_F(DeviceInfo, OwnerAndSharedLayoutsFollowTheOwnerIdExactly) {
    ASSERT_TRUE(OpenDeviceInfo({.devicePresent = true}));
    EXPECT_TRUE(Info()->isOwner);
    EXPECT_TRUE(Shown("Content/Owner"));
    EXPECT_FALSE(Shown("Content/Shared"));
    EXPECT_EQ(TextAt("Content/Owner/NameCard/Name"), "客厅 Zove");
    // Read over BLE: the device's user list and its light (0x07, then 0x22).
    EXPECT_GT(ReceivedCount(0x07), 0u);
    EXPECT_GT(ReceivedCount(0x22), 0u);
    EXPECT_FALSE(TextAt("Content/Owner/Settings/Rgb/Value").empty());
}

TEST_F(DeviceInfo, RenameIsAcceptedOrRefusedByTheCloudsCode) {
    ASSERT_TRUE(OpenDeviceInfo({.devicePresent = true}));
    // Refused: the reply is a success at HTTP level whose envelope carries an error code.
    server.Faults().Add("PUT", "/api/v1/device/name",
                        ZoveCloud::FaultAction::Reply(200, R"({"code": 603, "message": "无权限"})"));
    Tap("Content/Owner/NameCard/Rename");
    ASSERT_NE(Find("RenamePage"), nullptr);
    TypeInto("RenamePage/Panel/Name", "卧室 Zove");
    Tap("RenamePage/Panel/Confirm");
    ASSERT_TRUE(StepUntil([&] { return !Busy(); }, 100));
    StepSeconds(0.3);
    EXPECT_NE(Find("RenamePage"), nullptr) << "a refused rename keeps the dialog";
    EXPECT_EQ(TextAt("Content/Owner/NameCard/Name"), "客厅 Zove");
    EXPECT_EQ(CloudName(), "客厅 Zove");

    // Accepted: the cloud, the page and the session's device all carry the new name.
    Tap("RenamePage/Panel/Confirm");
    ASSERT_TRUE(StepUntil([&] { return Find("RenamePage") == nullptr; }, 100));
    EXPECT_EQ(CloudName(), "卧室 Zove");
    EXPECT_EQ(TextAt("Content/Owner/NameCard/Name"), "卧室 Zove");
    EXPECT_EQ(DataManager::Instance()->selectedDevice.device_name.value_or(""), "卧室 Zove");
    // The back key leaves the device pages again.
    PressBackAndStep();
    EXPECT_TRUE(StepUntil([&] { return Page() != nullptr; }));
}

TEST_F(DeviceInfo, ShareByTheQrCardTextThenEndItFromTheListAlsoWhenTheLinkDrops) {
    const std::string bob = AddFriend("bob@zove.test", "Bob");
    const std::string cat = AddFriend("cat@zove.test", "Cat");
    const std::string dan = AddFriend("dan@zove.test", "Dan");
    ASSERT_TRUE(OpenDeviceInfo({.devicePresent = true}));

    // Bob's card: its QR text is his id, read back by a scanner that shares no code with ours.
    auto* card = Runtime::Object::Create("Card")->AddComponent<Zove::UI::Components::QRCodeGenerator>();
    auto texture = card->GenerateQRCodeTexture(bob, 256, 256);
    ASSERT_NE(texture, nullptr);
    const auto read = QrDecode::Texture(*texture);
    ASSERT_EQ(read.size(), 1u);

    ASSERT_EQ(read[0], bob);

    // The card, its text with blanks around it, held before the camera: the scanner puts the
    // text in the field as read and goes; the id is trimmed only when sent.
    ScriptCamera().Show(1920, 1080, QrFrames::WithLabel(1920, 1080, " " + bob + " "));
    Tap("Content/Owner/Settings/Share");
    ASSERT_NE(Find("ShareDevicePage"), nullptr);
    Tap("ShareDevicePage/Content/Form/Scan");
    EXPECT_TRUE(Shown("ShareDevicePage/Scanner"));
    auto* scanner = Sub<Zove::UI::Pages::ScanQRcode>("ShareDevicePage/Scanner");
    ASSERT_NE(scanner, nullptr);
    EXPECT_EQ(scanner->scanType, Zove::UI::Pages::ScanQRcode::ScanType::Other);
    ASSERT_TRUE(StepUntil([&] { return !Shown("ShareDevicePage/Scanner"); }));
    EXPECT_EQ(Sub<Runtime::InputField>("ShareDevicePage/Content/Form/UserId")->GetText(), " " + bob + " ");
    EXPECT_FALSE(scanner->cameraFeed) << "the camera stops with the scanner's layer";
    EXPECT_FALSE(Platform::ScreenAwake::IsHeld());
    Tap("ShareDevicePage/Content/Share");
    ASSERT_TRUE(StepUntil([&] { return Find("ShareDevicePage") == nullptr; }, 100));
    EXPECT_EQ(Said("100205"), 1);
    server.State().ShareDevice(MAC, cat);
    server.State().ShareDevice(MAC, dan);
    EXPECT_EQ(CloudShares(), (std::vector<std::string>{bob, cat, dan}));

    // The list, then Cat removed with the link up: the device unregisters Cat.
    Tap("Content/Owner/Settings/SharedUsers");
    auto* list = Sub<DeviceSharedUserPage>("DeviceSharedUserPage");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(StepUntil([&] { return list->sharedUserItems.size() == 3 && !Busy(); }, 100));
    auto rowName = [list](size_t i) {
        auto* t = list->sharedUserItems[i]->Find("昵称")->GetComponent<Runtime::Text>();
        return t->text;
    };
    EXPECT_EQ(rowName(0), "Bob");
    EXPECT_FALSE(Shown("DeviceSharedUserPage/Content/NoTip"));
    auto tapRemove = [&](size_t i) {
        Runtime::Canvas::ForceUpdateCanvases();
        const auto c =
            list->sharedUserItems[i]->Find("删除")->GetComponent<Runtime::RectTransform>()->GetWorldCorners();
        driver.Tap((c[0] + c[2]) * 0.5f);
        Step();
        Tap("DeviceSharedUserPage/StopShareTip/Panel/ConfirmButton");
    };
    tapRemove(1);
    ASSERT_TRUE(StepUntil([&] { return list->sharedUserItems.size() == 2 && !Busy(); }, 100));
    EXPECT_EQ(Unregistered(), std::vector<std::string>{cat});
    EXPECT_EQ(rowName(0), "Bob");
    EXPECT_EQ(rowName(1), "Dan");

    // Dan removed while the link drops before the device answers: the share is gone at the
    // cloud, so the row goes too and nothing stays busy.
    sim->DropLinkWhen([](const Platform::SimulatedBleCentral::Frame& f) { return f.command == 0x08; });
    tapRemove(1);
    ASSERT_TRUE(StepUntil([&] { return list->sharedUserItems.size() == 1; }, 100));
    EXPECT_FALSE(Busy());
    EXPECT_EQ(CloudShares(), std::vector<std::string>{bob});
    EXPECT_EQ(rowName(0), "Bob");
}

TEST_F(DeviceInfo, ASharedUserLeavesTheShareAndTheDeviceForgetsHim) {
    ASSERT_TRUE(OpenAsSharedUser(true));
    EXPECT_FALSE(Info()->isOwner);
    EXPECT_TRUE(Shown("Content/Shared"));
    EXPECT_EQ(Find("Content/Shared/NameCard/Rename"), nullptr);
    Tap("Content/Shared/Leave");
    ASSERT_TRUE(StepUntil([&] { return Said("100206") > 0; }, 100));
    EXPECT_TRUE(CloudShares().empty());
    ASSERT_TRUE(StepUntil([&] { return !Unregistered().empty(); }, 100));
    EXPECT_EQ(Unregistered(), std::vector<std::string>{userId});
    // Two seconds later, home.
    ASSERT_TRUE(StepUntil([&] { return Page() != nullptr; }, 100));
}

TEST_F(DeviceInfo, WifiIsChangedFromTheAboutPage) {
    ASSERT_TRUE(OpenDeviceInfo({.devicePresent = true}));
    auto phoneWifi = std::make_unique<Platform::ScriptedWifi>();
    phoneWifi->name = "\"HomeNet\"";
    Platform::CurrentWifi::ReplaceInstance(std::move(phoneWifi));
    Tap(ABOUT);
    ASSERT_TRUE(StepUntil([&] { return Find("AboutDevicePage") && !Busy(); }, 100));
    Tap("AboutDevicePage/Content/Info/Wifi");
    ASSERT_NE(Find("AboutDevicePage/SetWifiPage"), nullptr);
    EXPECT_EQ(Sub<Runtime::InputField>("AboutDevicePage/SetWifiPage/Content/Form/Ssid")->GetText(),
              "HomeNet");
    EXPECT_FALSE(Shown("AboutDevicePage/SetWifiPage/Content/Confirm"));
    TypeInto("AboutDevicePage/SetWifiPage/Content/Form/Ssid", "  Office-5G ");
    TypeInto("AboutDevicePage/SetWifiPage/Content/Form/Password", "  ");
    ASSERT_TRUE(Shown("AboutDevicePage/SetWifiPage/Content/Confirm"));
    Tap("AboutDevicePage/SetWifiPage/Content/Confirm");
    ASSERT_TRUE(StepUntil([&] { return Find("AboutDevicePage/SetWifiPage") == nullptr; }, 100));
    const auto wifi = Zove::Bluetooth::Protocol::WIFIControl::FromBytes(device->registers[0x23]);
    EXPECT_EQ(wifi.SSID, "Office-5G");
    EXPECT_EQ(wifi.Password, "  ");
    EXPECT_EQ(TextAt("AboutDevicePage/Content/Info/Wifi/Value"), "Office-5G");
}

TEST_F(DeviceInfo, AboutFieldsOverBleComeFromTheDeviceAndRenewTheKnownVersion) {
    ASSERT_TRUE(OpenDeviceInfo({.devicePresent = true}));
    Tap(ABOUT);
    ASSERT_TRUE(StepUntil([&] { return Find("AboutDevicePage") && !Busy(); }, 100));
    auto* about = Sub<AboutDevicePage>("AboutDevicePage");
    ASSERT_TRUE(about->deviceInfoReceived && about->wifiInfoReceived);
    EXPECT_EQ(about->infoTexts[4]->text, "01.02.03.04");
    EXPECT_EQ(DataManager::Instance()->selectedDevice.firmware_version.value_or(""), "01.02.03.04");
    // A second tap on the firmware row while its page is open opens nothing more.
    Tap("AboutDevicePage/Content/Info/Firmware");
    Tap("AboutDevicePage/Content/Info/Firmware");
    size_t open = 0;
    for (size_t i = 0; i < Find("AboutDevicePage")->ChildCount(); ++i)
        open += Find("AboutDevicePage")->Child(i)->Name() == "FirmwareUpdatePage";
    EXPECT_EQ(open, 1u);
}

TEST_F(DeviceInfo, AboutFieldsWithoutALinkComeFromTheCloudRecord) {
    ASSERT_TRUE(OpenDeviceInfo({.devicePresent = false, .online = true}));
    Tap(ABOUT);
    ASSERT_TRUE(StepUntil([&] { return Find("AboutDevicePage") && !Busy(); }, 100));
    auto* about = Sub<AboutDevicePage>("AboutDevicePage");
    const std::vector<std::string> expected = {"Zove One", "ZV-01", MAC, MAC, "01.00.00.01"};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(about->infoTexts[i]->text, expected[i]) << i;
    // Only the relay reaches the device: its WiFi cannot be changed from here.
    Tap("AboutDevicePage/Content/Info/Wifi");
    EXPECT_EQ(Said("100293"), 1);
    EXPECT_EQ(Find("AboutDevicePage/SetWifiPage"), nullptr);
}

TEST_F(DeviceInfo, FactoryResetAfterThreeConfirmationsAndThePassword) {
    ASSERT_TRUE(OpenDeviceInfo({.devicePresent = true}));
    Tap("Content/Owner/Reset");
    ASSERT_TRUE(Shown("ResetTip0"));
    Tap("ResetTip0/Panel/ConfirmButton");
    ASSERT_TRUE(Shown("ResetTip1"));
    Tap("ResetTip1/Panel/ConfirmButton"); // an empty password does nothing
    EXPECT_TRUE(Shown("ResetTip1"));
    TypeInto("ResetTip1/Panel/框/Input", "999999");
    Tap("ResetTip1/Panel/ConfirmButton");
    ASSERT_TRUE(StepUntil([&] { return Said("100040") > 0; }, 100));
    EXPECT_TRUE(Shown("ResetTip1"));
    TypeInto("ResetTip1/Panel/框/Input", "246810");
    Tap("ResetTip1/Panel/ConfirmButton");
    ASSERT_TRUE(StepUntil([&] { return Shown("ResetTip2"); }, 100));
    Tap("ResetTip2/Panel/ConfirmButton");
    ASSERT_TRUE(StepUntil([&] { return Page() != nullptr; }));
    EXPECT_GT(ReceivedCount(0x60), 0u);
    EXPECT_EQ(Requests("POST", "/api/v1/device/reset"), 1u);
    EXPECT_TRUE(server.State().FindDevice(MAC)->ownerId.empty());
}

} // namespace
