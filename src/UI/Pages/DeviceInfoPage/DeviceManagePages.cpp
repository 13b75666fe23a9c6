/*
 * Runs three small dialogs that change a device: sending it new WiFi credentials over BLE, sharing
 * it with another user through the cloud, and renaming it or the user. Each one takes over the
 * single back-action slot of UIManager when it opens and has to hand it back when it closes, which
 * is why closing goes through the dialog's Back. Input is trimmed and checked before the loading
 * overlay appears, and the overlay is hidden again before a result is shown. After a failed
 * request the dialog stays open with the input in place, so the user can try again.
 */
#include "UI/Pages/DeviceInfoPage/DeviceManagePages.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Core/Loom.h"
#include "Managers/DataBase/DeviceRecords.h"
#include "Managers/DataBase/JsonRecord.h"
#include "Managers/DataBase/PageRecords.h"
#include "Managers/LanguageManager.h"
#include "Network/CloudApi.h"
#include "Network/HttpRequestManager.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/InputField.h"
#include "Session/DataManager.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "UI/Pages/ConnectDevice/ConnectDevicePageCtrl.h"
#include "UI/Pages/ConnectDevice/ScanQRcode.h"
#include "UI/Pages/DeviceInfoPage/DeviceInfoPage.h"
#include "UI/Pages/DeviceInfoPage/PageSteps.h"

#include <nlohmann/json.hpp>

namespace Zove::UI::Pages {

using Components::LoadingUI;
using Components::ToastUI;
using Managers::DataManager;

using DeviceInfoSteps::Rebind;
using DeviceInfoSteps::Toast;

namespace {

// Cuts blanks, tabs and line ends from both ends and keeps those inside. For "  home " first is 2
// and last is 5, so 4 characters are taken.
std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text made of blanks alone has to leave here, since substr throws when its start lies beyond
    // the end.
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The fallback covers both a missing language manager and a key that yields empty text, so a toast
// is not left blank.
std::string TextOr(const char* key, const char* fallback) {
    auto* language = Managers::LanguageManager::Instance();
    std::string text = language ? language->GetLanguage(key) : std::string();
    return text.empty() ? std::string(fallback) : text;
}

// A field that is gone or was not bound reads as empty, so callers treat it like one the user left
// blank.
std::string FieldText(const Runtime::WeakRef<Runtime::InputField>& field) {
    auto* f = field.Get();
    return f ? f->GetText() : std::string();
}

// An empty saved action means that nothing was in the slot before, so the slot is cleared through
// ClearBackAction instead of being given an empty action.
void RestoreSlot(const UIManager::BackAction& saved) {
    if (auto* ui = UIManager::Instance()) {
        if (saved)
            ui->backAction = saved;
        else
            ui->ClearBackAction();
    }
}

// Has to be read before a dialog puts its own Back into the slot, or the dialog would later
// restore itself.
UIManager::BackAction CurrentSlot() {
    auto* ui = UIManager::Instance();
    return ui ? ui->backAction : UIManager::BackAction();
}

} // namespace

// ---- WiFi ----

std::optional<std::string> SetWifiPage::GetCurrentWiFiName() {
    // The same reading as the add-device flow's (the phone's WiFi, cleaned of quotes and placeholders).
    return ConnectDevicePageCtrl::GetCurrentWiFiName();
}

// Prepares the page for one use: stores who to tell and where it was opened from, takes the back
// slot, and fills in the phone's current network as a first guess. A name that can't be read
// leaves the field empty for typing.
void SetWifiPage::Init(std::function<void(const std::string&)> wifiInfoCallback, int origin) {
    callback = std::move(wifiInfoCallback);
    comefrom = origin;
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard([this] { Back(); }), "SetWifiPage.Back");
    Rebind(backButton, Guard([this] { Back(); }));
    Rebind(confirmButton, Guard([this] { OnWifiConfirmClick(); }));
    if (auto* f = ssidInput.Get())
        f->SetText(GetCurrentWiFiName().value_or(""));
    if (auto* f = passwordInput.Get())
        f->SetText("");
    // The password has just been emptied, so this first check hides the confirm button until both
    // fields hold something.
    CheckWifiNameAndPassword();
    for (auto* field : {ssidInput.Get(), passwordInput.Get()}) {
        if (!field)
            continue;
        // Earlier listeners are dropped first, so calling Init again does not run the check twice
        // per edit.
        field->onEndEdit.RemoveAllListeners();
        field->onEndEdit.AddListener(Guard([this](const std::string&) { CheckWifiNameAndPassword(); }));
    }
}

// The name is judged without its outer blanks, but the password is taken as typed, because blanks
// can be part of a WiFi password.
void SetWifiPage::CheckWifiNameAndPassword() {
    const bool ready = !Trim(FieldText(ssidInput)).empty() && !FieldText(passwordInput).empty();
    if (auto* b = confirmButton.Get())
        b->GetObject().SetActive(ready);
}

void SetWifiPage::OnWifiConfirmClick() {
    auto* data = DataManager::Instance();
    // The credentials travel over BLE. A device that is reachable through the cloud but not over
    // Bluetooth is turned away with its own message before the input is looked at.
    if (data && data->hasWifi && !data->hasBluetooth) {
        Toast("100293");
        return;
    }
    const std::string name = Trim(FieldText(ssidInput));
    const std::string password = FieldText(passwordInput);
    if (name.empty()) {
        ToastUI::ShowText(TextOr("100082", "请输入WiFi名称"));
        return;
    }
    if (isSending)
        return;
    auto* comm = Bluetooth::BLECommunicationManager::Instance();
    auto* bt = Bluetooth::BluetoothManager::Instance();
    // A send refused for want of a link never answers: leave the page able to try again.
    if (!comm || !bt || !bt->IsConnected()) {
        Toast("100081");
        return;
    }
    // Set only after all the early returns, since the reply handler below is the one place that
    // clears it again.
    isSending = true;
    LoadingUI::Show();
    Bluetooth::Protocol::WIFIControl control;
    control.Enable = true;
    control.SSID = name;
    control.Password = password;
    // The reply is moved to the main thread before it touches the UI. Both steps are wrapped in
    // Guard, because the page can be closed while the write is under way or while the queued step
    // waits.
    comm->WriteWIFIControl(control, Guard([this, name](bool ok) {
                               Core::Loom::QueueOnMainThread(Guard([this, name, ok] {
                                   isSending = false;
                                   LoadingUI::Hide();
                                   if (!ok) {
                                       ToastUI::ShowText(TextOr("100083", "WiFi配置失败"));
                                       return;
                                   }
                                   ToastUI::ShowText(TextOr("100222", "WiFi配置成功"));
                                   // Back destroys the page that owns callback, so a local copy is
                                   // taken first. The caller is then told after the back slot has
                                   // been given up.
                                   auto done = callback;
                                   Back();
                                   if (done)
                                       done(name);
                               }));
                           }));
}

void SetWifiPage::Back() {
    // Any origin other than the about page counts as the home page, where no back action is left
    // to return to, so the slot is emptied.
    if (comefrom != FROM_ABOUT_PAGE) {
        if (auto* ui = UIManager::Instance())
            ui->ClearBackAction();
    } else {
        DeviceInfoPage::RestoreBackAction();
    }
    Runtime::Object::Destroy(&GetObject());
}

// ---- share ----

void ShareDevicePage::Start() {
    // Saved before the next statement overwrites the slot; Back puts it in place again.
    closeCallback = CurrentSlot();
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard([this] { Back(); }), "ShareDevicePage.Back");
    Rebind(backButton, Guard([this] { Back(); }));
    if (auto* f = userIdInput.Get())
        f->SetText("");
    Rebind(shareButton, Guard([this] { StartRoutine(Share()); }));
    // Once for the page's life: in Other mode the scanner keeps its subscribers.
    if (auto* scanner = scanQRcode.Get())
        Listen(scanner->OnQRCodeScanned(), [this](const std::string& text) { ScanOver(text); });
}

void ShareDevicePage::BeginScan() {
    auto* scanner = scanQRcode.Get();
    if (!scanner)
        return;
    // The mode is set before the layer is switched on, so the scanner already runs in Other mode
    // when the camera starts.
    scanner->scanType = ScanQRcode::ScanType::Other;
    scanner->GetObject().SetActive(true); // starts the camera
}

// A scan just fills in the field. The user still has to press the share button, and Share trims
// the text then.
void ShareDevicePage::ScanOver(const std::string& scannedData) {
    if (auto* f = userIdInput.Get())
        f->SetText(scannedData);
    if (auto* scanner = scanQRcode.Get())
        scanner->GetObject().SetActive(false); // stops the camera
}

// Sends one share request and closes the page only if it was accepted. The overlay is shown after
// the checks for an empty id and missing managers, so those returns leave nothing to hide.
Runtime::Task<> ShareDevicePage::Share() {
    const std::string id = Trim(FieldText(userIdInput));
    if (id.empty()) {
        Toast("100204");
        co_return;
    }
    auto* network = Network::NetworkCtrl::Instance();
    auto* data = DataManager::Instance();
    if (!network || !data)
        co_return;
    LoadingUI::Show();
    // An empty deviceMac, the state when Init was not called with a row's address, falls back to
    // the selected device.
    Managers::ShareDeviceRequest request{deviceMac.empty() ? data->selectedDevice.ble_mac : deviceMac, id,
                                         data->userInfo.id};
    auto response = co_await network->Post<Managers::ResponseModels::NoDataResponse>(
        Network::CloudApi::DEVICE_SHARE, request);
    LoadingUI::Hide();
    bool shared = false;
    Network::ResponseCodeHandler::HandleResponse<Managers::ResponseModels::NoDataResponse>(
        response, [&](const Managers::ResponseModels::NoDataResponse&) { shared = true; },
        [](int code, const std::string&) {
            // Codes 610 and 608 have messages of their own; any other refusal shows the general
            // one.
            ToastUI::Show(code == 610 ? "100299" : code == 608 ? "100298" : "100282");
        });
    if (!shared)
        co_return;
    _log.Info("设备共享成功");
    Toast("100205");
    Back();
}

void ShareDevicePage::Back() {
    RestoreSlot(closeCallback);
    Runtime::Object::Destroy(&GetObject());
}

// ---- rename ----

void RenamePage::Init(const std::string& name, std::function<void(const std::string&)> onConfirm,
                      int renameType, const std::string& mac) {
    // Init is for one call per dialog: a second would save this dialog's own Back as the slot to
    // restore.
    closeMenuPageCallback = CurrentSlot();
    currentName = name;
    onConfirmCallback = std::move(onConfirm);
    type = renameType;
    deviceMac = mac;
    if (auto* f = nameInput.Get())
        f->SetText(name);
    Rebind(confirmBtn, Guard([this] { StartRoutine(OnConfirmClick()); }));
    Rebind(cancelBtn, Guard([this] { OnCancelClick(); }));
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard([this] { Back(); }), "RenamePage.Back");
}

Runtime::Task<> RenamePage::OnConfirmClick() {
    const std::string newName = Trim(FieldText(nameInput));
    // An empty or unchanged name closes the dialog without a request or a callback. With "Lamp" as
    // the current name, "Lamp " is trimmed and counts as unchanged.
    if (newName.empty() || newName == currentName) {
        Back();
        co_return;
    }
    // Shown here but hidden in Send, on each of its paths, so Send must not gain a return that
    // skips the hiding.
    LoadingUI::Show();
    co_await Send(newName);
}

// The name is taken by value because the coroutine still needs it after the request has suspended
// it.
Runtime::Task<> RenamePage::Send(std::string newName) {
    auto* http = Network::HttpRequestManager::Instance();
    auto* data = DataManager::Instance();
    if (!http || !data) {
        LoadingUI::Hide();
        co_return;
    }
    Network::HttpResponse<std::string> response;
    // Any type other than TYPE_USER is sent as a device rename, with the address falling back to
    // the selected device.
    if (type == TYPE_USER) {
        const Managers::UserNameRequest request{newName};
        response = co_await http->Put<std::string>(std::string(Network::CloudApi::USER_USERNAME), request);
    } else {
        Managers::DeviceNameRequest request{newName, data->userInfo.id,
                                            deviceMac.empty() ? data->selectedDevice.ble_mac : deviceMac};
        response = co_await http->Put<std::string>(std::string(Network::CloudApi::DEVICE_NAME), request);
    }
    LoadingUI::Hide();
    if (!response.IsSuccess) {
        ToastUI::Show(std::string(Network::ResponseCodeHandler::NETWORK_ERROR_TIP));
        co_return;
    }
    // The reply is text, yet the cloud answers with its envelope: a refusal must not read as done.
    auto body = nlohmann::json::parse(response.Data.value_or(""), nullptr, false);
    // A body that isn't JSON, or has no whole-number code, passes as accepted on the strength of
    // the HTTP success checked above. With a code, 200 alone is accepted.
    if (body.is_object() && body.contains("code") && body["code"].is_number_integer()) {
        const int code = body["code"].get<int>();
        if (code != 200) {
            const std::string message = body.value("message", std::string());
            _log.Warning("更新名称被拒绝: {}", code);
            if (!Network::ResponseCodeHandler::CheckGlobalHandle(code))
                ToastUI::ShowText(Network::ResponseCodeHandler::GetMessage(code, message));
            co_return;
        }
    }
    // Called from a copy and before Back, so the opener has the new name while the dialog still
    // exists.
    auto done = onConfirmCallback;
    if (done)
        done(newName);
    Back();
}

void RenamePage::Back() {
    RestoreSlot(closeMenuPageCallback);
    Runtime::Object::Destroy(&GetObject());
}

} // namespace Zove::UI::Pages
