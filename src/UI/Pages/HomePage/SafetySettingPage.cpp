#include "UI/Pages/HomePage/SafetySettingPage.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Core/Loom.h"
#include "Managers/DataBase/DeviceConfig.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Components/MutiSelectPage.h"
#include "UI/Components/Switch.h"
#include "UI/Components/ToastUI.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "UI/UIManager.h"

namespace Zove::UI::Pages {

namespace {

using Bluetooth::BLECommunicationManager;
using Components::ToastUI;
using Core::Loom;
using Managers::DataManager;
using Managers::DeviceConfig;
using namespace Bluetooth::Protocol;

} // namespace

MillimeterWaveSetting SafetySettingPage::RadarRecord(SensitivityLevel level) {
    MillimeterWaveSetting setting;
    setting.Enable = true;
    setting.Sensitivity = level;
    setting.SafeDistance = RADAR_SAFE_DISTANCE;
    return setting;
}

void SafetySettingPage::Start() {
    InitLanguageText();
    BindButtonEvents();
    InitSafetySettingPage();
}

void SafetySettingPage::OnDestroy() {
    UnregisterBluetoothCallbacks();
    _busy.Release();
}

void SafetySettingPage::InitLanguageText() {
    sensitivityStrList = SettingPath::Texts(sensitivityKeyList);
}

void SafetySettingPage::BindButtonEvents() {
    auto bind = [this](Runtime::Button* b, auto method) {
        if (!b)
            return;
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this, method] { (this->*method)(); }));
    };
    bind(backBtn.Get(), &SafetySettingPage::OnBackButtonClick);
    if (settingButtons.size() > 0)
        bind(settingButtons[0].Get(), &SafetySettingPage::OnClickVisualSensitivitySelect);
    if (settingButtons.size() > 1)
        bind(settingButtons[1].Get(), &SafetySettingPage::OnClickWaveSensitivitySelect);
    // Bound by the page like the other two; the template binds nothing to these buttons.
    if (settingButtons.size() > 2)
        bind(settingButtons[2].Get(), &SafetySettingPage::OnClickFireTest);
}

void SafetySettingPage::InitSafetySettingPage() {
    RegisterBluetoothCallbacks();
    ReadSafetySettings();
}

void SafetySettingPage::RegisterBluetoothCallbacks() {
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    _subscriptions.clear();
    _isSettingPageActive = true;
    _subscriptions.push_back(comm->OnVisualDetectionSettingReceived.Subscribe(
        Guard([this](const VisualDetectionSetting& s) { OnVisualDetectionSettingReceived(s); })));
    _subscriptions.push_back(comm->OnMillimeterWaveSettingReceived.Subscribe(
        Guard([this](const MillimeterWaveSetting& s) { OnMillimeterWaveSettingReceived(s); })));
}

void SafetySettingPage::UnregisterBluetoothCallbacks() {
    _subscriptions.clear();
    _isSettingPageActive = false;
}

// ---------------------------------------------------------------- reading

void SafetySettingPage::ReadSafetySettings() {
    if (SettingPath::CloudOnly()) {
        LoadSettingsFromConfig();
        return;
    }
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    _readBusy = _busy.Show(SettingPath::Busy::ForCommand{});
    comm->ReadVisualDetectionSetting(nullptr);
}

void SafetySettingPage::OnVisualDetectionSettingReceived(const VisualDetectionSetting& setting) {
    Loom::QueueOnMainThread(Guard([this, setting] {
        if (!_isSettingPageActive)
            return;
        currentVisualEnabled = selectedVisualEnabled = setting.Enable;
        currentVisualSensitivity = selectedVisualSensitivity = setting.Sensitivity;
        if (auto* comm = BLECommunicationManager::Instance())
            comm->ReadMillimeterWaveSetting(nullptr);
    }));
}

void SafetySettingPage::OnMillimeterWaveSettingReceived(const MillimeterWaveSetting& setting) {
    Loom::QueueOnMainThread(Guard([this, setting] {
        if (!_isSettingPageActive)
            return;
        SettingPath::BusyHold::Hide(_readBusy);
        currentWaveSensitivity = selectedWaveSensitivity = setting.Sensitivity;
        UpdateUI();
    }));
}

void SafetySettingPage::LoadSettingsFromConfig() {
    auto* data = DataManager::Instance();
    const auto& config = data ? data->deviceConfig : DeviceConfig{};
    currentVisualEnabled = selectedVisualEnabled = config.visual_detect_enable.value_or(false);
    currentVisualSensitivity = selectedVisualSensitivity =
        DeviceConfig::ParseServerEnum(config.visual_sensitivity, SensitivityLevel::Medium);
    currentWaveSensitivity = selectedWaveSensitivity =
        DeviceConfig::ParseServerEnum(config.radar_sensitivity, SensitivityLevel::Medium);
    UpdateUI();
}

// ---------------------------------------------------------------- drawing

void SafetySettingPage::UpdateUI() {
    RedrawVisual();
    UpdateMillimeterWaveSensitivityText();
}

void SafetySettingPage::RedrawVisual() {
    if (auto* s = visualDetectionSwitch.Get())
        s->Init(selectedVisualEnabled, Guard([this](bool on) { OnVisualSwitchChanged(on); }));
    UpdateVisualDetectionSensitivityText();
}

void SafetySettingPage::UpdateVisualDetectionSensitivityText() {
    if (auto* t = visualDetectionText.Get())
        t->text = GetSensitivityText(selectedVisualSensitivity);
}

void SafetySettingPage::UpdateMillimeterWaveSensitivityText() {
    if (auto* t = MillimeterWaveRadarText.Get())
        t->text = GetSensitivityText(selectedWaveSensitivity);
}

std::string SafetySettingPage::GetSensitivityText(SensitivityLevel level) const {
    const auto index = static_cast<size_t>(level);
    if (index < sensitivityStrList.size())
        return sensitivityStrList[index];
    switch (level) {
    case SensitivityLevel::Low:
        return "Low";
    case SensitivityLevel::Medium:
        return "Medium";
    case SensitivityLevel::High:
        return "High";
    }
    return std::to_string(static_cast<int>(level));
}

// ---------------------------------------------------------------- the user's actions

void SafetySettingPage::OnVisualSwitchChanged(bool isOn) {
    selectedVisualEnabled = isOn;
    SendVisualDetectionSettingToDeviceAsync();
}

void SafetySettingPage::OnClickVisualSensitivitySelect() {
    SettingPath::OpenSheet(sensitivitySelect, GetObject(), sensitivityStrList,
                           static_cast<int>(selectedVisualSensitivity), Guard([this](int index) {
                               selectedVisualSensitivity = static_cast<SensitivityLevel>(index);
                               UpdateVisualDetectionSensitivityText();
                               SendVisualDetectionSettingToDeviceAsync();
                           }));
}

void SafetySettingPage::OnClickWaveSensitivitySelect() {
    SettingPath::OpenSheet(sensitivitySelect, GetObject(), sensitivityStrList,
                           static_cast<int>(selectedWaveSensitivity), Guard([this](int index) {
                               selectedWaveSensitivity = static_cast<SensitivityLevel>(index);
                               UpdateMillimeterWaveSensitivityText();
                               SendMillimeterWaveSettingToDeviceAsync();
                           }));
}

void SafetySettingPage::SendVisualDetectionSettingToDeviceAsync() {
    VisualDetectionSetting setting;
    setting.Enable = selectedVisualEnabled;
    setting.Sensitivity = selectedVisualSensitivity;
    _log.Info("设置视觉检测: 开关={}, 灵敏度={}", setting.Enable, static_cast<int>(setting.Sensitivity));
    SettingPath::Write(
        *this, VISUAL_COMMAND, setting.ToBytes(),
        [setting](std::function<void(bool)> done) {
            if (auto* comm = BLECommunicationManager::Instance())
                comm->WriteVisualDetectionSetting(setting, std::move(done));
        },
        [this](bool ok, bool overBle) { OnVisualWritten(ok, overBle); }, {.hold = &_busy, .overBle = false});
}

void SafetySettingPage::OnVisualWritten(bool ok, bool overBle) {
    if (!ok) {
        _log.Error("视觉检测设置失败");
        selectedVisualEnabled = currentVisualEnabled;
        selectedVisualSensitivity = currentVisualSensitivity;
        RedrawVisual();
        return;
    }
    currentVisualEnabled = selectedVisualEnabled;
    currentVisualSensitivity = selectedVisualSensitivity;
    SyncVisualConfig();
    if (overBle)
        if (auto* data = DataManager::Instance())
            data->SyncDeviceConfigToServer();
}

void SafetySettingPage::SendMillimeterWaveSettingToDeviceAsync() {
    const MillimeterWaveSetting setting = RadarRecord(selectedWaveSensitivity);
    _log.Info("设置毫米波雷达灵敏度: {}", static_cast<int>(setting.Sensitivity));
    SettingPath::Write(
        *this, RADAR_COMMAND, setting.ToBytes(),
        [setting](std::function<void(bool)> done) {
            if (auto* comm = BLECommunicationManager::Instance())
                comm->WriteMillimeterWaveSetting(setting, std::move(done));
        },
        [this](bool ok, bool overBle) { OnRadarWritten(ok, overBle); }, {.hold = &_busy, .overBle = false});
}

void SafetySettingPage::OnRadarWritten(bool ok, bool overBle) {
    if (!ok) {
        _log.Error("毫米波雷达设置失败");
        selectedWaveSensitivity = currentWaveSensitivity;
        UpdateMillimeterWaveSensitivityText();
        return;
    }
    currentWaveSensitivity = selectedWaveSensitivity;
    SyncRadarConfig();
    if (overBle)
        if (auto* data = DataManager::Instance())
            data->SyncDeviceConfigToServer();
}

void SafetySettingPage::SyncVisualConfig() {
    auto* data = DataManager::Instance();
    if (!data)
        return;
    data->deviceConfig.visual_detect_enable = selectedVisualEnabled;
    data->deviceConfig.visual_sensitivity = DeviceConfig::ToServerString(selectedVisualSensitivity);
}

void SafetySettingPage::SyncRadarConfig() {
    auto* data = DataManager::Instance();
    if (!data)
        return;
    data->deviceConfig.radar_enable = true;
    data->deviceConfig.radar_sensitivity = DeviceConfig::ToServerString(selectedWaveSensitivity);
    data->deviceConfig.radar_safe_distance = RADAR_SAFE_DISTANCE;
}

void SafetySettingPage::OnClickFireTest() {
    EnvironmentChangeTest test;
    test.TriggerTest = true;
    // Over BLE the answer is shown at once; without a link the command layer refuses and never answers.
    SettingPath::Write(
        *this, LASER_TEST_COMMAND, test.ToBytes(),
        [](std::function<void(bool)> done) {
            if (auto* comm = BLECommunicationManager::Instance())
                comm->TriggerLaserTest(std::move(done));
        },
        [](bool ok, bool) { ToastUI::Show(ok ? TEST_DONE_TOAST : TEST_FAILED_TOAST); },
        {.hold = &_busy, .post = false});
}

// ---------------------------------------------------------------- closing

void SafetySettingPage::OnBackButtonClick() {
    ClosePage();
}

void SafetySettingPage::NotifyHomePageRefresh() {
    if (SettingPath::CloudOnly()) {
        if (auto* home = HomePageCtrl::Instance())
            home->RefreshSafetyUI();
        return;
    }
    // The home page's own receiver shows the answer.
    if (auto* comm = BLECommunicationManager::Instance())
        comm->ReadVisualDetectionSetting(nullptr);
}

void SafetySettingPage::ClosePage() {
    if (_closed)
        return;
    _closed = true;
    _busy.Release();
    UnregisterBluetoothCallbacks();
    Runtime::Object::Destroy(&GetObject());
    NotifyHomePageRefresh();
    if (auto* ui = UIManager::Instance())
        ui->ClearBackAction();
}

} // namespace Zove::UI::Pages
