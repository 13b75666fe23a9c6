/*
 * Fills two pages that open beneath the device page: one shows the identity of the selected
 * device, the other lists the users it is shared with and ends a share. Both take over the back
 * action in Start and hand it back in Back before they destroy their own object. Bluetooth replies
 * are queued to the main thread before they touch a label or a list, and guarded callbacks tie
 * that work to the life of the page. The selected device comes from DataManager, the state both
 * pages share with the rest of the program.
 */
#include "UI/Pages/DeviceInfoPage/DeviceDetailPages.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Core/Loom.h"
#include "Managers/DataBase/JsonRecord.h"
#include "Managers/LanguageManager.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Platform/Http/UrlText.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Mask.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "UI/Components/WindowTipCtrl.h"
#include "UI/Pages/DeviceInfoPage/DeviceInfoPage.h"
#include "UI/Pages/DeviceInfoPage/DeviceManagePages.h"
#include "UI/Pages/DeviceInfoPage/PageSteps.h"
#include "UI/UIManager.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <memory>
#include <utility>

namespace Zove::UI::Pages {

using Bluetooth::BLECommunicationManager;
using Bluetooth::BluetoothManager;
using Components::LoadingUI;
using Components::ToastUI;
using Managers::DataManager;

using DeviceInfoSteps::Rebind;
using DeviceInfoSteps::Toast;

namespace {

// Gives null when the row has no such child or the child carries no text, so callers test the
// result and a row template may leave a label out.
Runtime::Text* TextIn(Runtime::Object& row, const char* child) {
    auto* o = row.Find(child);
    return o ? o->GetComponent<Runtime::Text>() : nullptr;
}

} // namespace

// ---- about ----

void AboutDevicePage::Start() {
    // There is one back action for the whole UI. Taking it here makes the back key close this page
    // until Back returns it to the device page.
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard([this] { Back(); }), "AboutDevicePage.Back");
    Rebind(backButton, Guard([this] { Back(); }));
    Rebind(wifiButton, Guard([this] { OnWifiButtonClick(); }));
    Rebind(firmwareUpdateButton, Guard([this] { OnFirmwareUpdateButtonClick(); }));
    auto* bt = BluetoothManager::Instance();
    // A live link decides the source: the device itself is asked when connected, otherwise the
    // stored record fills the labels, WiFi name included.
    if (bt && bt->IsConnected())
        StartRoutine(GetAllInfoByBlueTooth());
    else
        FillFromCloud(true);
}

// An index past the bound labels, or a label that no longer exists, is skipped. A layout with four
// labels therefore shows fields 0 to 3 and ignores 4 and 5.
void AboutDevicePage::SetField(size_t index, const std::string& text) {
    if (index < infoTexts.size())
        if (auto* t = infoTexts[index].Get())
            t->text = text;
}

void AboutDevicePage::FillFromCloud(bool withWifiName) {
    auto* data = DataManager::Instance();
    if (!data)
        return;
    // Values missing from the record are written as empty text, which also wipes whatever the
    // template or an earlier fill had put in the label.
    const auto& device = data->selectedDevice;
    SetField(0, device.device_model.value_or(""));
    SetField(1, device.product_id.value_or(""));
    SetField(2, device.device_sn.value_or(""));
    SetField(3, device.ble_mac.value_or(""));
    SetField(4, device.firmware_version.value_or(""));
    // Without the WiFi name the field is blanked, not left alone, so no older name stays on show.
    SetField(5, withWifiName ? data->deviceConfig.wifi_ssid.value_or("") : std::string());
}

void AboutDevicePage::InitInfoByOnlineData() {
    FillFromCloud(false);
}

// Runs the two reads strictly one after the other. Both flags are cleared before the first
// request, because a flag left true by an earlier run would end its wait before the new reply came
// in.
Runtime::Task<> AboutDevicePage::GetAllInfoByBlueTooth() {
    deviceInfoReceived = false;
    wifiInfoReceived = false;
    LoadingUI::Show();
    GetDeviceInfoByBlueTooth();
    {
        // The waiter is a named local in its own block: it lives through the whole wait and is
        // gone before the next step begins.
        Runtime::WaitUntil w([this] { return deviceInfoReceived; });
        co_await w;
    }
    // Leaves 0.2 seconds between the first reply and the second request.
    co_await Runtime::WaitSeconds(WIFI_READ_DELAY_SECONDS);
    GetWifiInfoByBlueTooth();
    {
        Runtime::WaitUntil w([this] { return wifiInfoReceived; });
        co_await w;
    }
    LoadingUI::Hide();
}

void AboutDevicePage::GetDeviceInfoByBlueTooth() {
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    // The record is copied into the queued call, since the reply is a parameter and is gone by the
    // time the main thread runs it. The inner guard is needed as well, as the page can close
    // between the reply and the queued call.
    comm->ReadDeviceInfo(Guard([this](Bluetooth::Protocol::ReadReply<Bluetooth::Protocol::DeviceInfo> reply) {
        Core::Loom::QueueOnMainThread(Guard([this, record = reply.Record] {
            // The flag and the labels change within one main-thread call, so GetAllInfoByBlueTooth
            // goes on to the WiFi read with the first five fields already filled.
            deviceInfoReceived = true;
            SetField(0, record.GetDeviceModelString());
            SetField(1, record.GetDeviceIdString());
            SetField(2, record.GetSerialNumberString());
            SetField(3, record.GetBleMacAddressString());
            SetField(4, record.GetFirmwareVersionString());
            // A read that timed out gives a zeroed record: keep the version already known.
            if (record.FirmwareVersion != 0)
                if (auto* data = DataManager::Instance())
                    data->selectedDevice.firmware_version = record.GetFirmwareVersionString();
        }));
    }));
}

void AboutDevicePage::GetWifiInfoByBlueTooth() {
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    comm->ReadWIFIControl(
        Guard([this](Bluetooth::Protocol::ReadReply<Bluetooth::Protocol::WIFIControl> reply) {
            // Takes along just the network name; the rest of the WiFi record is not needed on this
            // page.
            Core::Loom::QueueOnMainThread(Guard([this, ssid = reply.Record.SSID] {
                wifiInfoReceived = true;
                SetField(5, ssid);
                // The WiFi button is made usable here, once the device has answered and its
                // current network is known.
                if (auto* b = wifiButton.Get())
                    b->interactable = true;
            }));
        }));
}

void AboutDevicePage::OnWifiButtonClick() {
    auto* data = DataManager::Instance();
    // WiFi setup is refused when the device is reached over WiFi alone. With hasWifi true and
    // hasBluetooth false the user gets the message; with both true the page opens.
    if (data && data->hasWifi && !data->hasBluetooth) {
        Toast("100293");
        return;
    }
    // The weak reference is set while the page exists and empties when that page is destroyed, so
    // a second tap cannot stack another copy and a later tap can open a new one.
    if (currentWifiPage)
        return;
    auto* page = DeviceInfoPage::CreateFromTemplate(DeviceInfoPage::SET_WIFI_PAGE, GetObject());
    auto* wifi = page ? page->GetComponent<SetWifiPage>() : nullptr;
    if (!wifi)
        return;
    currentWifiPage = page->Weak();
    // The page hands the chosen network name back through WIfiCallback, which updates field 5
    // without another read from the device.
    wifi->Init(Guard([this](const std::string& ssid) { WIfiCallback(ssid); }), SetWifiPage::FROM_ABOUT_PAGE);
}

void AboutDevicePage::WIfiCallback(const std::string& ssid) {
    SetField(5, ssid);
}

void AboutDevicePage::OnFirmwareUpdateButtonClick() {
    // The same one-at-a-time rule as for the WiFi page, kept with its own reference.
    if (currentFirmwareUpdatePage)
        return;
    if (auto* page = DeviceInfoPage::CreateFromTemplate(DeviceInfoPage::FIRMWARE_UPDATE_PAGE, GetObject()))
        currentFirmwareUpdatePage = page->Weak();
}

// The back action still holds a handler of this page, so it has to be replaced before the object
// goes; otherwise the back key would lead to a page that no longer exists.
void AboutDevicePage::Back() {
    DeviceInfoPage::RestoreBackAction();
    Runtime::Object::Destroy(&GetObject());
}

// ---- shared users ----

std::string DeviceSharedUserPage::ShareTimeText(const std::string& shareTime) {
    // Text that cannot be parsed is shown as it came. A parsed time is floored to the minute, not
    // rounded, so 07:08:59 reads 07:08.
    auto parsed = Managers::DateTime::Parse(shareTime);
    if (!parsed)
        return shareTime;
    return fmt::format("{:%Y-%m-%d %H:%M}", std::chrono::floor<std::chrono::minutes>(parsed->utc));
}

void DeviceSharedUserPage::Start() {
    // The label text is fetched once and put in front of the time in each row. Without a language
    // manager the rows show the bare time.
    auto* language = Managers::LanguageManager::Instance();
    shareTimeString = language ? language->GetLanguage(SHARE_TIME_LANGUAGE_KEY) : std::string();
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard([this] { Back(); }), "DeviceSharedUserPage.Back");
    Rebind(backButton, Guard([this] { Back(); }));
    // The confirm window is wired once and serves whichever row was tapped last. Cancelling sets
    // the index back to -1, which SureStopShare treats as nothing selected.
    if (auto* tip = stopShareTip.Get())
        if (auto* ctrl = tip->GetComponent<Components::WindowTipCtrl>())
            ctrl->Init(Guard([this] { SureStopShare(); }), Guard([this] {
                           selectedSharedUserIndex = -1;
                           if (auto* t = stopShareTip.Get())
                               t->SetActive(false);
                       }));
    StartRoutine(LoadSharedUsersAsync());
}

// Rows are rebuilt only after a reply that was accepted; a failed request leaves the list as it
// was. An accepted reply without data or without a list counts as zero users, which brings up the
// empty notice.
Runtime::Task<> DeviceSharedUserPage::LoadSharedUsersAsync() {
    auto* network = Network::NetworkCtrl::Instance();
    auto* data = DataManager::Instance();
    if (!network || !data)
        co_return;
    LoadingUI::Show();
    // The MAC is outside data: escaped so that it cannot change the query.
    const std::string url = Network::CloudApi::DeviceSharedUsers(
        Platform::UrlText::EscapeComponent(data->selectedDevice.ble_mac.value_or("")));
    auto response = co_await network->Get<Managers::ResponseModels::ShareUserListResponse>(url);
    LoadingUI::Hide();
    bool loaded = false;
    // The callbacks write the local flag by reference and it is read right after the call, so this
    // relies on HandleResponse running them before it returns.
    Network::ResponseCodeHandler::HandleResponse<Managers::ResponseModels::ShareUserListResponse>(
        response,
        [&](const Managers::ResponseModels::ShareUserListResponse& reply) {
            sharedUsers =
                reply.data && reply.data->list ? *reply.data->list : std::vector<Managers::SharedUserInfo>();
            loaded = true;
        },
        [this](int, const std::string& message) { _log.Warning("获取共享用户列表失败: {}", message); });
    if (loaded)
        InitUserList();
}

// Rebuilds the list from scratch. Each row's delete button remembers a position in sharedUsers, so
// any change to that vector must be followed by this call or the buttons would point at the wrong
// user.
void DeviceSharedUserPage::InitUserList() {
    if (auto* tip = noTip.Get())
        tip->SetActive(false);
    for (auto& item : sharedUserItems)
        if (auto* row = item.Get())
            Runtime::Object::Destroy(row);
    sharedUserItems.clear();
    auto* prototype = sharedUserItem.Get();
    auto* container = sharedUserListContainer.Get();
    auto* protoRect = prototype ? prototype->GetComponent<Runtime::RectTransform>() : nullptr;
    if (prototype && container) {
        // The template itself is not used as a row: each user gets a clone, switched on explicitly
        // so that an inactive template still gives visible rows.
        for (size_t i = 0; i < sharedUsers.size(); ++i) {
            const auto& user = sharedUsers[i];
            auto* row = Runtime::ObjectCloner::Clone(*prototype, container);
            row->SetActive(true);
            // The template's position is that of row 0, and each further row sits one row height
            // plus the gap lower. With y 0 and height 100, rows 0, 1 and 2 land at 0, -124 and
            // -248.
            if (auto* place = row->GetComponent<Runtime::RectTransform>(); place && protoRect)
                place->anchoredPosition = {protoRect->anchoredPosition.x,
                                           protoRect->anchoredPosition.y -
                                               static_cast<float>(i) * (protoRect->sizeDelta.y + ROW_GAP)};
            if (auto* t = TextIn(*row, "昵称"))
                t->text = user.user_name.value_or("");
            if (auto* t = TextIn(*row, "分享时间"))
                t->text =
                    shareTimeString + (user.share_time ? ShareTimeText(user.share_time->ToString()) : "");
            // Users without a picture address keep the look of the template. The picture is looked
            // up inside its mask, so finding the image also proves that the mask object exists.
            if (!user.avatar.value_or("").empty()) {
                auto* maskObject = row->Find("头像遮罩");
                auto* avatar = maskObject ? maskObject->Find("头像") : nullptr;
                if (auto* image = avatar ? avatar->GetComponent<Runtime::Image>() : nullptr) {
                    avatar->SetActive(true);
                    if (auto* mask = maskObject->GetComponent<Runtime::Mask>())
                        mask->showMaskGraphic = false;
                    if (auto* network = Network::NetworkCtrl::Instance())
                        network->LoadImageToUIImageAsync(*user.avatar, image);
                }
            }
            // The position is captured by value, so each button keeps the number its row had when
            // it was built.
            if (auto* remove = row->Find("删除"))
                if (auto* b = remove->GetComponent<Runtime::Button>())
                    b->onClick.AddListener(Guard([this, i] { StopShareByOwner(static_cast<int>(i)); }));
            sharedUserItems.push_back(row->Weak());
        }
    }
    // Tests the rows, not the users, so the notice also appears when the template or the container
    // is absent and no row could be made.
    if (auto* tip = noTip.Get())
        tip->SetActive(sharedUserItems.empty());
}

// Only notes the row and asks; nothing is sent until the window is confirmed.
void DeviceSharedUserPage::StopShareByOwner(int index) {
    selectedSharedUserIndex = index;
    if (auto* tip = stopShareTip.Get())
        tip->SetActive(true);
}

void DeviceSharedUserPage::SureStopShare() {
    // The index is checked again because it may be -1 or lie past the end of the list. The user id
    // is passed by value, so the routine does not depend on the vector while it waits.
    if (selectedSharedUserIndex >= 0 && static_cast<size_t>(selectedSharedUserIndex) < sharedUsers.size())
        StartRoutine(
            CancelShareAsync(sharedUsers[static_cast<size_t>(selectedSharedUserIndex)].user_id.value_or("")));
    // The window closes in either case, but the index is kept: RemoveUserAndRefresh needs it once
    // the share has ended.
    if (auto* tip = stopShareTip.Get())
        tip->SetActive(false);
}

// Ends the share at the cloud first and on the device second. If the cloud refuses, neither the
// row nor the device's user list is touched.
Runtime::Task<> DeviceSharedUserPage::CancelShareAsync(std::string targetUserId) {
    auto* network = Network::NetworkCtrl::Instance();
    auto* data = DataManager::Instance();
    if (!network || !data)
        co_return;
    LoadingUI::Show();
    // The signed-in user goes in as the owner here, and the user from the chosen row as the one
    // who loses access.
    Managers::ShareDeviceRequest request{data->selectedDevice.ble_mac, targetUserId, data->userInfo.id};
    auto response = co_await network->Post<Managers::ResponseModels::NoDataResponse>(
        Network::CloudApi::DEVICE_UNSHARE, request);
    bool done = false;
    Network::ResponseCodeHandler::HandleResponse<Managers::ResponseModels::NoDataResponse>(
        response, [&](const Managers::ResponseModels::NoDataResponse&) { done = true; },
        [this](int code, const std::string& message) {
            _log.Warning("取消设备共享失败: {} - {}", code, message);
            ToastUI::ShowText(std::to_string(code));
        });
    if (!done) {
        LoadingUI::Hide();
        co_return;
    }
    Toast("100206");
    auto* bt = BluetoothManager::Instance();
    auto* comm = BLECommunicationManager::Instance();
    // The share is gone at the cloud: the row goes whether or not the device can be told.
    if (!bt || !bt->IsConnected() || !comm) {
        LoadingUI::Hide();
        RemoveUserAndRefresh();
        co_return;
    }
    // Whichever comes first ends the removal: the device's answer, or the link dropping before it.
    auto finished = std::make_shared<bool>(false);
    auto finish = Guard([this, finished] {
        // exchange returns the old value: the first caller gets false and goes on, a later one
        // gets true and stops. Without this, a reply followed by a disconnect would erase a second
        // user who had moved up to the same index.
        if (std::exchange(*finished, true))
            return;
        // Ends the subscription, so that a later disconnect no longer reaches this removal.
        _linkDropped = {};
        LoadingUI::Hide();
        RemoveUserAndRefresh();
    });
    // Subscribed before the request goes out, so a link that drops straight after sending is still
    // noticed. Both handlers hold copies of finish, and the copies share one flag through the
    // shared pointer.
    _linkDropped = bt->OnDisconnected.Subscribe([finish](const std::string&) mutable { finish(); });
    // The content of the answer is ignored: even a refusal removes the row, because the cloud has
    // already ended the share.
    comm->UnregisterUser(targetUserId, [finish](Bluetooth::Protocol::UnregisterUserResponse) {
        Core::Loom::QueueOnMainThread(finish);
    });
}

void DeviceSharedUserPage::RemoveUserAndRefresh() {
    if (selectedSharedUserIndex < 0 || static_cast<size_t>(selectedSharedUserIndex) >= sharedUsers.size())
        return;
    // Rebuilding after the erase renumbers the buttons: with three users and index 1 removed, the
    // user at 2 becomes 1 and gets a row with that number.
    sharedUsers.erase(sharedUsers.begin() + selectedSharedUserIndex);
    InitUserList();
}

void DeviceSharedUserPage::Back() {
    DeviceInfoPage::RestoreBackAction();
    Runtime::Object::Destroy(&GetObject());
}

} // namespace Zove::UI::Pages
