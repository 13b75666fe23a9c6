#include "App/DeviceInfoRig.h"
#include "Platform/ScreenAwake.h"
#include "Platform/Wifi/CurrentWifi.h"
#include "Support/QrDecode.h"
#include "Support/QrFrames.h"
#include "UI/Components/QRCodeGenerator.h"
#include "UI/Pages/ConnectDevice/ScanQRcode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Zove::Managers::DataManager;
using Zove::UI::Pages::AboutDevicePage;
using Zove::UI::Pages::DeviceSharedUserPage;

// The helpers read the cloud and the simulated device directly, so a test doesn't have to take the
// page's word for a change.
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
        // The share needs the device already registered, and both must be in place before Launch
        // so that start-up finds the shared device.
        server.State().ShareDevice(MAC, userId);
        MakeBle(devicePresent);
        Launch();
        if (HasFatalFailure() || !RunStartup() || !StepUntil([&] { return Page() != nullptr; }))
            return false;
        // With no device present there is no link to wait for, and waiting would make the helper
        // fail.
        if (devicePresent && !UntilBleReady())
            return false;
        Page()->EnterMoreSettingPage();
        // The page counts as open once its queue of initial actions has drained too, so that a
        // test's first tap doesn't land in the middle of its opening steps.
        return StepUntil([&] { return Info() && !Busy() && Info()->initActions.empty(); });
    }
    std::string AddFriend(const char* email, const char* name) {
        ZoveCloud::UserSeed seed;
        seed.email = email;
        seed.pin = "112358";
        seed.username = name;
        return server.State().AddUser(seed);
    }
    // The device must be registered at the cloud under MAC, as the lookup's result is used
    // directly; the same holds for CloudShares.
    std::string CloudName() { return server.State().FindDevice(MAC)->name; }
    // The ids keep the order the cloud holds them in, and tests compare the whole list, so the
    // order in which users were added matters.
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
        // Command 0x08 counts here just when sent with readWrite 1.
        for (const auto& f : device->received)
            if (f.command == 0x08 && f.readWrite == 1) {
                std::string name(f.data.begin(), f.data.end());
                // The name ends at the first zero byte, so the bytes "ab\0\0" give "ab". Without a
                // zero byte find returns npos and the whole text is kept.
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
    // Checking that the other layout is hidden matters as much as the flag: both exist side by
    // side under Content.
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
    // The extra time lets a dialog that was about to close do so, so the check below can't pass
    // merely by looking too early.
    StepSeconds(0.3);
    EXPECT_NE(Find("RenamePage"), nullptr) << "a refused rename keeps the dialog";
    EXPECT_EQ(TextAt("Content/Owner/NameCard/Name"), "客厅 Zove");
    // The scripted reply answered in place of the cloud, so its record must be untouched.
    EXPECT_EQ(CloudName(), "客厅 Zove");

    // Accepted: the cloud, the page and the session's device all carry the new name.
    Tap("RenamePage/Panel/Confirm");
    // The typed name is still in the field, so a second press is enough. The scripted refusal
    // served one request; this one reaches the cloud.
    ASSERT_TRUE(StepUntil([&] { return Find("RenamePage") == nullptr; }, 100));
    EXPECT_EQ(CloudName(), "卧室 Zove");
    EXPECT_EQ(TextAt("Content/Owner/NameCard/Name"), "卧室 Zove");
    EXPECT_EQ(DataManager::Instance()->selectedDevice.device_name.value_or(""), "卧室 Zove");
    // The back key leaves the device pages again.
    PressBackAndStep();
    EXPECT_TRUE(StepUntil([&] { return Page() != nullptr; }));
}

TEST_F(DeviceInfo, ShareByTheQrCardTextThenEndItFromTheListAlsoWhenTheLinkDrops) {
    // AddUser returns the account's id. That id, not the display name, is what the card encodes,
    // the cloud lists and the device is told to forget.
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
    // Nobody closes the scanner here: reading the code must hide its layer by itself.
    ASSERT_TRUE(StepUntil([&] { return !Shown("ShareDevicePage/Scanner"); }));
    EXPECT_EQ(Sub<Runtime::InputField>("ShareDevicePage/Content/Form/UserId")->GetText(), " " + bob + " ");
    EXPECT_FALSE(scanner->cameraFeed) << "the camera stops with the scanner's layer";
    EXPECT_FALSE(Platform::ScreenAwake::IsHeld());
    Tap("ShareDevicePage/Content/Share");
    ASSERT_TRUE(StepUntil([&] { return Find("ShareDevicePage") == nullptr; }, 100));
    EXPECT_EQ(Said("100205"), 1);
    // Cat and Dan are shared straight at the cloud, since the page's own way was just shown with
    // Bob. The list hasn't been opened yet, so it will load all three.
    server.State().ShareDevice(MAC, cat);
    server.State().ShareDevice(MAC, dan);
    EXPECT_EQ(CloudShares(), (std::vector<std::string>{bob, cat, dan}));

    // The list, then Cat removed with the link up: the device unregisters Cat.
    Tap("Content/Owner/Settings/SharedUsers");
    auto* list = Sub<DeviceSharedUserPage>("DeviceSharedUserPage");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(StepUntil([&] { return list->sharedUserItems.size() == 3 && !Busy(); }, 100));
    // The row is looked up afresh at each call, so index 1 is Cat at first and Dan once Cat has
    // gone.
    auto rowName = [list](size_t i) {
        auto* t = list->sharedUserItems[i]->Find("昵称")->GetComponent<Runtime::Text>();
        return t->text;
    };
    EXPECT_EQ(rowName(0), "Bob");
    EXPECT_FALSE(Shown("DeviceSharedUserPage/Content/NoTip"));
    auto tapRemove = [&](size_t i) {
        // Rows move up after a removal. Without a forced layout the corners could still be those
        // of the old position and the tap would miss.
        Runtime::Canvas::ForceUpdateCanvases();
        const auto c =
            list->sharedUserItems[i]->Find("删除")->GetComponent<Runtime::RectTransform>()->GetWorldCorners();
        // Corners 0 and 2 lie opposite each other, so their mean is the centre of the button.
        driver.Tap((c[0] + c[2]) * 0.5f);
        // One frame lets the tap take effect and the confirmation appear before it is tapped in
        // turn.
        Step();
        Tap("DeviceSharedUserPage/StopShareTip/Panel/ConfirmButton");
    };
    tapRemove(1);
    ASSERT_TRUE(StepUntil([&] { return list->sharedUserItems.size() == 2 && !Busy(); }, 100));
    // The list shows "Cat", but the command has to carry the id, and exactly one command may have
    // been sent.
    EXPECT_EQ(Unregistered(), std::vector<std::string>{cat});
    EXPECT_EQ(rowName(0), "Bob");
    EXPECT_EQ(rowName(1), "Dan");

    // Dan removed while the link drops before the device answers: the share is gone at the
    // cloud, so the row goes too and nothing stays busy.
    sim->DropLinkWhen([](const Platform::SimulatedBleCentral::Frame& f) { return f.command == 0x08; });
    // Index 1 again, but now it is Dan's row. The rule above must already be set, as the
    // unregister command follows from this tap.
    tapRemove(1);
    ASSERT_TRUE(StepUntil([&] { return list->sharedUserItems.size() == 1; }, 100));
    // Busy is left out of the wait above on purpose of this check: in the very frame the row goes,
    // nothing may still be waiting for the lost answer.
    EXPECT_FALSE(Busy());
    EXPECT_EQ(CloudShares(), std::vector<std::string>{bob});
    EXPECT_EQ(rowName(0), "Bob");
}

TEST_F(DeviceInfo, ASharedUserLeavesTheShareAndTheDeviceForgetsHim) {
    ASSERT_TRUE(OpenAsSharedUser(true));
    EXPECT_FALSE(Info()->isOwner);
    EXPECT_TRUE(Shown("Content/Shared"));
    // The rename button must not exist at all in the shared layout; a hidden one would still be
    // found.
    EXPECT_EQ(Find("Content/Shared/NameCard/Rename"), nullptr);
    Tap("Content/Shared/Leave");
    ASSERT_TRUE(StepUntil([&] { return Said("100206") > 0; }, 100));
    EXPECT_TRUE(CloudShares().empty());
    ASSERT_TRUE(StepUntil([&] { return !Unregistered().empty(); }, 100));
    // Leaving sends the user's own id to the device, the same command an owner's removal uses.
    EXPECT_EQ(Unregistered(), std::vector<std::string>{userId});
    // Two seconds later, home.
    ASSERT_TRUE(StepUntil([&] { return Page() != nullptr; }, 100));
}

TEST_F(DeviceInfo, WifiIsChangedFromTheAboutPage) {
    ASSERT_TRUE(OpenDeviceInfo({.devicePresent = true}));
    auto phoneWifi = std::make_unique<Platform::ScriptedWifi>();
    // Android reports a network name within quotes. The form has to show it without them, or they
    // would be sent as part of the name.
    phoneWifi->name = "\"HomeNet\"";
    // The replacement must come before the form opens, because the form fills in the name at that
    // point.
    Platform::CurrentWifi::ReplaceInstance(std::move(phoneWifi));
    Tap(ABOUT);
    ASSERT_TRUE(StepUntil([&] { return Find("AboutDevicePage") && !Busy(); }, 100));
    Tap("AboutDevicePage/Content/Info/Wifi");
    ASSERT_NE(Find("AboutDevicePage/SetWifiPage"), nullptr);
    EXPECT_EQ(Sub<Runtime::InputField>("AboutDevicePage/SetWifiPage/Content/Form/Ssid")->GetText(),
              "HomeNet");
    // A name alone isn't enough: the confirm button stays hidden while the password is empty.
    EXPECT_FALSE(Shown("AboutDevicePage/SetWifiPage/Content/Confirm"));
    TypeInto("AboutDevicePage/SetWifiPage/Content/Form/Ssid", "  Office-5G ");
    // The name is trimmed but the password is not: "  Office-5G " arrives as "Office-5G", while
    // two blanks count as a password and arrive as two blanks.
    TypeInto("AboutDevicePage/SetWifiPage/Content/Form/Password", "  ");
    ASSERT_TRUE(Shown("AboutDevicePage/SetWifiPage/Content/Confirm"));
    Tap("AboutDevicePage/SetWifiPage/Content/Confirm");
    ASSERT_TRUE(StepUntil([&] { return Find("AboutDevicePage/SetWifiPage") == nullptr; }, 100));
    const auto wifi = Zove::Bluetooth::Protocol::WIFIControl::FromBytes(device->registers[0x23]);
    EXPECT_EQ(wifi.SSID, "Office-5G");
    EXPECT_EQ(wifi.Password, "  ");
    // The row behind the form must take the new name without the page being reopened.
    EXPECT_EQ(TextAt("AboutDevicePage/Content/Info/Wifi/Value"), "Office-5G");
}

// The device information record (0xA2) as the device sends it: three 16-byte texts, the BLE and
// WiFi MACs, then the firmware, hardware and OTA versions.
Platform::SimulatedDevice::Bytes InfoRecord(const char* serial, const char* model, const char* id,
                                            uint32_t firmware) {
    // Three texts of 16 bytes take 0 to 47, the BLE MAC 48 to 53, the WiFi MAC 54 to 59 and the
    // firmware 60 to 63. The WiFi MAC and the last eight bytes stay zero.
    Platform::SimulatedDevice::Bytes info(72, 0);
    size_t at = 0;
    for (const char* text : {serial, model, id}) {
        // A text of 16 characters fills its field with no zero byte after it, so a reader has to
        // stop at the field's length.
        for (size_t i = 0; text[i] && i < 16; ++i)
            info[at + i] = static_cast<uint8_t>(text[i]);
        at += 16;
    }
    // These bytes, in this order, read as the rig's MAC, which the cases expect on the page.
    const uint8_t ble[] = {0xA4, 0xC1, 0x38, 0x0F, 0x22, 0x9B};
    std::copy(std::begin(ble), std::end(ble), info.begin() + 48);
    // The lowest byte goes first: 1020304 is 0x0F9190 and is stored as 90 91 0F 00. The page shows
    // the decimal digits in pairs, 01.02.03.04.
    for (int i = 0; i < 4; ++i)
        info[60 + static_cast<size_t>(i)] = static_cast<uint8_t>(firmware >> (8 * i));
    return info;
}

TEST_F(DeviceInfo, AboutFieldsOverBleComeFromEachDeviceRecordAndOnlyARealReadRenewsTheVersion) {
    struct Case {
        const char* what;
        std::optional<Platform::SimulatedDevice::Bytes> record; // none: the device stays silent
        std::vector<std::string> fields;                        // model, id, serial, MAC, firmware
        const char* knownVersion;                               // the session's afterwards
    };
    const Case cases[] = {
        {"as shipped",
         InfoRecord("SN-SIM-0001", "ZV-100", "DEV-0001", 1020304),
         {"ZV-100", "DEV-0001", "SN-SIM-0001", MAC, "01.02.03.04"},
         "01.02.03.04"},
        {"texts that fill their field",
         InfoRecord("SN-0123456789ABC", "ZV-200 Pro Max 1", "D-77", 20030405),
         {"ZV-200 Pro Max 1", "D-77", "SN-0123456789ABC", MAC, "20.03.04.05"},
         "20.03.04.05"},
        {"blank texts", InfoRecord("", "", "", 1000002), {"", "", "", MAC, "01.00.00.02"}, "01.00.00.02"},
        // A read that times out shows a zeroed record but never stands for the known version.
        {"the read times out", std::nullopt, {"", "", "", "00:00:00:00:00:00", "00.00.00.00"}, "01.00.00.02"},
    };
    ASSERT_TRUE(OpenDeviceInfo({.devicePresent = true}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.record)
            device->registers[0xA2] = *c.record;
        else
            sim->AddReplyRule(0xA2, {.silent = true});
        Tap(ABOUT);
        ASSERT_TRUE(StepUntil([&] { return Find("AboutDevicePage") && !Busy(); }, 300));
        auto* about = Sub<AboutDevicePage>("AboutDevicePage");
        // Both flags are up after a timeout too: they say that a read has ended, not that it
        // succeeded.
        ASSERT_TRUE(about->deviceInfoReceived && about->wifiInfoReceived);
        for (size_t i = 0; i < c.fields.size(); ++i)
            EXPECT_EQ(about->infoTexts[i]->text, c.fields[i]) << i;
        EXPECT_EQ(DataManager::Instance()->selectedDevice.firmware_version.value_or(""), c.knownVersion);
        // The page has to close between cases, so that the next tap opens a new one that reads the
        // device again.
        PressBackAndStep();
        ASSERT_TRUE(StepUntil([&] { return Find("AboutDevicePage") == nullptr; }, 30));
    }
}

TEST_F(DeviceInfo, TheFirmwareRowOpensOnePageHoweverOftenItIsTapped) {
    ASSERT_TRUE(OpenDeviceInfo({.devicePresent = true}));
    Tap(ABOUT);
    ASSERT_TRUE(StepUntil([&] { return Find("AboutDevicePage") && !Busy(); }, 100));
    Tap("AboutDevicePage/Content/Info/Firmware");
    // No wait separates the two taps, so the second comes while the first page has only just been
    // opened.
    Tap("AboutDevicePage/Content/Info/Firmware");
    size_t open = 0;
    // Direct children are counted by name, each match adding one. A plain Find would not tell one
    // page from two.
    for (size_t i = 0; i < Find("AboutDevicePage")->ChildCount(); ++i)
        open += Find("AboutDevicePage")->Child(i)->Name() == "FirmwareUpdatePage";
    EXPECT_EQ(open, 1u);
}

TEST_F(DeviceInfo, WithoutALinkTheAboutPageCannotChangeTheWifi) {
    ASSERT_TRUE(OpenDeviceInfo({.devicePresent = false, .online = true}));
    Tap(ABOUT);
    ASSERT_TRUE(StepUntil([&] { return Find("AboutDevicePage") && !Busy(); }, 100));
    // Only the relay reaches the device: its WiFi cannot be changed from here.
    Tap("AboutDevicePage/Content/Info/Wifi");
    EXPECT_EQ(Said("100293"), 1);
    EXPECT_EQ(Find("AboutDevicePage/SetWifiPage"), nullptr);
}

TEST_F(DeviceInfo, AWifiSendThatFailsOrFindsNoLinkLeavesThePageAbleToSendAgain) {
    ASSERT_TRUE(OpenDeviceInfo({.devicePresent = true}));
    Tap(ABOUT);
    ASSERT_TRUE(StepUntil([&] { return Find("AboutDevicePage") && !Busy(); }, 100));
    const std::string wifiPage = "AboutDevicePage/SetWifiPage";
    const std::string confirm = wifiPage + "/Content/Confirm";
    // A failed ASSERT in here ends the lambda alone, not the test around it.
    auto openForm = [&] {
        Tap("AboutDevicePage/Content/Info/Wifi");
        ASSERT_NE(Find(wifiPage), nullptr);
        TypeInto(wifiPage + "/Content/Form/Ssid", "Office-5G");
        TypeInto(wifiPage + "/Content/Form/Password", "pass-1234");
        ASSERT_TRUE(Shown(confirm));
    };
    openForm();
    struct Case {
        const char* what;
        // The fault is kept as a function so that it strikes just before its own confirm; set up
        // together, both would be waiting at the first one.
        std::function<void()> fault;
        const char* toast;
    };
    const Case cases[] = {
        {"the write fails on the link", [&] { sim->failWrites = 1; }, "100083"},
        {"the device refuses it", [&] { sim->AddReplyRule(0x23, {.status = 1}); }, "100083"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases show the same message, so the second must wait for the count to rise; a check
        // for any such message would pass on the first case's.
        const long before = Said(c.toast);
        c.fault();
        Tap(confirm);
        ASSERT_TRUE(StepUntil([&] { return Said(c.toast) > before && !Busy(); }, 300));
        ASSERT_NE(Find(wifiPage), nullptr) << "the form stays for another try";
        EXPECT_FALSE(Sub<Zove::UI::Pages::SetWifiPage>(wifiPage)->isSending);
    }
    // The next confirm goes through.
    Tap(confirm);
    // Nothing was typed again, so success here also shows that the failed tries left the form's
    // text intact.
    ASSERT_TRUE(StepUntil([&] { return Find(wifiPage) == nullptr; }, 300));
    EXPECT_EQ(Zove::Bluetooth::Protocol::WIFIControl::FromBytes(device->registers[0x23]).SSID, "Office-5G");

    // With the link gone every confirm is refused at once, and none is swallowed.
    openForm();
    // The form is opened first because without a link the WiFi row refuses to open it.
    sim->DropLink(ADDRESS);
    ASSERT_TRUE(StepUntil([&] { return !bt->IsConnected(); }, 30));
    for (long tries = 1; tries <= 2; ++tries) {
        Tap(confirm);
        // The count is read straight after the tap with no wait, and must go from 1 to 2: each
        // press gets its own message.
        EXPECT_EQ(Said("100081"), tries);
        EXPECT_FALSE(Busy());
    }
}

// A record of the account's device at the cloud and the fields the about page shows for it
// without a link (model, product id, serial, MAC, firmware).
struct CloudRecordCase {
    // Used as the trace text and, stripped of other characters, as the test's name, so two cases
    // must not differ by blanks or signs alone.
    const char* what;
    const char* mac;
    const char* model;
    const char* productId;
    const char* firmware;
};

// Wide texts must come through uncut, and empty ones must show as empty instead of as some
// placeholder.
const CloudRecordCase kCloudRecords[] = {
    {"as registered", "A4:C1:38:0F:22:9B", "Zove One", "ZV-01", "01.00.00.01"},
    {"wide texts", "A4:C1:38:0F:22:9B", "灭蚊卫士 Pro 二代", "ZV-01-EXTENDED-0001", "12.34.56.78"},
    {"empty fields", "A4:C1:38:0F:22:9B", "", "", ""},
    // The MAC is outside data: it must reach the shared-users query as it is.
    {"a MAC with query characters", "A4:C1 &MAC=X#Y?", "Zove One", "ZV-01", "01.00.00.01"},
};

class DeviceInfoCloudRecord : public DeviceInfoRig, public ::testing::WithParamInterface<CloudRecordCase> {};

TEST_P(DeviceInfoCloudRecord, AboutShowsTheRecordAndTheSharedUsersAreAskedForItsMac) {
    const auto& c = GetParam();
    ZoveCloud::UserSeed friendSeed;
    friendSeed.email = "bob@zove.test";
    friendSeed.pin = "112358";
    friendSeed.username = "Bob";
    const std::string bob = server.State().AddUser(friendSeed);
    ASSERT_TRUE(
        OpenDeviceInfo({.devicePresent = false, .online = true, .cloudRecord = [&](ZoveCloud::Device& d) {
                            // The record takes the case's MAC in place of the rig's, so from here
                            // on the cloud knows the device by c.mac.
                            d.bleMac = c.mac;
                            d.model = c.model;
                            d.productId = c.productId;
                            d.firmwareVersion = c.firmware;
                        }}));
    server.State().ShareDevice(c.mac, bob);
    Tap(ABOUT);
    ASSERT_TRUE(StepUntil([&] { return Find("AboutDevicePage") && !Busy(); }, 100));
    auto* about = Sub<AboutDevicePage>("AboutDevicePage");
    // The MAC is expected twice: without a link it also fills the serial number's place.
    const std::vector<std::string> expected = {c.model, c.productId, c.mac, c.mac, c.firmware};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(about->infoTexts[i]->text, expected[i]) << i;
    // The about page has to go first, since the row tapped next belongs to the page beneath it.
    PressBackAndStep();

    Tap("Content/Owner/Settings/SharedUsers");
    auto* list = Sub<DeviceSharedUserPage>("DeviceSharedUserPage");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(StepUntil([&] { return list->sharedUserItems.size() == 1 && !Busy(); }, 100));
    const auto asked = server.Requests().Matching("GET", "/api/v1/device/shared-users");
    ASSERT_EQ(asked.size(), 1u);
    // Unescaped, the "&" in "A4:C1 &MAC=X#Y?" would start a second parameter and the "#" would cut
    // the query short. An equal value and a count of one together rule out both.
    EXPECT_EQ(asked[0].Param("mac"), c.mac);
    EXPECT_EQ(asked[0].params.size(), 1u) << asked[0].query;
}

INSTANTIATE_TEST_SUITE_P(Records, DeviceInfoCloudRecord, ::testing::ValuesIn(kCloudRecords),
                         [](const auto& info) {
                             // GoogleTest takes letters, digits and underscores in a name, so
                             // "wide texts" becomes "widetexts". The results must stay unique
                             // within the suite.
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

// The dialogs come strictly in turn, ResetTip0 to ResetTip2, and the password is checked at the
// middle one. Neither an empty nor a refused password may move on to the last.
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
    // Exactly one reset request in the whole test: the earlier presses, including the refused
    // password, must not have sent any.
    EXPECT_EQ(Requests("POST", "/api/v1/device/reset"), 1u);
    EXPECT_TRUE(server.State().FindDevice(MAC)->ownerId.empty());
}

} // namespace
