/*
 * Runs the page of the selected device: it fills the values, opens the sub-pages, and carries out
 * the factory reset and leaving a share. Start queues the reading steps, and each step calls
 * NextInitStep when its value is on show, which starts the next one or takes the loading sign
 * down. UsesRelay decides whether an action goes by Bluetooth or by the WiFi route, or is refused.
 * Bluetooth replies are queued to the main thread under a guard. Sub-pages are held by weak
 * references, one of each kind, and return the back action through RestoreBackAction.
 */
#include "UI/Pages/DeviceInfoPage/DeviceInfoPage.h"
#include "UI/Pages/DeviceInfoPage/LCDSetting.h"
#include "UI/Pages/DeviceInfoPage/RGBlightSetting.h"
#include "UI/Pages/DeviceInfoPage/VideoAndSoundSetting.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Core/Loom.h"
#include "Managers/DataBase/AccountRecords.h"
#include "Managers/DataBase/DeviceConfig.h"
#include "Managers/DataBase/JsonRecord.h"
#include "Managers/LanguageManager.h"
#include "Managers/LoadRes.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Templates/Template.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/Switch.h"
#include "UI/Components/ToastUI.h"
#include "UI/Components/WindowTipCtrl.h"
#include "UI/Pages/DeviceInfoPage/DeviceManagePages.h"
#include "UI/Pages/DeviceInfoPage/PageSteps.h"
#include "UI/Pages/HomePage/HomePageRelay.h"
#include "UI/UIManager.h"

namespace Zove::UI::Pages {

using Bluetooth::BLECommunicationManager;
using Bluetooth::BluetoothManager;
using Components::LoadingUI;
using Components::ToastUI;
using Managers::DataManager;

using DeviceInfoSteps::Rebind;
using DeviceInfoSteps::Toast;

namespace {

// Holds the page now on show without keeping it alive. Start fills it, OnDestroy clears it, and
// Instance gives null in between.
Runtime::WeakRef<DeviceInfoPage>& Live() {
    static Runtime::WeakRef<DeviceInfoPage> live;
    return live;
}

// The first object of that name under `root`, at any depth.
Runtime::Object* FindByName(const Runtime::Object& root, std::string_view name) {
    // Goes depth first: a child's own name is compared before its descendants, and these before
    // the next sibling. The root itself is not compared.
    for (size_t i = 0; i < root.ChildCount(); ++i) {
        auto* child = root.Child(i);
        if (child->Name() == name)
            return child;
        if (auto* found = FindByName(*child, name))
            return found;
    }
    return nullptr;
}

// Without a language manager the key itself is returned, so a label shows something rather than
// nothing.
std::string Language(const char* key) {
    auto* language = Managers::LanguageManager::Instance();
    return language ? language->GetLanguage(key) : std::string(key);
}

} // namespace

DeviceInfoPage* DeviceInfoPage::Instance() {
    return Live().Get();
}

// Static, so that a sub-page can call it without holding a pointer to this page. If the device
// page is already gone, the action is cleared, so the back key is not left with the handler of a
// closed sub-page.
void DeviceInfoPage::RestoreBackAction() {
    auto* ui = UIManager::Instance();
    if (!ui)
        return;
    if (auto* page = Instance())
        ui->backAction = UIManager::BackAction(page->Guard([page] { page->Back(); }), "DeviceInfoPage.Back");
    else
        ui->ClearBackAction();
}

std::string DeviceInfoPage::GetOnOffValue(bool isOn) {
    return Language(isOn ? "100099" : "100100");
}

// True only when the device has WiFi and no Bluetooth; with both, Bluetooth is used. A true result
// also proves that DataManager exists, and ReadLightSettings relies on this when it uses the
// instance without a test.
bool DeviceInfoPage::UsesRelay() const {
    auto* data = DataManager::Instance();
    return data && data->hasWifi && !data->hasBluetooth;
}

// Gives null, with an error in the log, when the template cannot be loaded, so callers test the
// result. The new page becomes a child of the given parent and is switched on here, whatever state
// the template was saved in.
Runtime::Object* DeviceInfoPage::CreateFromTemplate(const char* templateName, Runtime::Object& parent) {
    auto* res = Managers::LoadRes::Instance();
    auto asset = res ? res->LoadAsset<Runtime::Template>(BUNDLE, templateName) : nullptr;
    if (!asset) {
        Runtime::Log::Error(std::string("[DeviceInfoPage] 子页面模板缺失: ") + templateName);
        return nullptr;
    }
    auto* page = asset->Instantiate(&parent);
    if (page)
        page->SetActive(true);
    return page;
}

Runtime::Object* DeviceInfoPage::CreateSubPage(const char* templateName) {
    return CreateFromTemplate(templateName, GetObject());
}

void DeviceInfoPage::Start() {
    // Must come before RestoreBackAction, which finds the page through Instance and would
    // otherwise clear the back action instead of setting it.
    Live() = WeakAs<DeviceInfoPage>();
    RestoreBackAction();
    auto* data = DataManager::Instance();
    if (data) {
        // The page works on its own copies of the device record and the user id. Code that changes
        // a shown value has to update the shared record too, as CloseRenamePage does.
        deviceInfo = data->selectedDevice;
        nowUserid = data->UserId();
    }
    isOwner = nowUserid == deviceInfo.owner_id.value_or("");
    // The layout comes in two versions, 0 for the owner and 1 for a user the device is shared
    // with. The same number picks the switch, name and light labels, so these lists must be in the
    // same order as pages.
    const size_t shown = isOwner ? 0 : 1;
    for (size_t i = 0; i < pages.size(); ++i)
        if (auto* p = pages[i].Get())
            p->SetActive(i == shown);
    // A list too short for the index leaves the single reference as it was, and later uses of that
    // reference test it first.
    if (shown < fingerprintSwitchs.size())
        fingerprintSwitch = fingerprintSwitchs[shown];
    if (shown < deviceNames.size())
        deviceName = deviceNames[shown];
    if (shown < rgbValues.size())
        rgbValue = rgbValues[shown];
    if (auto* t = deviceName.Get())
        t->text = deviceInfo.device_name.value_or("");
    // The order is the order of running: the light settings are not requested before the
    // fingerprint step has finished, so the two reads do not overlap on the link.
    initActions = {Guard([this] { ReadFingerprint(); }), Guard([this] { ReadLightSettings(); })};
    // Stays up for the whole chain of steps; InitData takes it down once the queue is empty.
    LoadingUI::Show();
    InitData();
}

void DeviceInfoPage::OnDestroy() {
    // Cleared only if it still points here. When a newer page has started before this one is
    // destroyed, the newer entry survives.
    if (Live().Get() == this)
        Live().Reset();
}

void DeviceInfoPage::Back() {
    if (auto* ui = UIManager::Instance())
        ui->OpenMainPage(UIManager::PageName::homePage);
}

void DeviceInfoPage::InitData() {
    // An empty queue means the page is filled, and the loading sign can go.
    if (initActions.empty()) {
        LoadingUI::Hide();
        return;
    }
    // Runs a copy of the step. A step may finish at once and call NextInitStep, which erases the
    // front entry; calling that entry directly would destroy the function while it is still
    // running.
    auto first = initActions.front();
    first();
}

void DeviceInfoPage::NextInitStep() {
    // The finished step stays at the front until now. With two steps queued, the first call leaves
    // one and starts it, the second leaves none and InitData ends the loading. A step must
    // therefore call this once, or another step would be dropped.
    if (!initActions.empty())
        initActions.erase(initActions.begin());
    InitData();
}

// ---- filling the page ----

void DeviceInfoPage::ReadFingerprint() {
    // With no Bluetooth the stored list from the server stands in for a query to the device. Both
    // routes end in FinishFingerprintRead.
    if (UsesRelay()) {
        StartRoutine(ReadFingerprintFromCloud());
        return;
    }
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    // The reply is captured by value, as it has to outlive this callback until the main thread
    // takes the queued call.
    comm->QueryUserList(Guard([this](Bluetooth::Protocol::UserListResponse reply) {
        Core::Loom::QueueOnMainThread(Guard([this, reply] {
            auto* data = DataManager::Instance();
            if (data) {
                // The shared list is replaced by what the device reports, so entries it no longer
                // knows disappear. The entry that carries the current user's id also sets the
                // switch.
                data->fingerprintUserDatas.clear();
                for (const auto& user : reply.Users) {
                    data->fingerprintUserDatas.push_back(
                        {user.Username, user.FingerprintId, user.HasFingerprint});
                    if (user.Username == nowUserid)
                        isfingerOn = user.HasFingerprint;
                }
            }
            FinishFingerprintRead();
        }));
    }));
}

Runtime::Task<> DeviceInfoPage::ReadFingerprintFromCloud() {
    auto* data = DataManager::Instance();
    if (!data)
        co_return;
    co_await data->GetFingerprints();
    // Reset first, so a user who is not in the list is shown with the switch off. The first
    // matching entry decides.
    isfingerOn = false;
    for (const auto& entry : data->fingerprintUserDatas) {
        if (entry.username.value_or("") == nowUserid) {
            isfingerOn = entry.has_fingerprint;
            break;
        }
    }
    FinishFingerprintRead();
}

// The switch gets its value and its handler together, after the state is known, and only then does
// the next step start.
void DeviceInfoPage::FinishFingerprintRead() {
    if (auto* s = fingerprintSwitch.Get())
        s->Init(isfingerOn, Guard([this](bool on) { SetFingerprintSwicth(on); }));
    NextInitStep();
}

void DeviceInfoPage::ReadLightSettings() {
    // Shared by both routes so that they show the value and move the queue on in the same way. It
    // captures the page pointer alone, so the Bluetooth route calls it from inside a guard.
    auto finish = [this] {
        if (auto* t = rgbValue.Get())
            t->text = GetOnOffValue(rGBControl.Enable);
        NextInitStep();
    };
    if (UsesRelay()) {
        const auto& config = DataManager::Instance()->deviceConfig;
        // Clears the record first, so fields not set from the stored settings hold their defaults
        // instead of earlier values. Missing settings then count as off, and missing colours as
        // zero.
        rGBControl = {};
        rGBControl.Enable = config.rgb_enable.value_or(false);
        rGBControl.Red = config.rgb_red.value_or(0);
        rGBControl.Green = config.rgb_green.value_or(0);
        rGBControl.Blue = config.rgb_blue.value_or(0);
        rGBControl.Effect = Managers::DeviceConfig::ParseServerEnum(
            config.rgb_effect, Bluetooth::Protocol::RGBEffectMode::Blinking);
        // There is no wait on this route: the step finishes inside its own call, which is the case
        // InitData's copy is there for.
        finish();
        return;
    }
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    comm->ReadRGBControl(
        Guard([this, finish](Bluetooth::Protocol::ReadReply<Bluetooth::Protocol::RGBControl> reply) {
            Core::Loom::QueueOnMainThread(Guard([this, finish, record = reply.Record] {
                rGBControl = record;
                finish();
            }));
        }));
}

// ---- fingerprint ----

void DeviceInfoPage::SetFingerprintSwicth(bool isOn) {
    // The switch has already moved when this runs, so a change that cannot be made has to be
    // turned back by hand: after a refused switch to on, it is set to off again.
    auto* s = fingerprintSwitch.Get();
    if (UsesRelay()) {
        Toast("100293");
        // The fingerprint setting cannot be changed over WiFi alone, so the user gets a message
        // and the switch goes back.
        if (s)
            s->SetValue(!isOn);
        return;
    }
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    LoadingUI::Show();
    comm->SetFingerprintEnable(nowUserid, isOn,
                               Guard([this, isOn](Bluetooth::Protocol::FingerprintEnableResponse r) {
                                   // Success is worked out before queuing, so just the result
                                   // travels to the main thread and not the whole reply.
                                   Core::Loom::QueueOnMainThread(Guard([this, isOn, ok = r.IsSuccess()] {
                                       if (!ok) {
                                           if (auto* sw = fingerprintSwitch.Get())
                                               sw->SetValue(!isOn);
                                           LoadingUI::Hide();
                                           return;
                                       }
                                       // Switching on takes a second stage: the device has
                                       // accepted the setting, but a finger still has to be
                                       // recorded. Switching off is complete here and goes
                                       // straight to saving.
                                       if (isOn) {
                                           SetFingerprint();
                                           return;
                                       }
                                       StartRoutine(FinishFingerprintChange(false));
                                   }));
                               }));
}

void DeviceInfoPage::SetFingerprint() {
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    // Sent again until the device records a finger; the guard ends the loop with the page.
    comm->StartFingerprintRecord(nowUserid, Guard([this](Bluetooth::Protocol::FingerprintRecordResponse r) {
                                     Core::Loom::QueueOnMainThread(Guard([this, ok = r.IsSuccess()] {
                                         if (!ok) {
                                             SetFingerprint();
                                             return;
                                         }
                                         if (auto* tip = fingerTip.Get())
                                             tip->SetActive(true);
                                         StartRoutine(FinishFingerprintChange(true));
                                     }));
                                 }));
}

Runtime::Task<> DeviceInfoPage::FinishFingerprintChange(bool hasFingerprint) {
    // The local entry must be changed before the sync, because the sync sends the whole local
    // list; in the other order the server would receive the old state.
    UpdateLocalFingerprintState(nowUserid, hasFingerprint);
    co_await SyncFingerprintsToServerAsync();
    LoadingUI::Hide();
}

void DeviceInfoPage::UpdateLocalFingerprintState(const std::string& username, bool hasFingerprint) {
    auto* data = DataManager::Instance();
    if (!data)
        return;
    // Changes the first entry with that name and stops. A user who is not yet listed is added with
    // fingerprint id 0, so recording a finger for a new user still gives the sync something to
    // send.
    for (auto& entry : data->fingerprintUserDatas) {
        if (entry.username.value_or("") == username) {
            entry.has_fingerprint = hasFingerprint;
            return;
        }
    }
    data->fingerprintUserDatas.push_back({username, 0, hasFingerprint});
}

Runtime::Task<> DeviceInfoPage::SyncFingerprintsToServerAsync() {
    auto* data = DataManager::Instance();
    // For a device without WiFi nothing is sent, and the change lives only in the local list.
    if (!data || !data->hasWifi)
        co_return;
    co_await data->UpdateFingerprintsToServer(data->selectedDevice.ble_mac.value_or(""),
                                              data->fingerprintUserDatas);
}

// ---- sub-pages ----

// The light, screen and sound panels: at most one of each; each gives the back key back to this
// page when it closes.
void DeviceInfoPage::OpenRgbSetting() {
    if (currentRgbSetting)
        return;
    // The reference is reset before the result is handled, so the panel can be opened again
    // without waiting for the old object to go. The current light setting goes in, and the edited
    // one comes back through this callback.
    auto* panel = RGBlightSetting::Open(&GetObject(), Guard([this](Bluetooth::Protocol::RGBControl setting) {
        currentRgbSetting.Reset();
        CloseRgbSetting(setting);
    }),
                                        rGBControl);
    if (panel)
        currentRgbSetting = panel->GetObject().Weak();
}
void DeviceInfoPage::OpenLCDSetting() {
    if (currentLcdSetting)
        return;
    // This panel returns no value, so closing it only has to free the reference and restore the
    // back action.
    auto* panel = LCDSetting::Open(&GetObject(), Guard([this] {
        currentLcdSetting.Reset();
        RestoreBackAction();
    }));
    if (panel)
        currentLcdSetting = panel->GetObject().Weak();
}
void DeviceInfoPage::OpenVideoAndSoundSetting() {
    if (currentVideoAndSoundSetting)
        return;
    auto* panel = VideoAndSoundSetting::Open(&GetObject(), Guard([this] {
        currentVideoAndSoundSetting.Reset();
        RestoreBackAction();
    }));
    if (panel)
        currentVideoAndSoundSetting = panel->GetObject().Weak();
}

void DeviceInfoPage::CloseRgbSetting(const Bluetooth::Protocol::RGBControl& setting) {
    // The page keeps the new setting, so the next opening of the panel starts from it and not from
    // the values read in Start.
    rGBControl = setting;
    if (auto* t = rgbValue.Get())
        t->text = GetOnOffValue(setting.Enable);
    RestoreBackAction();
}

void DeviceInfoPage::OpenRenamePage() {
    if (currentRenamePage)
        return;
    auto* page = CreateSubPage(RENAME_PAGE);
    auto* rename = page ? page->GetComponent<RenamePage>() : nullptr;
    if (!rename)
        return;
    currentRenamePage = page->Weak();
    // Starts from the page's copy of the name, which CloseRenamePage keeps up to date, so a second
    // rename shows the latest one.
    rename->Init(deviceInfo.device_name.value_or(""),
                 Guard([this](const std::string& name) { CloseRenamePage(name); }), RenamePage::TYPE_DEVICE,
                 "");
}

// The name is held in three places: the page's copy, the label and the shared record. They are
// changed together so that pages reading the selected device agree with this one.
void DeviceInfoPage::CloseRenamePage(const std::string& newName) {
    RestoreBackAction();
    deviceInfo.device_name = newName;
    if (auto* t = deviceName.Get())
        t->text = newName;
    if (auto* data = DataManager::Instance())
        data->selectedDevice.device_name = newName;
}

void DeviceInfoPage::OpenShareDevicePage() {
    if (!currentShareDevicePage)
        if (auto* page = CreateSubPage(SHARE_DEVICE_PAGE))
            currentShareDevicePage = page->Weak();
}

void DeviceInfoPage::OpenDeviceSharedUserPage() {
    if (!currentDeviceSharedUserPage)
        if (auto* page = CreateSubPage(SHARED_USER_PAGE))
            currentDeviceSharedUserPage = page->Weak();
}

void DeviceInfoPage::OpenAboutDevicePage() {
    // No callback is passed: the about page takes the back action in its own Start and returns it
    // in its own Back.
    if (!currentAboutDevicePage)
        if (auto* page = CreateSubPage(ABOUT_DEVICE_PAGE))
            currentAboutDevicePage = page->Weak();
}

// ---- factory reset ----

void DeviceInfoPage::ShowRestoreTip(size_t index, std::function<void()> confirm) {
    // Leaves just one window open: index 1 of three switches 0 and 2 off and 1 on. An index past
    // the end closes them all and drops the confirm action.
    for (size_t i = 0; i < restoreSettingsTips.size(); ++i)
        if (auto* tip = restoreSettingsTips[i].Get())
            tip->SetActive(i == index);
    if (index < restoreSettingsTips.size())
        if (auto* tip = restoreSettingsTips[index].Get())
            if (auto* ctrl = tip->GetComponent<Components::WindowTipCtrl>())
                ctrl->Init(std::move(confirm), nullptr);
}

void DeviceInfoPage::RestoreSettings0() {
    // First link of the reset chain: each confirmed window leads to the next, from the first
    // question to the password and then the last question. The device is reset only at the end of
    // it.
    ShowRestoreTip(0, Guard([this] { RestoreSettings1(); }));
}

void DeviceInfoPage::RestoreSettings1() {
    ShowRestoreTip(1, Guard([this] { CheckPassWord(); }));
}

void DeviceInfoPage::CheckPassWord() {
    // Cleared first, so an earlier entry is not used again when the input field cannot be found.
    // An empty password ends here without a request, and the window stays as it is.
    password.clear();
    if (restoreSettingsTips.size() > 1)
        if (auto* tip = restoreSettingsTips[1].Get())
            if (auto* box = FindByName(*tip, "框"))
                if (auto* field = box->GetComponentInChildren<Runtime::InputField>())
                    password = field->GetText();
    if (password.empty())
        return;
    LoadingUI::Show();
    // The routine gets its own copy of the text, so it does not depend on the member while it
    // waits.
    StartRoutine(CheckPasswordAsync(password));
}

Runtime::Task<> DeviceInfoPage::CheckPasswordAsync(std::string typed) {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network) {
        LoadingUI::Hide();
        co_return;
    }
    // Named, not a temporary of the awaited call: a temporary there would not outlive the wait.
    const Managers::PasswordRequest request{std::move(typed)};
    auto response = co_await network->Post<Managers::ResponseModels::NoDataResponse>(
        Network::CloudApi::AUTH_PASSWORD_VERIFY, request);
    LoadingUI::Hide();
    // The reply's own code is tested here, and only 200 opens the last window. A missing body and
    // any other code give the same message, and the chain goes no further.
    if (response.Data && response.Data->code == 200) {
        RestoreSettings2();
        co_return;
    }
    Toast("100040");
}

void DeviceInfoPage::RestoreSettings2() {
    ShowRestoreTip(2, Guard([this] { ResetDeviceBluetooth(); }));
}

void DeviceInfoPage::ResetDeviceBluetooth() {
    auto* data = DataManager::Instance();
    LoadingUI::Show();
    // The device is reset first and the cloud told second, on both routes. A device that refuses
    // or cannot be reached therefore keeps its cloud record.
    if (UsesRelay()) {
        StartRoutine(ResetDeviceRelayed());
        return;
    }
    auto* comm = BLECommunicationManager::Instance();
    if (!data || !data->hasBluetooth || !comm) {
        LoadingUI::Hide();
        return;
    }
    comm->FactoryReset(Guard([this](bool ok) {
        Core::Loom::QueueOnMainThread(Guard([this, ok] {
            // On a refusal the link stays up and nothing is sent to the cloud, so the reset can be
            // started again.
            if (!ok) {
                LoadingUI::Hide();
                Toast("100302");
                return;
            }
            if (auto* bt = BluetoothManager::Instance()) {
                bt->ChangeAimMac("");
                bt->Disconnect(false);
            }
            // ResetDeviceAsync raises a loading sign of its own, so the one from
            // ResetDeviceBluetooth is taken down here.
            StartRoutine(ResetDeviceAsync());
            LoadingUI::Hide();
        }));
    }));
}

Runtime::Task<> DeviceInfoPage::ResetDeviceRelayed() {
    std::vector<uint8_t> payload(1, 0x01);
    // Sends the reset through the WiFi route and waits for its result. Success joins the Bluetooth
    // route at ResetDeviceAsync, but with no link to drop.
    const bool ok = co_await HomePageRelay::SendBleCommandByWifiAsync(0x60, std::move(payload));
    if (!ok) {
        LoadingUI::Hide();
        Toast("100302");
        co_return;
    }
    StartRoutine(ResetDeviceAsync());
    LoadingUI::Hide();
}

Runtime::Task<> DeviceInfoPage::ResetDeviceAsync() {
    LoadingUI::Show();
    // The last window closes only now, after the device has accepted the reset.
    if (restoreSettingsTips.size() > 2)
        if (auto* tip = restoreSettingsTips[2].Get())
            tip->SetActive(false);
    auto* network = Network::NetworkCtrl::Instance();
    if (!network) {
        LoadingUI::Hide();
        co_return;
    }
    // Uses the address copied in Start, so the request names the device this page was opened for.
    // It is a named local so that it outlives the wait below.
    const Managers::ResetDeviceRequest request{deviceInfo.ble_mac};
    auto response = co_await network->Post<Managers::ResponseModels::NoDataResponse>(
        Network::CloudApi::DEVICE_RESET, request);
    bool done = false;
    Network::ResponseCodeHandler::HandleResponse<Managers::ResponseModels::NoDataResponse>(
        response, [&](const Managers::ResponseModels::NoDataResponse&) { done = true; },
        [](int, const std::string&) { Toast("100036"); });
    LoadingUI::Hide();
    // The page is left only when the cloud confirms. Otherwise a message is shown and the user
    // stays here, although the device itself has already been reset.
    if (done)
        StartRoutine(BackToHomePage());
}

Runtime::Task<> DeviceInfoPage::BackToHomePage() {
    // Common end of the reset and of leaving a share. The loading sign covers the pause and comes
    // down before the home page opens.
    LoadingUI::Show();
    co_await Runtime::WaitSeconds(BACK_HOME_SECONDS);
    LoadingUI::ForceHide();
    Back();
}

// ---- leaving a share ----

void DeviceInfoPage::CancelShareBySharedUser() {
    StartRoutine(CancelShareAsyncBySharedUser());
}

Runtime::Task<> DeviceInfoPage::CancelShareAsyncBySharedUser() {
    auto* network = Network::NetworkCtrl::Instance();
    auto* data = DataManager::Instance();
    if (!network || !data)
        co_return;
    LoadingUI::Show();
    // Here the current user is the one who loses access, and the owner comes from the device
    // record. DeviceSharedUserPage fills the same request the other way round, with the current
    // user as owner.
    Managers::ShareDeviceRequest request{data->selectedDevice.ble_mac, nowUserid,
                                         data->selectedDevice.owner_id};
    auto response = co_await network->Post<Managers::ResponseModels::NoDataResponse>(
        Network::CloudApi::DEVICE_UNSHARE, request);
    bool done = false;
    Network::ResponseCodeHandler::HandleResponse<Managers::ResponseModels::NoDataResponse>(
        response, [&](const Managers::ResponseModels::NoDataResponse&) { done = true; },
        [this](int code, const std::string& message) {
            _log.Warning("取消设备共享失败: {} - {}", code, message);
            ToastUI::ShowText(std::to_string(code));
        });
    // If the cloud refuses, the share still stands, so the device is not told and the page stays
    // open.
    if (!done) {
        LoadingUI::Hide();
        co_return;
    }
    LoadingUI::Hide();
    Toast("100206");
    auto* bt = BluetoothManager::Instance();
    auto* comm = BLECommunicationManager::Instance();
    // With no link the device cannot be told. The share has already ended at the cloud, so the
    // page is left all the same.
    if (!bt || !bt->IsConnected() || !comm) {
        StartRoutine(BackToHomePage());
        co_return;
    }
    comm->UnregisterUser(nowUserid, Guard([this](Bluetooth::Protocol::UnregisterUserResponse r) {
                             Core::Loom::QueueOnMainThread(Guard([this, ok = r.IsSuccess()] {
                                 // The link is dropped only after the device has removed the user;
                                 // a failure is just logged. Both outcomes lead home, because the
                                 // ended share no longer gives this user a reason to stay on the
                                 // page.
                                 if (ok) {
                                     if (auto* b = BluetoothManager::Instance())
                                         b->Disconnect(false);
                                 } else {
                                     _log.Warning("取消设备共享成功，但蓝牙用户注销失败");
                                 }
                                 StartRoutine(BackToHomePage());
                             }));
                         }));
}

} // namespace Zove::UI::Pages
