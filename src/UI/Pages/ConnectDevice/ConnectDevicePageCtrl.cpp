/*
 * Drives adding a device, from the Bluetooth scan or a QR label through connecting, binding in the
 * cloud, registering on the device, WiFi and fingerprint to the success or error page. Events of
 * BluetoothManager and replies of BLECommunicationManager move it forward: each reply is queued to
 * the main thread and starts the next step. nowDeviceMac names the device being added across these
 * steps, isconnecting decides whether a connect failure counts, and _fingerprintRun lets late
 * fingerprint replies be recognised. A step that ends the flow sets errorTip and then shows the
 * error page.
 */
#include "UI/Pages/ConnectDevice/ConnectDevicePageCtrl.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Core/Loom.h"
#include "Managers/DataBase/DeviceConfig.h"
#include "Managers/DataBase/DeviceRecords.h"
#include "Managers/DataBase/JsonRecord.h"
#include "Managers/DataBase/ReplyRecords.h"
#include "Managers/LanguageManager.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Platform/Wifi/CurrentWifi.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "UI/Pages/ConnectDevice/ConnectDeviceSettings.h"
#include "UI/Pages/ConnectDevice/ScanQRcode.h"
#include "UI/UIManager.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace Zove::UI::Pages {

namespace {

using Bluetooth::BLECommunicationManager;
using Bluetooth::BluetoothManager;
using Components::LoadingUI;
using Components::ToastUI;
using Managers::DataManager;
using namespace Bluetooth::Protocol;

// Used to compare MAC addresses without regard to case. The cast to unsigned char is needed
// because toupper is undefined for negative values other than EOF.
std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// What the device's WiFi fields carry unchanged: up to 32 bytes of printable ASCII.
bool DeviceCanTake(const std::string& text) {
    // The size counts bytes, not characters. A name such as "Café" is refused, because the bytes
    // of its last letter in UTF-8 lie above 0x7F. An empty text passes, so the caller tests the
    // network name separately.
    return text.size() <= WIFIControl::TEXT_FIELD_LENGTH &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The WiFi of the new device goes to its own cloud copy, never into the session's copy, which
// may still describe the device selected before. Not owned by the page: it finishes after the
// page has gone. The body carries the password, so nothing of it is logged.
Runtime::Task<> UploadWifiCopy(std::string deviceSn, Managers::DeviceConfig config) {
    // Both parameters are taken by value, since the coroutine outlives the call that started it.
    // The pointer to config passed below aims into the coroutine's own frame and stays valid over
    // the wait.
    auto* data = DataManager::Instance();
    if (!data)
        co_return;
    const bool ok = co_await data->UpdateDeviceConfig(deviceSn, &config, std::nullopt);
    Runtime::Logger log("ConnectDevicePageCtrl");
    if (ok)
        log.Info("新设备 WiFi 配置已同步到云端");
    else
        log.Warning("新设备 WiFi 配置同步失败");
}

// The first object of that name in the tree under `root` (the template may nest it).
Runtime::Object* FindNamed(Runtime::Object& root, const std::string& name) {
    // Depth first: a child is tested before its own subtree, and that subtree before the next
    // sibling. The root itself is not compared.
    for (size_t i = 0; i < root.ChildCount(); ++i) {
        Runtime::Object* child = root.Child(i);
        if (child->Name() == name)
            return child;
        if (auto* found = FindNamed(*child, name))
            return found;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- life cycle

void ConnectDevicePageCtrl::Start() {
    // A keyword set in the template wins; the installation's keyword fills in when it is empty.
    if (blueToothNameKeyWord.empty())
        blueToothNameKeyWord = ConnectDeviceSettings::Current().deviceNameKeyword;
    if (auto* bt = BluetoothManager::Instance()) {
        Listen(bt->OnDeviceFound, [this](const Bluetooth::BluetoothDevice& d) { OnDeviceFound(d); });
        Listen(bt->OnConnectedSuccess, [this] { OnDeviceConnected(); });
        Listen(bt->OnConnectFailed, [this](const std::string& a) { OnConnectFailed(a); });
        // A link loss is the link manager's to handle.
        Listen(bt->OnDisconnected, [](const std::string&) {});
        Listen(bt->OnStopScan, [this] { OnAimScanStopped(); });
    }
    // The toolkit's fields take no bindings from templates: the confirm look follows each edit.
    for (auto* input : {wifiNameInput.Get(), wifiPasswordInput.Get()})
        if (input)
            input->onValueChanged.AddListener(
                Guard([this](const std::string&) { CheckWifiNameAndPassword(); }));
    // Comes last, because it starts the first scan and the listeners above must be in place to
    // receive its results.
    EnterConnectPage();
}

void ConnectDevicePageCtrl::OnDestroy() {
    // Makes fingerprint replies still on their way count as outdated, and takes down the loading
    // overlay if that step had put it up, since the overlay is not part of this page.
    ++_fingerprintRun;
    EndFingerprintBusy();
}

// Queues an action for the main thread. Replies from the device go through here before they touch
// the interface or the page's state, whichever thread delivered them.
void ConnectDevicePageCtrl::Later(std::function<void()> action) {
    Core::Loom::QueueOnMainThread(Guard(std::move(action)));
}

// Index of the first active sub-page, or -1 when none is active.
int ConnectDevicePageCtrl::ShownSubPage() const {
    for (size_t i = 0; i < sonPages.size(); ++i)
        if (auto* page = sonPages[i].Get(); page && page->ActiveSelf())
            return static_cast<int>(i);
    return -1;
}

// Shows the sub-page with this index and hides the others; dead references are skipped, and an
// index without a page hides them all.
void ConnectDevicePageCtrl::ShowOnly(int index) {
    ++_fingerprintRun; // any change of sub-page ends a fingerprint retry loop, and its overlay
    EndFingerprintBusy();
    for (size_t i = 0; i < sonPages.size(); ++i)
        if (auto* page = sonPages[i].Get())
            page->SetActive(static_cast<int>(i) == index);
}

std::string ConnectDevicePageCtrl::UserName() const {
    auto* data = DataManager::Instance();
    return data ? data->UserId() : std::string();
}

// Looks on the plane itself first and then below it, so the template may put the scanner in either
// place. Null without a plane or a scanner.
ScanQRcode* ConnectDevicePageCtrl::Scanner() const {
    auto* plane = qrCodePlane.Get();
    if (!plane)
        return nullptr;
    if (auto* own = plane->GetComponent<ScanQRcode>())
        return own;
    return plane->GetComponentInChildren<ScanQRcode>(true);
}

// ---------------------------------------------------------------- entry and list

void ConnectDevicePageCtrl::EnterConnectPage() {
    // Puts the flow back to its start: no aimed device, the list shown, a fresh scan. An existing
    // link is dropped first and a second entry is scheduled, but this pass still goes on and shows
    // the list at once.
    auto* bt = BluetoothManager::Instance();
    if (bt && bt->IsConnected()) {
        bt->Disconnect(false);
        // Stops an entry still waiting from an earlier call, so that one at most is pending.
        StopRoutine(_reEnter);
        _reEnter = StartRoutine(ReEnterLater());
    }
    // Cleared before the scan is stopped: OnAimScanStopped would otherwise take this stop for an
    // aimed device that never appeared and open the error page.
    _awaitingAimedDevice = false;
    OnStopScanClick();
    if (bt)
        bt->ChangeAimMac("");
    ShowOnly(DeviceList);
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard([this] { BackToHomePage(); }));
    OnScanClick();
}

Runtime::Task<> ConnectDevicePageCtrl::ReEnterLater() {
    // Gives the disconnect time to finish before the list and the scan are started afresh.
    co_await Runtime::WaitSeconds(1.0);
    EnterConnectPage();
}

// Starts a new scan with an empty list. The row prototype is hidden because it is itself an object
// of the page and would show up as an empty entry.
void ConnectDevicePageCtrl::OnScanClick() {
    if (auto* icon = scanningIcon.Get())
        icon->SetActive(true);
    if (auto* row = deviceTemplate.Get())
        row->SetActive(false);
    auto* bt = BluetoothManager::Instance();
    if (!bt)
        return;
    // deviceList and deviceObjects run in parallel: the same index means the same device in both,
    // and each row's click handler has captured that index. They must be emptied together.
    deviceList.clear();
    for (auto& row : deviceObjects)
        if (auto* o = row.Get())
            Runtime::Object::Destroy(o);
    deviceObjects.clear();
    bt->ForceInitialize();
    bt->StartScan(SCAN_SECONDS);
}

void ConnectDevicePageCtrl::OnStopScanClick() {
    if (auto* icon = scanningIcon.Get())
        icon->SetActive(false);
    if (auto* bt = BluetoothManager::Instance())
        bt->StopScan();
}

// Says whether a MAC belongs to a device the user already has or was given a share in. A record
// without a MAC compares as empty text, and without a DataManager nothing counts as owned.
bool ConnectDevicePageCtrl::IsOwnedOrShared(const std::string& mac) const {
    auto* data = DataManager::Instance();
    if (!data)
        return false;
    const auto same = [&](const Managers::DeviceInfo& d) { return d.ble_mac.value_or("") == mac; };
    return std::any_of(data->OwnedDevices.begin(), data->OwnedDevices.end(), same) ||
           std::any_of(data->SharedDevices.begin(), data->SharedDevices.end(), same);
}

void ConnectDevicePageCtrl::OnDeviceFound(const Bluetooth::BluetoothDevice& device) {
    // Devices without a name and those already on the account do not reach the list.
    if (device.Name.empty() || IsOwnedOrShared(device.GetEffectiveAddress()))
        return;
    AddOneDevice(device);
}

void ConnectDevicePageCtrl::AddOneDevice(const Bluetooth::BluetoothDevice& device) {
    // The keyword may stand anywhere in the name, with matching case. An empty keyword is found in
    // every name and so lets all devices through.
    if (device.Name.find(blueToothNameKeyWord) == std::string::npos)
        return;
    const std::string& mac = device.GetEffectiveAddress();
    // A device may be reported more than once during a scan; its effective address decides whether
    // it is listed already.
    if (std::any_of(deviceList.begin(), deviceList.end(),
                    [&](const Bluetooth::BluetoothDevice& d) { return d.GetEffectiveAddress() == mac; }))
        return;
    auto* prototype = deviceTemplate.Get();
    auto* parent = deviceListParent.Get();
    if (auto* list = deviceListUi.Get(); list && !list->ActiveSelf())
        list->SetActive(true);
    deviceList.push_back(device);
    // Taken after the device was added, so the first device gets 0. The handler captures this
    // number by value, which holds as long as entries are appended and not removed singly.
    const int index = static_cast<int>(deviceList.size()) - 1;
    Runtime::Object* row = prototype && parent ? Runtime::ObjectCloner::Clone(*prototype, parent) : nullptr;
    if (row) {
        if (auto* name = row->Find("name"); name && name->GetComponent<Runtime::Text>())
            name->GetComponent<Runtime::Text>()->text = device.Name;
        if (auto* macText = row->Find("mac"); macText && macText->GetComponent<Runtime::Text>())
            macText->GetComponent<Runtime::Text>()->text = mac;
        row->SetActive(true);
        if (auto* button = row->GetComponent<Runtime::Button>())
            button->onClick.AddListener(Guard([this, index] { ClickOneDevice(index); }));
    }
    // An empty reference is stored even when no row could be made. If the second device had no row
    // and were left out, the third would sit at 1 here but at 2 in deviceList.
    deviceObjects.push_back(row ? row->Weak() : Runtime::WeakRef<Runtime::Object>());
    // Set when a device is listed, not on the click. OnConnectFailed ignores failures while this
    // is false, and ClickOneDevice counts on it being set already.
    isconnecting = true;
}

// Switches one mark of a row, found by path under the row: the mark "loading" is looked up as
// "状态/loading". An index out of range, a destroyed row or a missing mark changes nothing.
void ConnectDevicePageCtrl::SetRowMark(int index, const char* mark, bool on) {
    if (index < 0 || index >= static_cast<int>(deviceObjects.size()))
        return;
    if (auto* row = deviceObjects[index].Get())
        if (auto* m = row->Find(std::string("状态/") + mark))
            m->SetActive(on);
}

void ConnectDevicePageCtrl::ClickOneDevice(int index) {
    auto* bt = BluetoothManager::Instance();
    if (!bt)
        return;
    // The scan is ended before connecting to the chosen device.
    OnStopScanClick();
    selectedIndex = index;
    if (index < 0 || index >= static_cast<int>(deviceList.size()))
        return;
    // The two addresses have different uses: the effective one identifies the device for the cloud
    // binding later, while Connect takes the Address that the scan reported.
    nowDeviceMac = deviceList[index].GetEffectiveAddress();
    bt->Connect(deviceList[index].Address);
    // This overlay stays up until DelayedQueryRegistration takes it down after a connect, or
    // ShowErrorPage after a failure.
    LoadingUI::Show();
    SetRowMark(index, "loading", true);
}

// ---------------------------------------------------------------- QR label

void ConnectDevicePageCtrl::ScanQrCode() {
    auto* plane = qrCodePlane.Get();
    if (!plane)
        return;
    // Opened before the scanner is subscribed; a plane without a scanner is still shown.
    plane->SetActive(true);
    if (auto* scanner = Scanner()) {
        // The scanner drops its subscribers after a MAC: the subscription is held there.
        auto subscription = std::make_shared<Runtime::Subscription>();
        *subscription = scanner->OnQRCodeScanned().Subscribe(
            Guard([this, subscription](const std::string& mac) { GetQrResult(mac); }));
    }
}

void ConnectDevicePageCtrl::GetQrResult(const std::string& mac) {
    // The scanner closes itself when there is one; otherwise the plane is simply hidden.
    if (auto* scanner = Scanner())
        scanner->Close();
    else if (auto* plane = qrCodePlane.Get())
        plane->SetActive(false);
    if (IsOwnedOrShared(mac)) {
        ToastUI::Show(ALREADY_ADDED_TOAST);
        return;
    }
    // Makes a failure on either path below lead to the error page.
    isconnecting = true;
    auto* bt = BluetoothManager::Instance();
    if (bt) {
        // A device the scan has already seen can be connected at once by its reported Address. An
        // unseen one is handed to the manager as the aim, and OnAimScanStopped deals with it if it
        // never appears. Both sides are raised to upper case because the label and the radio may
        // write the same MAC differently.
        const auto& seen = bt->DiscoveredDevices();
        auto found = std::find_if(seen.begin(), seen.end(), [&](const Bluetooth::BluetoothDevice& d) {
            return Upper(d.GetEffectiveAddress()) == Upper(mac);
        });
        if (found != seen.end()) {
            bt->Connect(found->Address);
        } else {
            bt->ChangeAimMac(mac);
            // Armed after the call: the scan the call replaced stops inside it.
            _awaitingAimedDevice = true;
        }
    }
    LoadingUI::Show();
    if (auto* plane = qrCodePlane.Get())
        plane->SetActive(false);
    nowDeviceMac = mac;
}

// The aim scan ended: a device that was seen is being connected (its failure comes as a connect
// failure); one that never showed up ends on the error page instead of a silent wait.
void ConnectDevicePageCtrl::OnAimScanStopped() {
    // Every scan's end arrives here, including that of the list scan; the flag picks out the one
    // that was looking for a scanned label.
    if (!_awaitingAimedDevice)
        return;
    auto* bt = BluetoothManager::Instance();
    if (!bt || bt->IsConnected())
        return;
    const auto& seen = bt->DiscoveredDevices();
    const bool found = std::any_of(seen.begin(), seen.end(), [&](const Bluetooth::BluetoothDevice& d) {
        return Upper(d.GetEffectiveAddress()) == Upper(nowDeviceMac);
    });
    _awaitingAimedDevice = false;
    if (found)
        return;
    _log.Info("扫码的设备未出现");
    isconnecting = false;
    errorTip = CONNECT_ERROR_TIP;
    ShowErrorPage();
}

// ---------------------------------------------------------------- connect and bind

void ConnectDevicePageCtrl::OnDeviceConnected() {
    // The wait for an aimed device is over, so the end of its scan must no longer count as a miss.
    _awaitingAimedDevice = false;
    if (selectedIndex >= 0 && selectedIndex < static_cast<int>(deviceObjects.size())) {
        SetRowMark(selectedIndex, "loading", false);
        SetRowMark(selectedIndex, "成功", true);
    }
    // Restarting the routine means that a second connect event within the half second replaces the
    // first query, and the device is bound once.
    StopRoutine(_delayedQuery);
    _delayedQuery = StartRoutine(DelayedQueryRegistration());
    // From here on OnConnectFailed ignores reports until another device is listed or scanned.
    isconnecting = false;
}

void ConnectDevicePageCtrl::OnConnectFailed(const std::string&) {
    // Failures that come while no connect is expected must not throw the user out of the current
    // sub-page.
    if (!isconnecting)
        return;
    _awaitingAimedDevice = false;
    errorTip = CONNECT_ERROR_TIP;
    ShowErrorPage();
    isconnecting = false;
}

Runtime::Task<> ConnectDevicePageCtrl::DelayedQueryRegistration() {
    // Leaves the new link a moment before the first step, then takes down the overlay of the
    // connect; BandDevice puts up its own.
    co_await Runtime::WaitSeconds(0.5);
    LoadingUI::Hide();
    BandDevice();
}

// Binds the device to the account in the cloud, with its MAC as the serial number. Once accepted,
// the MAC is saved as the selected device and the registration on the device itself begins, under
// an overlay that stays up until the WiFi page or the error page.
Runtime::Task<> ConnectDevicePageCtrl::BandDevice() {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return;
    LoadingUI::Show();
    try {
        Managers::BandDeviceRequest request;
        request.device_sn = nowDeviceMac;
        request.user_id = UserName();
        const auto response = co_await network->Post<Managers::ResponseModels::NoDataResponse>(
            std::string(Network::CloudApi::DEVICE_BIND), request);
        LoadingUI::Hide();
        Network::ResponseCodeHandler::HandleResponse<Managers::ResponseModels::NoDataResponse>(
            response,
            [this](const Managers::ResponseModels::NoDataResponse&) {
                if (auto* data = DataManager::Instance())
                    data->SavaSelectedDeviceMac(nowDeviceMac);
                LoadingUI::Show();
                QueryRegistration();
            },
            [this](int code, const std::string&) {
                // Code 404 has a text of its own; any other refusal, say 500, gets the general
                // binding text.
                errorTip = code == 404 ? NOT_FOUND_TIP : BIND_ERROR_TIP;
                ShowErrorPage();
            });
    } catch (const std::exception& e) {
        // A throw from the request skips the Hide after the await, so the overlay is taken down
        // here.
        LoadingUI::Hide();
        _log.Error("绑定设备异常: {}", e.what());
    }
}

// ---------------------------------------------------------------- registration on the device

void ConnectDevicePageCtrl::RegistrationFailed() {
    // Common exit of the registration steps. errorTip is set first because ShowErrorPage reads it.
    LoadingUI::Hide();
    errorTip = CONNECT_ERROR_TIP;
    ShowErrorPage();
}

void ConnectDevicePageCtrl::QueryRegistration() {
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    comm->QueryRegistrationStatus(Guard([this](bool ok, DeviceRegistrationStatus status) {
        Later([this, ok, status] {
            // The query has two results: ok says whether it worked, and Status is the code within
            // the reply, where anything but 0 also counts as failure. After that, a registered
            // device is asked for its users and an unregistered one is registered directly.
            if (!ok || status.Status != 0)
                return RegistrationFailed();
            if (status.IsRegistered())
                QueryUsers();
            else
                OnRegisterDeviceClick();
        });
    }));
}

void ConnectDevicePageCtrl::QueryUsers() {
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    comm->QueryUserList(Guard([this](UserListResponse list) {
        Later([this, list] {
            if (!list.IsSuccess())
                return RegistrationFailed();
            // Old users are removed and the device is registered anew. A registered device without
            // users needs no clearing, so the login is tried straight away.
            if (list.UserCount != 0 && !list.Users.empty()) {
                // A user's name is that user's device login: only the count is logged.
                _log.Info("设备用户: {} 个", list.Users.size());
                UnregisterAllUsers(list.Users, 0);
            } else {
                UserLoginAndContinue();
            }
        });
    }));
}

// Removes the users one after another, starting the next request when the reply to the last has
// come. With two users the calls run with index 0, 1 and 2; the last finds the list finished and
// goes on to register. A refusal does not stop the chain. The list is passed by value because each
// callback runs long after this call has returned.
void ConnectDevicePageCtrl::UnregisterAllUsers(std::vector<UserInfo> users, size_t index) {
    if (index >= users.size())
        return OnRegisterDeviceClick();
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    const std::string name = users[index].Username;
    comm->UnregisterUser(name, Guard([this, users, index, name](UnregisterUserResponse r) {
                             Later([this, users, index, name, r] {
                                 if (!r.IsSuccess())
                                     _log.Warning("注销设备用户失败: {}", name);
                                 UnregisterAllUsers(users, index + 1);
                             });
                         }));
}

// Registers the device under the session's user. A refusal is not the end: logging in as the same
// user is tried next, and just its failure leads to the error page.
void ConnectDevicePageCtrl::OnRegisterDeviceClick() {
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    comm->RegisterDevice(UserName(), Guard([this](bool ok, std::string) {
                             Later([this, ok] {
                                 if (ok) {
                                     LoadingUI::Hide();
                                     ShowWifiPage();
                                 } else {
                                     TryUserLoginAfterRegisterFailed();
                                 }
                             });
                         }));
}

// Last attempt of both ways in, for a registered device without users and after a refused
// registration. Its result decides between the WiFi page and the error page.
void ConnectDevicePageCtrl::UserLoginAndContinue() {
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    comm->UserLogin(UserName(), Guard([this](UserLoginResponse r) {
                        Later([this, r] {
                            if (!r.IsSuccess())
                                return RegistrationFailed();
                            LoadingUI::Hide();
                            ShowWifiPage();
                        });
                    }));
}

void ConnectDevicePageCtrl::TryUserLoginAfterRegisterFailed() {
    UserLoginAndContinue();
}

// ---------------------------------------------------------------- WiFi

std::string ConnectDevicePageCtrl::Trim(const std::string& text) {
    // Cuts blanks at both ends and leaves those inside. For "  My Home " first is 2 and last is 8,
    // so 7 characters remain: "My Home". Text made of blanks alone gives an empty string.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Name of the phone's current network, or nothing when it cannot be read.
std::optional<std::string> ConnectDevicePageCtrl::GetCurrentWiFiName() {
    const auto reading = Platform::CurrentWifi::Instance().RawName();
    if (reading.error) {
        Runtime::Logger("ConnectDevicePageCtrl").Warning("获取 WiFi 名称失败: {}", *reading.error);
        return std::nullopt;
    }
    const auto& raw = reading.name;
    // Android reports this placeholder instead of a name when it does not disclose the network.
    if (!raw || raw->empty() || *raw == "<unknown ssid>")
        return std::nullopt;
    // Android puts a readable name in double quotes. For the six characters "Home" with its
    // quotes, first is 1 and last is 4, which leaves Home; a text of quotes alone counts as no
    // name.
    const auto first = raw->find_first_not_of('"');
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = raw->find_last_not_of('"');
    return raw->substr(first, last - first + 1);
}

void ConnectDevicePageCtrl::ShowWifiPage() {
    ShowOnly(Wifi);
    // Removes the back action of the sub-page before, which would otherwise still act from here.
    if (auto* ui = UIManager::Instance())
        ui->ClearBackAction();
    // The phone's network is offered as a suggestion that can be overwritten. The password starts
    // empty each time, also on the way back from the fingerprint page.
    if (auto* name = wifiNameInput.Get())
        name->SetText(GetCurrentWiFiName().value_or(""));
    if (auto* password = wifiPasswordInput.Get())
        password->SetText("");
    // Brings the confirm look in line with the new texts, whether or not SetText informs the
    // listeners.
    CheckWifiNameAndPassword();
}

// Entry 1 is the usable look of the confirm button and entry 0 the greyed one; exactly one of them
// is switched on. A name of blanks alone does not count as filled in, while blanks in the password
// do. A missing input counts as not ready.
void ConnectDevicePageCtrl::CheckWifiNameAndPassword() {
    auto* name = wifiNameInput.Get();
    auto* password = wifiPasswordInput.Get();
    const bool ready = name && password && !Trim(name->GetText()).empty() && !password->GetText().empty();
    if (wifiConfirmButtons.size() >= 2) {
        if (auto* active = wifiConfirmButtons[1].Get())
            active->SetActive(ready);
        if (auto* inactive = wifiConfirmButtons[0].Get())
            inactive->SetActive(!ready);
    }
}

void ConnectDevicePageCtrl::OnWifiConfirmClick() {
    // The name is trimmed, but the password is taken as typed, because blanks can be part of it.
    const std::string name = wifiNameInput ? Trim(wifiNameInput.Get()->GetText()) : std::string();
    const std::string password = wifiPasswordInput ? wifiPasswordInput.Get()->GetText() : std::string();
    if (name.empty()) {
        ToastUI::Show(EMPTY_WIFI_TOAST);
        return;
    }
    // The device's fields hold 32 bytes of plain ASCII: anything else would arrive changed.
    if (!DeviceCanTake(name) || !DeviceCanTake(password)) {
        ToastUI::Show(WIFI_TEXT_TOAST);
        return;
    }
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    LoadingUI::Show();
    WIFIControl control;
    control.Enable = true;
    control.SSID = name;
    control.Password = password;
    // Name and password are captured by value: the reply comes after this call has ended, and the
    // cloud copy should hold what the device was sent, not what the fields contain by then.
    comm->WriteWIFIControl(control, Guard([this, name, password](bool ok) {
                               Later([this, ok, name, password] {
                                   LoadingUI::Hide();
                                   if (!ok) {
                                       // The user stays on the WiFi page and can correct the
                                       // entries.
                                       ToastUI::Show(WIFI_REFUSED_TOAST);
                                       return;
                                   }
                                   _log.Info("WiFi 配置成功");
                                   // The cloud copy is written after the device has accepted the
                                   // settings. The page moves on without waiting for the upload.
                                   SaveWifiForNewDevice(name, password);
                                   ShowFingerprintPage();
                               });
                           }));
}

void ConnectDevicePageCtrl::SaveWifiForNewDevice(const std::string& ssid, const std::string& password) {
    // Starts from an empty config and fills in the three WiFi members; the upload goes under the
    // same MAC that BandDevice used as the serial number.
    Managers::DeviceConfig config;
    config.wifi_enable = true;
    config.wifi_ssid = ssid;
    config.wifi_password = password;
    UploadWifiCopy(nowDeviceMac, std::move(config));
}

// ---------------------------------------------------------------- fingerprint

void ConnectDevicePageCtrl::ShowFingerprintPage() {
    // A template without a fingerprint sub-page goes straight to success. The size is tested
    // first, since indexing past the end is undefined.
    if (sonPages.size() <= Fingerprint || !sonPages[Fingerprint]) {
        ShowSuccessPage();
        return;
    }
    ShowOnly(Fingerprint);
    if (auto* tip = fingerInitTip.Get())
        tip->SetActive(false);
    if (auto* setup = fingerprintSetupButton.Get()) {
        // This sub-page can be reached again by going back to WiFi and confirming once more.
        // Without clearing, each visit would add a listener and one click would act several times.
        setup->onClick.RemoveAllListeners();
        setup->onClick.AddListener(Guard([this] { OnSetupFingerprintClick(); }));
    }
    if (auto* skip = fingerprintSkipButton.Get()) {
        skip->onClick.RemoveAllListeners();
        skip->onClick.AddListener(Guard([this] { OnSkipFingerprintClick(); }));
    }
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard([this] { ShowWifiPage(); }));
}

void ConnectDevicePageCtrl::OnSetupFingerprintClick() {
    auto* comm = BLECommunicationManager::Instance();
    // A second tap while the step is running is ignored, so two recording loops cannot run side by
    // side.
    if (!comm || _fingerprintBusy)
        return;
    LoadingUI::Show();
    _fingerprintBusy = true;
    // The device may ask for the finger again and again: the back key leaves the step.
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard([this] { ShowWifiPage(); }), "ShowWifiPage", true);
    // The number current at the start travels with each reply. If it is 5 here and the user
    // leaves, ShowOnly makes it 6, and a reply still carrying 5 is dropped.
    const uint64_t run = _fingerprintRun;
    comm->SetFingerprintEnable(UserName(), true, Guard([this, run](FingerprintEnableResponse r) {
                                   Later([this, run, r] {
                                       if (run != _fingerprintRun)
                                           return;
                                       if (!r.IsSuccess()) {
                                           EndFingerprintBusy();
                                           ToastUI::Show(FINGERPRINT_TOAST);
                                           return;
                                       }
                                       SetFingerprint(run);
                                   });
                               }));
}

// Asks the device to record a finger and asks again after each unsuccessful reply, without a limit
// on the number of tries. The loop ends with a success or when the run number no longer matches.
void ConnectDevicePageCtrl::SetFingerprint(uint64_t run) {
    if (run != _fingerprintRun) {
        // The sub-page was left: the recording loop ends here.
        _log.Info("指纹录入已离开，停止重试");
        return;
    }
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return EndFingerprintBusy();
    comm->StartFingerprintRecord(UserName(), Guard([this, run](FingerprintRecordResponse r) {
                                     Later([this, run, r] {
                                         // The retry goes first because SetFingerprint checks the
                                         // run number itself; a success is checked below, so that
                                         // a late one does not change a sub-page that has been
                                         // left.
                                         if (!r.IsSuccess())
                                             return SetFingerprint(run);
                                         if (run != _fingerprintRun)
                                             return;
                                         if (auto* tip = fingerInitTip.Get())
                                             tip->SetActive(true);
                                         EndFingerprintBusy();
                                     });
                                 }));
}

void ConnectDevicePageCtrl::EndFingerprintBusy() {
    // ShowOnly calls this at each change of sub-page, so the flag matters: without it the call
    // would hide an overlay that another step has put up.
    if (!_fingerprintBusy)
        return;
    _fingerprintBusy = false;
    LoadingUI::Hide();
    // The busy mark on the back action ends together with the overlay.
    if (auto* ui = UIManager::Instance(); ui && ui->backAction.whileBusy)
        ui->backAction.whileBusy = false;
}

void ConnectDevicePageCtrl::OnSkipFingerprintClick() {
    if (UserName().empty()) {
        ToastUI::Show(FINGERPRINT_TOAST);
        return;
    }
    LoadingUI::Show();
    TryDisableFingerprint(0);
}

// Switches the fingerprint off with up to three tries: attempts 0 and 1 start another one after a
// failure, attempt 2 shows the toast instead. The success page follows in either case, as the
// device is already added and the fingerprint is an extra step.
void ConnectDevicePageCtrl::TryDisableFingerprint(int attempt) {
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    comm->SetFingerprintEnable(UserName(), false, Guard([this, attempt](FingerprintEnableResponse r) {
                                   Later([this, attempt, r] {
                                       if (!r.IsSuccess()) {
                                           if (attempt < 2) {
                                               _log.Warning("指纹关闭失败，准备第{}次重试", attempt + 1);
                                               return TryDisableFingerprint(attempt + 1);
                                           }
                                           ToastUI::Show(FINGERPRINT_TOAST);
                                       }
                                       LoadingUI::Hide();
                                       ShowSuccessPage();
                                   });
                               }));
}

// ---------------------------------------------------------------- end pages

void ConnectDevicePageCtrl::ShowSuccessPage() {
    // The device is finished here, so back leads home and not to an earlier step.
    ShowOnly(Success);
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard([this] { BackToHomePage(); }));
}

// Entry for template bindings; code in this class sets errorTip itself before it shows the page.
void ConnectDevicePageCtrl::ConnectError() {
    errorTip = CONNECT_ERROR_TIP;
    ShowErrorPage();
}

// Ends the flow from whatever step it was in. Callers set errorTip beforehand; an empty one falls
// back to the general connect text.
void ConnectDevicePageCtrl::ShowErrorPage() {
    // Cleared before the aim is changed, because that call can stop a running scan, and
    // OnAimScanStopped would then lead back into this method.
    _awaitingAimedDevice = false;
    if (auto* bt = BluetoothManager::Instance()) {
        bt->ChangeAimMac("");
        // The link is dropped so that a new attempt starts unconnected.
        if (bt->IsConnected())
            bt->Disconnect(false);
    }
    ShowOnly(Error);
    if (auto* page = sonPages.size() > Error ? sonPages[Error].Get() : nullptr) {
        if (auto* tip = FindNamed(*page, "提示"); tip && tip->GetComponent<Runtime::Text>()) {
            auto* language = Managers::LanguageManager::Instance();
            // errorTip is a language key, not the final text. Without a LanguageManager the key
            // itself is shown.
            const std::string key = errorTip.empty() ? CONNECT_ERROR_TIP : errorTip;
            tip->GetComponent<Runtime::Text>()->text = language ? language->GetLanguage(key) : key;
        }
    }
    // Back restarts the search instead of leaving the page.
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard([this] { EnterConnectPage(); }));
    LoadingUI::Hide();
}

void ConnectDevicePageCtrl::BackToHomePage() {
    // The scan would otherwise run on after the page has been left.
    OnStopScanClick();
    if (auto* ui = UIManager::Instance())
        ui->OpenPage(UIManager::PageName::homePage, {}, true);
}

} // namespace Zove::UI::Pages
