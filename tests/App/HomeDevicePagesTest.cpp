/*
 * Taps through the WiFi, rename and share pages of a running home page, with a simulated device on
 * one side and a test cloud server on the other. A test first brings the home page up over BLE or
 * cloud only, opens a page from a row or menu, types into its live fields and steps until the page
 * has closed or a toast has come up. It then compares three places that must agree: the device's
 * registers, the server's state and recorded requests, and what the UI shows. The UI manager's
 * back action is checked as well, because a closed page must hand the back key on to the page
 * beneath it.
 */
#include "App/SettingRig.h"
#include "Bluetooth/Protocol/ConnectivityRecords.h"
#include "Platform/Wifi/CurrentWifi.h"
#include "Runtime/Input.h"
#include "Runtime/UI/InputField.h"
#include "UI/Pages/DeviceInfoPage/DeviceManagePages.h"
#include "UI/Pages/HomePage/HomePageDevicePage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

// The pages the shipped home page opens for a device of the account: the device's WiFi from
// the values card, rename and share from the picker's row menus.
namespace {

using Zove::UI::UIManager;
using Zove::UI::Pages::HomePageDeviceItem;
using Zove::UI::Pages::HomePageDevicePage;
using Zove::UI::Pages::RenamePage;
using Zove::UI::Pages::SetWifiPage;
using Zove::UI::Pages::ShareDevicePage;

constexpr const char* SHARED_MAC = "A4:C1:38:0F:22:B7";
constexpr const char* WIFI_ROW = "Normal/Scroll/Content/ValuesCard/Wifi";

class HomeDevicePages : public SettingRig {
protected:
    void TearDown() override {
        // The WiFi instance is reached statically and so is shared between tests. Passing null
        // drops a scripted one before the rig below is taken down.
        Platform::CurrentWifi::ReplaceInstance(nullptr);
        SettingRig::TearDown();
    }

    // Taps the field, types the text in place of what it held and ends the edit.
    void TypeInto(Runtime::InputField* field, const std::string& text) {
        // ASSERT_NE returns from the function it stands in, so this helper has to return void, and
        // a failure here ends only the helper, not the calling test.
        ASSERT_NE(field, nullptr);
        Tap(&field->GetObject());
        field->SetText("");
        // Queued text is taken up by the field during the next step, so the field must already be
        // active from the tap and must have been emptied. Without the clearing, the new text would
        // join the prefilled name or SSID.
        Runtime::Input::QueueText(text);
        Step();
        field->DeactivateInputField();
        Step();
    }

    // Linked to the owned device over BLE, with a second device that Bo shares with the account.
    bool OpenWithSharedDevice() {
        if (!OpenBle(false))
            return false;
        // AddUser gives the new account's id, which the device below needs as its owner, so the
        // user has to be added first.
        bob = server.State().AddUser({.email = "bo@zove.test", .pin = "135790"});
        server.State().AddDevice({SHARED_MAC, "Bo's Zove", bob, false});
        server.State().ShareDevice(SHARED_MAC, userId);
        // The page came up before Bo's device was shared, so the list is fetched again. The wait
        // ends once the shared list has an entry, which the row menus of the tests rely on.
        Page()->FetchDeviceList();
        return StepUntil([] { return !Page()->SharedDevices.empty(); }, 300);
    }
    std::string bob;
};

} // namespace

TEST_F(HomeDevicePages, TheWifiRowOpensTheDevicesWifiPageAndItsWriteReachesTheDevice) {
    auto phone = std::make_unique<Platform::ScriptedWifi>();
    // Android reports an SSID inside double quotes. The scripted name has the same form, so the
    // check of the input below covers their removal.
    phone->name = "\"HomeNet\"";
    Platform::CurrentWifi::ReplaceInstance(std::move(phone));
    ASSERT_TRUE(OpenBle(false));
    Tap(Home(WIFI_ROW));
    auto* wifi = Live<SetWifiPage>();
    ASSERT_NE(wifi, nullptr) << "the WiFi page of its own, not a stand-in";
    EXPECT_EQ(wifi->ssidInput->GetText(), "HomeNet") << "the phone's WiFi, without its quotes";
    // The back key closes it and leaves the home page's back key as it was.
    PressBack();
    ASSERT_TRUE(StepUntil([] { return Live<SetWifiPage>() == nullptr; }, 5));
    EXPECT_FALSE(UIManager::Instance()->backAction);

    Tap(Home(WIFI_ROW));
    // The first page is gone by now, so the pointer has to be fetched again after the second tap.
    wifi = Live<SetWifiPage>();
    ASSERT_NE(wifi, nullptr);
    TypeInto(wifi->passwordInput.Get(), "pass word 9");
    Tap(&wifi->confirmButton->GetObject());
    ASSERT_TRUE(StepUntil([&] { return Live<SetWifiPage>() == nullptr && !Busy(); }, 50));
    // Only the password was typed: the SSID in the register is the prefilled one, sent without
    // quotes. The spaces in the password must arrive unchanged.
    const auto written = Zove::Bluetooth::Protocol::WIFIControl::FromBytes(device->registers[0x23]);
    EXPECT_EQ(written.SSID, "HomeNet");
    EXPECT_EQ(written.Password, "pass word 9");
    EXPECT_EQ(ToastCount(Lang("100222")), 1);
    EXPECT_FALSE(UIManager::Instance()->backAction);
}

TEST_F(HomeDevicePages, TheWifiRowWithoutABleLinkOnlySaysSo) {
    ASSERT_TRUE(OpenCloudOnly());
    Tap(Home(WIFI_ROW));
    // Without BLE the tap must stop at the toast, as the page's write goes to a register of the
    // linked device.
    EXPECT_EQ(Live<SetWifiPage>(), nullptr);
    EXPECT_EQ(ToastCount(Lang("100293")), 1);
}

TEST_F(HomeDevicePages, RenamingFromThePickerRenamesEverywhereAndARefusalChangesNothing) {
    ASSERT_TRUE(OpenWithSharedDevice());
    TapMenu(MAC, HomePageDeviceItem::Rename);
    auto* rename = Live<RenamePage>();
    ASSERT_NE(rename, nullptr) << "the rename dialog of its own, not a stand-in";
    EXPECT_EQ(rename->nameInput->GetText(), "客厅 Zove");
    TypeInto(rename->nameInput.Get(), "书房 Zove");
    Tap(&rename->confirmBtn->GetObject());
    ASSERT_TRUE(StepUntil([this] { return Live<RenamePage>() == nullptr && !Busy(); }, 50));
    const auto put = server.Requests().Matching("PUT", "/api/v1/device/name");
    ASSERT_EQ(put.size(), 1u);
    // The JSON objects are compared as a whole, so an extra or missing field fails, while the
    // order of the keys does not matter.
    EXPECT_EQ(nlohmann::json::parse(put[0].body),
              (nlohmann::json{{"device_name", "书房 Zove"}, {"user_id", userId}, {"device_sn", MAC}}));
    EXPECT_EQ(server.State().FindDevice(MAC)->name, "书房 Zove");
    EXPECT_EQ(Row(MAC)->deviceNameText->text, "书房 Zove");
    EXPECT_EQ(Picker()->selectedDeviceName->text, "书房 Zove");
    EXPECT_EQ(Zove::Managers::DataManager::Instance()->selectedDevice.device_name, "书房 Zove");
    // The back key belongs to the picker again.
    EXPECT_EQ(UIManager::Instance()->backAction.name, "HomePageDevicePage.ClosePage");

    // A device shared with the account is not the account's to rename: the cloud refuses.
    TapMenu(SHARED_MAC, HomePageDeviceItem::Rename);
    rename = Live<RenamePage>();
    ASSERT_NE(rename, nullptr);
    TypeInto(rename->nameInput.Get(), "Mine now");
    Tap(&rename->confirmBtn->GetObject());
    ASSERT_TRUE(StepUntil([&] { return ToastCount("禁止访问") == 1 && !Busy(); }, 50));
    EXPECT_NE(Live<RenamePage>(), nullptr) << "the dialog stays for another try";
    EXPECT_EQ(Row(SHARED_MAC)->deviceNameText->text, "Bo's Zove");
    EXPECT_EQ(server.State().FindDevice(SHARED_MAC)->name, "Bo's Zove");
    // The refused rename left the dialog open, so the back key is used to close it before checking
    // that the picker has its back action again.
    PressBack();
    ASSERT_TRUE(StepUntil([] { return Live<RenamePage>() == nullptr; }, 5));
    EXPECT_EQ(UIManager::Instance()->backAction.name, "HomePageDevicePage.ClosePage");
}

TEST_F(HomeDevicePages, SharingFromThePickerSharesThatDeviceAndShowsEachRefusal) {
    ASSERT_TRUE(OpenWithSharedDevice());
    // The rows build on each other: "to Bo again" is refused only because the first row has
    // already shared the device with Bo. The toast column holds language keys, and closes says
    // whether the page goes away after the answer.
    const struct {
        const char* what;
        std::string target;
        const char* toast;
        bool closes;
    } shares[] = {
        {"to Bo", bob, "100205", true},
        {"to Bo again", bob, "100299", false},
        {"to its owner", userId, "100298", false},
        {"to nobody known", "U999999", "100282", false},
    };
    for (const auto& s : shares) {
        SCOPED_TRACE(s.what);
        // Only the successful first share closes the page. The second round opens it again from
        // the row's menu, and the later ones type into the page that the last refusal left open.
        if (!Live<ShareDevicePage>())
            TapMenu(MAC, HomePageDeviceItem::Share);
        auto* share = Live<ShareDevicePage>();
        ASSERT_NE(share, nullptr) << "the share page of its own, not a stand-in";
        EXPECT_EQ(share->deviceMac, MAC) << "the row's device";
        // Counting from the number before the tap makes the wait below depend on a new toast, not
        // on one already counted.
        const long toasts = ToastCount(Lang(s.toast));
        TypeInto(share->userIdInput.Get(), s.target);
        Tap(&share->shareButton->GetObject());
        ASSERT_TRUE(StepUntil([&] { return ToastCount(Lang(s.toast)) == toasts + 1 && !Busy(); }, 50));
        EXPECT_EQ(Live<ShareDevicePage>() == nullptr, s.closes);
        const auto body =
            nlohmann::json::parse(server.Requests().Matching("POST", "/api/v1/device/share").back().body);
        EXPECT_EQ(body,
                  (nlohmann::json{{"device_sn", MAC}, {"target_user_id", s.target}, {"owner_id", userId}}));
    }
    // Four attempts leave exactly one share: neither the repeat nor the refusals added an entry on
    // the server.
    ASSERT_EQ(server.State().FindDevice(MAC)->shares.size(), 1u);
    EXPECT_EQ(server.State().FindDevice(MAC)->shares[0].userId, bob);
    PressBack();
    ASSERT_TRUE(StepUntil([] { return Live<ShareDevicePage>() == nullptr; }, 5));
    EXPECT_EQ(UIManager::Instance()->backAction.name, "HomePageDevicePage.ClosePage");
}
