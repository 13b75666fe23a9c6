/*
 * Works the home page's device picker from the outside: a simulated cloud is seeded, the app is
 * launched against it, and taps, menu choices and drags drive the rows. Every test begins with
 * OpenWithThreeDevices, then compares what the widgets show with the requests the server logged
 * and the state it holds. A pick lives in two places, the picker's own selectedDevice and the one
 * the page and DataManager hold, and much of the checking is about when the first becomes the
 * second. A rebuilt page is recognised by a weak reference to the old one going empty, so that
 * reference has to be taken before the action that causes the rebuild.
 */
#include "App/HomeRigFull.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/WindowTipCtrl.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using Zove::UI::Pages::HomePageDeviceItem;
using ZoveCloud::FaultAction;

// The MAC is the key for the cloud's devices, for the picker's rows through Row() and for the
// stored pick, so these two must differ from each other and from MAC.
constexpr const char* OTHER_MAC = "A4:C1:38:0F:22:A0";
constexpr const char* SHARED_MAC = "A4:C1:38:0F:22:B7";

class HomePagePicker : public HomeRigFull {
protected:
    // The account owns the home device and a second one, and has a third shared with it; the
    // home page has settled and its lock plane is put away.
    bool OpenWithThreeDevices() {
        // Session, devices and share are all in place before Launch, so the first lists the app
        // loads already hold the three devices.
        StoreSession();
        server.State().AddDevice({MAC, "客厅 Zove", userId, false});
        server.State().AddDevice({OTHER_MAC, "卧室 Zove", userId, false});
        const std::string owner = server.State().AddUser({.email = "bo@zove.test", .pin = "135790"});
        server.State().AddDevice({SHARED_MAC, "Bo's Zove", owner, false});
        // The owner is another user, so this device arrives through the share alone and lands in
        // the second group of the picker.
        server.State().ShareDevice(SHARED_MAC, userId);
        MakeBle(true);
        Launch();
        // A failed ASSERT inside a helper leaves only that helper, so HasFatalFailure is asked
        // here before the startup is driven any further.
        if (HasFatalFailure() || !RunStartup() || !StepUntil([] { return Page() != nullptr; }))
            return false;
        if (!UntilSettled())
            return false;
        Unlock();
        return true;
    }
    // The picker opened from the top bar.
    void OpenPicker() {
        Tap(Home(DEVICE_BUTTON));
        // ASSERT needs a function returning void, which is why this helper returns nothing while
        // OpenWithThreeDevices reports with a bool.
        ASSERT_TRUE(Picker() && Picker()->GetObject().ActiveSelf());
    }
    // Returns the rows in list order, which the pinning test relies on for front(). References
    // whose row is gone are skipped, so the size counts live rows only.
    std::vector<HomePageDeviceItem*> Rows() {
        std::vector<HomePageDeviceItem*> out;
        for (auto& r : Picker()->deviceList)
            if (auto* row = r.Get())
                out.push_back(row);
        return out;
    }
    // A missing button counts as hidden. Only the button's own active flag is read, so the answer
    // does not depend on whether the menu around it is open.
    static bool Shown(const Runtime::WeakRef<Runtime::Button>& b) { return b && b->GetObject().ActiveSelf(); }
    // The home page on screen now, to wait for its successor with UntilRebuilt.
    static Runtime::WeakRef<Zove::UI::Pages::HomePageCtrl> Current() {
        // The weak reference does not keep the page alive; it turns false once the page is
        // destroyed.
        return Page()->WeakAs<Zove::UI::Pages::HomePageCtrl>();
    }
    // Waits for the home page to be built anew (`old` is gone) and to settle. The new page may
    // already be up by the end of the frame of the tap that asked for it.
    bool UntilRebuilt(const Runtime::WeakRef<Zove::UI::Pages::HomePageCtrl>& old) {
        // Both halves are needed: between two pages the old one can be gone while no new one is up
        // yet. UntilSettled runs only once the new page exists.
        return StepUntil([old] { return !old && Page() != nullptr; }) && UntilSettled();
    }
};

} // namespace

TEST_F(HomePagePicker, ListsOwnedAndSharedDevicesWithTheirMenus) {
    ASSERT_TRUE(OpenWithThreeDevices());
    OpenPicker();
    auto* picker = Picker();
    // Each non-empty group has one header here. The sizes are asserted first because the lines
    // after them index into the lists.
    ASSERT_EQ(picker->typeList.size(), 2u);
    EXPECT_EQ(picker->typeList[0]->GetComponentInChildren<Runtime::Text>()->text, "My devices (2)");
    EXPECT_EQ(picker->typeList[1]->GetComponentInChildren<Runtime::Text>()->text, "Shared with me (1)");
    ASSERT_EQ(Rows().size(), 3u);
    EXPECT_EQ(picker->selectedDeviceName->text, "客厅 Zove");
    EXPECT_TRUE(Row(MAC)->selectedIndicator->ActiveSelf());
    EXPECT_FALSE(Row(OTHER_MAC)->selectedIndicator->ActiveSelf());

    // Only the owner may share, and only the receiver of a share may give it back, so these two
    // columns are opposites. Rename and pin are open to both, and unpin is hidden because nothing
    // is pinned yet.
    const struct {
        const char* mac;
        bool rename, share, giveBack, pin, unpin;
    } menus[] = {{MAC, true, true, false, true, false}, {SHARED_MAC, true, false, true, true, false}};
    for (const auto& m : menus) {
        // Indexes 0 to 4 follow the columns of the table above: rename, share, give back, pin,
        // unpin.
        auto& b = Row(m.mac)->menuButtons;
        EXPECT_EQ(Shown(b[0]), m.rename) << m.mac;
        EXPECT_EQ(Shown(b[1]), m.share) << m.mac;
        EXPECT_EQ(Shown(b[2]), m.giveBack) << m.mac;
        EXPECT_EQ(Shown(b[3]), m.pin) << m.mac;
        EXPECT_EQ(Shown(b[4]), m.unpin) << m.mac;
    }
}

TEST_F(HomePagePicker, PinningReloadsTheListsAndARefusalKeepsThem) {
    ASSERT_TRUE(OpenWithThreeDevices());
    TapMenu(OTHER_MAC, HomePageDeviceItem::Pin);
    // Row() is tested before it is used because the reload may leave the list without that row for
    // a while. Waiting for Busy() to end as well makes sure the reload is finished before the rows
    // are read.
    ASSERT_TRUE(
        StepUntil([&] { return Row(OTHER_MAC) && Row(OTHER_MAC)->topIcon->ActiveSelf() && !Busy(); }, 300));
    const auto put = server.Requests().Matching("PUT", "/api/v1/device/top");
    ASSERT_EQ(put.size(), 1u);
    // The whole object is compared, so a missing field or an extra one fails too.
    EXPECT_EQ(nlohmann::json::parse(put[0].body), nlohmann::json({{"ble_mac", OTHER_MAC}, {"is_top", true}}));
    // Pinned devices come first; the home page's device is still the pick.
    EXPECT_EQ(Rows().front()->Mac(), OTHER_MAC);
    EXPECT_EQ(Picker()->selectedDevice->ble_mac, MAC);
    EXPECT_TRUE(Shown(Row(OTHER_MAC)->menuButtons[HomePageDeviceItem::Unpin]));
    EXPECT_FALSE(Busy());

    // The reloaded rows swipe open as the first ones did.
    server.Faults().Add("PUT", "/api/v1/device/top",
                        FaultAction::Reply(200, R"({"code": 403, "message": "not yours"})"));
    // The refusal comes as HTTP status 200 with code 403 in the body, so the app has to read the
    // body to notice it.
    TapMenu(OTHER_MAC, HomePageDeviceItem::Unpin);
    ASSERT_TRUE(StepUntil([&] { return ToastCount("not yours") == 1 && !Busy(); }, 300));
    // Two requests in all: the accepted pin and the refused unpin, which was not repeated.
    EXPECT_EQ(Requests("PUT", "/api/v1/device/top"), 2u);
    EXPECT_TRUE(Row(OTHER_MAC)->topIcon->ActiveSelf());
}

// Takes the same dialog through cancel, refusal and acceptance. Only the last may change the cloud
// and rebuild the page, which is why the dialog's pointer can be used for all three.
TEST_F(HomePagePicker, GivingBackASharedDeviceAndItsRefusal) {
    ASSERT_TRUE(OpenWithThreeDevices());
    // The dialog can be fetched before the picker has been opened, since it exists along with the
    // hidden picker.
    auto* tip = Picker()->cancelShareTip.Get();

    // Cancelled: the dialog goes and nothing is sent.
    TapMenu(SHARED_MAC, HomePageDeviceItem::GiveBack);
    ASSERT_TRUE(tip->GetObject().ActiveSelf());
    Tap(&tip->cancelButton->GetObject());
    EXPECT_FALSE(tip->GetObject().ActiveSelf());
    // Half a second is stepped so that a request sent late would still be caught by the count of
    // 0.
    StepSeconds(0.5);
    EXPECT_EQ(Requests("POST", "/api/v1/device/unshare"), 0u);

    // Refused: the code as a toast, the device stays.
    server.Faults().Add("POST", "/api/v1/device/unshare", FaultAction::Reply(200, R"({"code": 1003})"));
    TapMenu(SHARED_MAC, HomePageDeviceItem::GiveBack);
    ASSERT_TRUE(tip->GetObject().ActiveSelf());
    Tap(&tip->confirmButton->GetObject());
    // The reply has a code but no message, so the code itself becomes the toast's text.
    ASSERT_TRUE(StepUntil([&] { return ToastCount("1003") == 1 && !Busy(); }, 300));
    EXPECT_FALSE(tip->GetObject().ActiveSelf());
    EXPECT_TRUE(server.State().FindDevice(SHARED_MAC)->shares.size() == 1);

    TapMenu(SHARED_MAC, HomePageDeviceItem::GiveBack);
    // Taken before the confirming tap, while the old page is certain to be the current one.
    const auto old = Current();
    Tap(&tip->confirmButton->GetObject());
    // The cancelled dialog sent nothing and the refused one sent the first request, so the second
    // is the one just confirmed, and back() is its body.
    const auto body = [&] {
        StepUntil([&] { return Requests("POST", "/api/v1/device/unshare") == 2; }, 300);
        return nlohmann::json::parse(
            server.Requests().Matching("POST", "/api/v1/device/unshare").back().body);
    }();
    // The device is named by its MAC, and the target is the signed-in user, who gives up their own
    // share.
    EXPECT_EQ(body,
              nlohmann::json({{"device_sn", SHARED_MAC}, {"target_user_id", userId}, {"owner_id", "-1"}}));
    ASSERT_TRUE(StepUntil([&] { return ToastCount("Sharing removed") == 1; }, 300));
    // Two seconds later the home page is built again, without the device.
    ASSERT_TRUE(UntilRebuilt(old));
    EXPECT_TRUE(Page()->SharedDevices.empty());
    EXPECT_FALSE(Busy());
}

TEST_F(HomePagePicker, ClosingWithoutANewPickOnlyHidesAndANewPickRebuildsTheHomePage) {
    ASSERT_TRUE(OpenWithThreeDevices());
    OpenPicker();
    auto* ui = Zove::UI::UIManager::Instance();
    // While the picker is open it holds the back action. Closing it must clear the action again,
    // or the next back press would go to a hidden picker.
    ASSERT_TRUE(ui->backAction.action);
    PressBack();
    EXPECT_FALSE(Page()->selectDevicePage->ActiveSelf());
    EXPECT_FALSE(ui->backAction);

    OpenPicker();
    auto* other = Row(OTHER_MAC);
    // The tap moves the mark and the name inside the picker only; the page keeps its device until
    // the picker is closed.
    Tap(&other->GetObject());
    EXPECT_TRUE(other->selectedIndicator->ActiveSelf());
    EXPECT_FALSE(Row(MAC)->selectedIndicator->ActiveSelf());
    EXPECT_EQ(Picker()->selectedDeviceName->text, "卧室 Zove");
    EXPECT_EQ(Page()->selectedDevice->ble_mac, MAC) << "nothing committed before closing";
    const auto old = Current();
    // Closing compares nothing visible here, but with a changed pick it stores the new MAC and
    // rebuilds the page for it, unlike the back press above.
    Tap(Home(PICKER_CLOSE));
    ASSERT_TRUE(UntilRebuilt(old));
    EXPECT_EQ(Page()->selectedDevice->ble_mac, OTHER_MAC);
    EXPECT_EQ(Zove::Managers::DataManager::Instance()->selectedDeviceMac, OTHER_MAC);
}

// No control reaches the two cases below: they are the lists a reload could bring.
TEST_F(HomePagePicker, AFallbackPickIsCommittedAndTheHomePageRebuiltForIt) {
    ASSERT_TRUE(OpenWithThreeDevices());
    OpenPicker();
    // Both lists are copies, so the edits below leave the page's own lists alone.
    auto owned = Page()->OwnedDevices;
    auto shared = Page()->SharedDevices;
    owned.erase(owned.begin()); // the home page's device is gone from the lists
    // With the home device erased, the unpinned second device and this one remain. The pinned flag
    // has to win although the other device is owned and this one is only shared.
    shared.front().is_top = true;
    // A copy, because the page that holds the original is destroyed during the rebuild.
    Zove::Managers::DeviceInfo gone = *Page()->selectedDevice;
    const auto old = Page()->WeakAs<Zove::UI::Pages::HomePageCtrl>();
    auto* picker = Picker();
    // The current device is in neither list, so the picker must choose one itself, and it commits
    // that choice at once without being closed.
    picker->InitDeviceList(owned, shared, gone);
    EXPECT_EQ(picker->selectedDevice->ble_mac, SHARED_MAC) << "the pinned device";
    EXPECT_EQ(Zove::Managers::DataManager::Instance()->selectedDeviceMac, SHARED_MAC);
    ASSERT_TRUE(StepUntil([old] { return !old && Page() != nullptr; }) && UntilSettled());
    EXPECT_EQ(Page()->selectedDevice->ble_mac, SHARED_MAC);
}

TEST_F(HomePagePicker, NoDevicesAtAllGiveAnEmptyPickerAndCommitNothing) {
    ASSERT_TRUE(OpenWithThreeDevices());
    OpenPicker();
    // Held as a copy, so the comparison at the end is against the value from before the call.
    const std::string stored = Zove::Managers::DataManager::Instance()->selectedDeviceMac;
    // Empty lists and no current device: there is nothing to fall back on, so the stored MAC must
    // survive rather than be overwritten with an empty one.
    Picker()->InitDeviceList({}, {}, std::nullopt);
    EXPECT_TRUE(Picker()->typeList.empty());
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Picker()->selectedDeviceName->text, "");
    EXPECT_EQ(Zove::Managers::DataManager::Instance()->selectedDeviceMac, stored);
}

TEST_F(HomePagePicker, SwipingOpensOneMenuAtATime) {
    ASSERT_TRUE(OpenWithThreeDevices());
    OpenPicker();
    auto* first = Row(MAC);
    auto* second = Row(OTHER_MAC);
    // With a width of 0 every drag below would have length 0 and prove nothing.
    ASSERT_GT(first->menuWidth, 0.0f);
    const float w = first->menuWidth;
    // The limit for opening lies between these two fractions. With a menu 300 wide, a drag of 120
    // to the left opens it and one of 90 springs back.
    const struct {
        float fraction;
        bool opens;
    } swipes[] = {{-0.4f, true}, {-0.3f, false}};
    for (const auto& s : swipes) {
        DragBy(&first->GetObject(), s.fraction * w);
        EXPECT_EQ(first->isMenuOpen, s.opens) << s.fraction;
        // On release the row does not stay where the finger left it: the offset goes to the full
        // width, -w, or back to 0.
        EXPECT_NEAR(first->currentOffset, s.opens ? -w : 0.0f, 0.5f) << s.fraction;
        if (s.opens)
            DragBy(&first->GetObject(), 0.25f * w); // from open, a quarter to the right closes it
        EXPECT_FALSE(first->isMenuOpen);
    }
    // Opening the second row must close the first, and OpenItem() then names the second as the one
    // open row.
    DragBy(&first->GetObject(), -0.5f * w);
    DragBy(&second->GetObject(), -0.5f * w);
    EXPECT_FALSE(first->isMenuOpen);
    EXPECT_TRUE(second->isMenuOpen);
    EXPECT_EQ(HomePageDeviceItem::OpenItem(), second);
    Tap(&first->GetObject()); // tapping any row closes an open menu
    StepSeconds(0.5);
    EXPECT_FALSE(second->isMenuOpen);
    EXPECT_EQ(HomePageDeviceItem::OpenItem(), nullptr);
}
