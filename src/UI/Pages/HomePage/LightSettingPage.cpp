/*
 * Drives the fill-light page: a switch, a light type and an intensity, sent as one record when any
 * of them is changed by the user. Enabling the page subscribes to the device's answers and then
 * asks for them, or loads the stored configuration when only the cloud path applies. Each setting
 * is held twice: a successful write copies selected to current and into the stored configuration,
 * a failed one copies current back and redraws. Type and intensity double as indices into the text
 * lists, so list order and enum values must agree.
 */
#include "UI/Pages/HomePage/LightSettingPage.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Core/Loom.h"
#include "Managers/DataBase/DeviceConfig.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Components/MutiSelectPage.h"
#include "UI/Components/Switch.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "UI/UIManager.h"

namespace Zove::UI::Pages {

namespace {

using Bluetooth::BLECommunicationManager;
using Core::Loom;
using Managers::DataManager;
using Managers::DeviceConfig;
using namespace Bluetooth::Protocol;

} // namespace

void LightSettingPage::OnEnable() {
    // The cloud path draws the texts at once, so the lists must be filled before the page is
    // initialised. With empty lists the range checks would log errors and leave the labels as they
    // were.
    if (typeStrList.empty() || powerStrList.empty())
        InitLanguageText();
    InitLightSettingPage();
}

void LightSettingPage::Start() {
    InitLanguageText();
    BindButtonEvents();
}

// Repeats the cleanup of ClosePage for a page that is destroyed some other way.
void LightSettingPage::OnDestroy() {
    UnregisterBluetoothCallbacks();
    _busy.Release();
}

void LightSettingPage::InitLanguageText() {
    typeStrList = SettingPath::Texts(typeKeyList);
    powerStrList = SettingPath::Texts(powerKeyList);
}

void LightSettingPage::BindButtonEvents() {
    auto bind = [this](const Runtime::WeakRef<Runtime::Button>& button, void (LightSettingPage::*method)()) {
        if (auto* b = button.Get()) {
            // Keeps one handler per button, so that a repeated bind does not open a sheet twice
            // for one click.
            b->onClick.RemoveAllListeners();
            b->onClick.AddListener(Guard([this, method] { (this->*method)(); }));
        }
    };
    bind(backButton, &LightSettingPage::OnBackButtonClick);
    bind(typeSelectButton, &LightSettingPage::OnClickTypeSelect);
    bind(powerSelectButton, &LightSettingPage::OnClickPowerSelect);
}

void LightSettingPage::InitLightSettingPage() {
    RegisterBluetoothCallbacks();
    ReadLightSettings();
}

void LightSettingPage::RegisterBluetoothCallbacks() {
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    // Each enabling of the page comes through here; without the clearing, one answer would be
    // handled once for every time the page had been enabled.
    _subscriptions.clear();
    _isSettingPageActive = true;
    _subscriptions.push_back(comm->OnFillLightControlReceived.Subscribe(
        Guard([this](const FillLightControl& c) { OnFillLightControlReceived(c); })));
}

void LightSettingPage::UnregisterBluetoothCallbacks() {
    _subscriptions.clear();
    _isSettingPageActive = false;
}

// ---------------------------------------------------------------- reading

void LightSettingPage::ReadLightSettings() {
    if (SettingPath::CloudOnly()) {
        LoadSettingsFromConfig();
        return;
    }
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    // Enabled again before the last answer came: that read's showing serves this one too.
    if (!SettingPath::BusyHold::Shown(_readBusy))
        _readBusy = _busy.Show(SettingPath::Busy::ForCommand{});
    comm->ReadFillLightControl(nullptr);
}

void LightSettingPage::OnFillLightControlReceived(const FillLightControl& control) {
    if (!_isSettingPageActive)
        return;
    SettingPath::BusyHold::Hide(_readBusy);
    // The device's report overwrites both copies, so a choice whose write is still unanswered
    // gives way to what the device says.
    currentLightEnabled = selectedLightEnabled = control.Enable;
    currentLightType = selectedLightType = control.LightType;
    currentIntensity = selectedIntensity = control.Intensity;
    UpdateUI();
}

void LightSettingPage::LoadSettingsFromConfig() {
    auto* data = DataManager::Instance();
    // Without a data manager an empty configuration stands in, so the page is still drawn. A
    // missing switch value counts as off.
    const auto& config = data ? data->deviceConfig : DeviceConfig{};
    currentLightEnabled = selectedLightEnabled = config.fill_light_enable.value_or(false);
    currentLightType = selectedLightType =
        DeviceConfig::ParseServerEnum(config.fill_light_type, FillLightType::Infrared);
    currentIntensity = selectedIntensity =
        DeviceConfig::ParseServerEnum(config.fill_light_intensity, LightIntensity::Medium);
    UpdateUI();
}

// ---------------------------------------------------------------- drawing

void LightSettingPage::UpdateUI() {
    // The switch gets its state and its handler together on each full redraw, which is why
    // BindButtonEvents does not mention it.
    if (auto* s = switchLight.Get())
        s->Init(selectedLightEnabled, Guard([this](bool on) { OnLightSwitchChanged(on); }));
    UpdateTypeText();
    UpdatePowerText();
}

void LightSettingPage::UpdateTypeText() {
    const auto index = static_cast<size_t>(selectedLightType);
    // The value may come from the device, so a text for it is not certain. With two texts, indices
    // 0 and 1 are shown, while 2 is logged and leaves the label unchanged.
    if (index >= typeStrList.size()) {
        _log.Error("补光灯类型超出范围: {}", index);
        return;
    }
    if (auto* t = textType.Get())
        t->text = typeStrList[index];
}

void LightSettingPage::UpdatePowerText() {
    const auto index = static_cast<size_t>(selectedIntensity);
    // The same rule as for the type, checked against the intensity texts.
    if (index >= powerStrList.size()) {
        _log.Error("补光灯强度超出范围: {}", index);
        return;
    }
    if (auto* t = textPower.Get())
        t->text = powerStrList[index];
}

// ---------------------------------------------------------------- the user's actions

void LightSettingPage::OnLightSwitchChanged(bool isOn) {
    // Must be stored before the send, which builds its record from the selected fields and takes
    // no argument.
    selectedLightEnabled = isOn;
    SendLightSettingToDeviceAsync();
}

void LightSettingPage::OnClickTypeSelect() {
    SettingPath::OpenSheet(typeSelect, GetObject(), typeStrList, static_cast<int>(selectedLightType),
                           Guard([this](int index) {
                               // The label changes at once, ahead of the device's answer; if the
                               // write fails, OnWritten brings the old text back.
                               selectedLightType = static_cast<FillLightType>(index);
                               UpdateTypeText();
                               SendLightSettingToDeviceAsync();
                           }));
}

void LightSettingPage::OnClickPowerSelect() {
    SettingPath::OpenSheet(powerSelect, GetObject(), powerStrList, static_cast<int>(selectedIntensity),
                           Guard([this](int index) {
                               // The cast relies on the sheet reporting a position in the list it
                               // was given.
                               selectedIntensity = static_cast<LightIntensity>(index);
                               UpdatePowerText();
                               SendLightSettingToDeviceAsync();
                           }));
}

void LightSettingPage::SendLightSettingToDeviceAsync() {
    // All three settings go out together, so changing the intensity also resends the selected
    // switch state and type. The record is captured by value, so the BLE call sends the same
    // values as the bytes prepared for the other path.
    FillLightControl control;
    control.Enable = selectedLightEnabled;
    control.LightType = selectedLightType;
    control.Intensity = selectedIntensity;
    _log.Info("设置补光灯: 开关={}, 类型={}, 强度={}", control.Enable, static_cast<int>(control.LightType),
              static_cast<int>(control.Intensity));
    SettingPath::Write(
        *this, FILL_LIGHT_COMMAND, control.ToBytes(),
        [control](std::function<void(bool)> done) {
            if (auto* comm = BLECommunicationManager::Instance())
                comm->WriteFillLightControl(control, std::move(done));
        },
        [this](bool ok, bool overBle) { OnWritten(ok, overBle); }, {.hold = &_busy, .overBle = false});
}

void LightSettingPage::OnWritten(bool ok, bool overBle) {
    if (!ok) {
        _log.Error("补光灯设置失败");
        // The switch, the type and the intensity are all put back, whichever of them was changed,
        // because they were written as one record. UpdateUI then resets the switch and both
        // labels.
        selectedLightEnabled = currentLightEnabled;
        selectedLightType = currentLightType;
        selectedIntensity = currentIntensity;
        UpdateUI();
        return;
    }
    currentLightEnabled = selectedLightEnabled;
    currentLightType = selectedLightType;
    currentIntensity = selectedIntensity;
    // The stored configuration is brought up to date before the upload is started below, so the
    // upload does not start from the old settings. After a cloud write only this local update
    // takes place.
    SyncLightConfigFromCurrent();
    if (overBle)
        if (auto* data = DataManager::Instance())
            data->SyncDeviceConfigToServer();
}

void LightSettingPage::SyncLightConfigFromCurrent() {
    auto* data = DataManager::Instance();
    if (!data)
        return;
    // The selected fields equal the current ones at this point, as OnWritten has just copied them.
    // Type and intensity are stored in the server's string form, which LoadSettingsFromConfig
    // parses back.
    data->deviceConfig.fill_light_enable = selectedLightEnabled;
    data->deviceConfig.fill_light_type = DeviceConfig::ToServerString(selectedLightType);
    data->deviceConfig.fill_light_intensity = DeviceConfig::ToServerString(selectedIntensity);
}

// ---------------------------------------------------------------- closing

void LightSettingPage::OnBackButtonClick() {
    ClosePage();
}

void LightSettingPage::NotifyHomePageRefresh() {
    if (auto* home = HomePageCtrl::Instance())
        home->RefreshLightControl();
}

void LightSettingPage::ClosePage() {
    // A second press of the back button ends here, so the page is destroyed and the home page
    // refreshed only once.
    if (_closed)
        return;
    _closed = true;
    _busy.Release();
    UnregisterBluetoothCallbacks();
    // The overlay and the subscriptions are let go before this, while the page is still whole;
    // later steps must not rely on its members.
    Runtime::Object::Destroy(&GetObject());
    NotifyHomePageRefresh();
    if (auto* ui = UIManager::Instance())
        ui->ClearBackAction();
}

} // namespace Zove::UI::Pages
