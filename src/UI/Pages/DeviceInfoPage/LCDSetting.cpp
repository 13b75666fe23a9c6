/*
 * Runs the settings panel for screen brightness and sleep time. Open builds the panel and Init
 * loads two records, from the cached device config when only the cloud is available, otherwise by
 * reading the device. UpdateUI then copies both records into the widgets. Edits change a record
 * first and are sent through SettingPath::Write; success stores the values in the shared
 * deviceConfig, while failure loads the records again so the panel drops the rejected edit.
 */
#include "UI/Pages/DeviceInfoPage/LCDSetting.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Core/Loom.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/UI/Slider.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Components/MutiSelectPage.h"
#include "UI/Components/Switch.h"
#include "UI/Pages/SettingPath.h"
#include "UI/UIManager.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Zove::UI::Pages {

using Bluetooth::BLECommunicationManager;
using Bluetooth::Protocol::LCDBrightnessSetting;
using Bluetooth::Protocol::LCDSleepSetting;

// Returns null when the template cannot be created or carries no LCDSetting; in the second case
// the created object is destroyed so it does not stay under the parent.
LCDSetting* LCDSetting::Open(Runtime::Object* parent, std::function<void()> closeCallback) {
    Runtime::Object* made = SettingPath::Create(TEMPLATE, parent, BUNDLE);
    auto* panel = made ? made->GetComponent<LCDSetting>() : nullptr;
    if (!panel) {
        if (made)
            Runtime::Object::Destroy(made);
        return nullptr;
    }
    panel->Init(std::move(closeCallback));
    return panel;
}

void LCDSetting::Init(std::function<void()> closeCallback) {
    callback = std::move(closeCallback);
    // The labels must exist before the read, because UpdateUI looks up the sleep label in
    // dormancyStrList and leaves the text unchanged when the index is beyond its end.
    InitLanguageText();
    ReadLCDSettings();
    SetBackAction();
}

void LCDSetting::InitLanguageText() {
    // Cleared first so that another call does not append duplicates; positions must match
    // dormancyValueList, since one index serves both lists.
    dormancyStrList.clear();
    for (const auto& key : dormancyKeyList)
        dormancyStrList.push_back(SettingPath::Text(key));
}

void LCDSetting::ReadLCDSettings() {
    if (SettingPath::CloudOnly()) {
        const auto* data = Managers::DataManager::Instance();
        // Stands in when there is no DataManager, so the fallbacks below apply: 80 % brightness,
        // auto off, sleep on with time 5.
        const Managers::DeviceConfig empty;
        const auto& c = data ? data->deviceConfig : empty;
        brightnessSetting.AutoBrightness = c.lcd_auto_brightness.value_or(false);
        brightnessSetting.Brightness = c.lcd_brightness.value_or(80);
        sleepSetting.Enable = c.lcd_sleep_enable.value_or(true);
        sleepSetting.SleepTime = c.lcd_sleep_time.value_or(5);
        UpdateUI();
        return;
    }
    SettingPath::Read<LCDBrightnessSetting>(
        *this, &BLECommunicationManager::ReadLCDBrightnessSetting, [this](LCDBrightnessSetting record) {
            brightnessSetting = record;
            // The sleep read starts from the brightness callback, so UpdateUI runs only once both
            // records have been replaced.
            SettingPath::Read<LCDSleepSetting>(*this, &BLECommunicationManager::ReadLCDSleepSetting,
                                               [this](LCDSleepSetting sleep) {
                                                   sleepSetting = sleep;
                                                   UpdateUI();
                                               });
        });
}

void LCDSetting::UpdateUI() {
    if (auto* s = autoSwitch.Get())
        s->Init(brightnessSetting.AutoBrightness, Guard([this](bool on) { OnAutoSwitchChanged(on); }));
    if (auto* slider = brightnessSlider.Get()) {
        // UpdateUI runs again after each successful write, so old listeners go first; otherwise
        // one slider move would call OnBrightnessChanged several times. Setting the value without
        // notification keeps a refresh from scheduling a write.
        slider->onValueChanged.RemoveAllListeners();
        slider->SetValueWithoutNotify(brightnessSetting.Brightness);
        slider->onValueChanged.AddListener(Guard([this](float v) { OnBrightnessChanged(v); }));
    }
    if (auto* t = brightnessValueText.Get())
        t->text = std::to_string(brightnessSetting.Brightness) + "%";
    const int index = GetDormancyIndexFromValue(sleepSetting.SleepTime);
    if (auto* t = dormancyValueText.Get();
        t && index >= 0 && index < static_cast<int>(dormancyStrList.size()))
        t->text = dormancyStrList[static_cast<size_t>(index)];
    SetBackAction();
}

int LCDSetting::GetDormancyIndexFromValue(uint8_t value) const {
    const auto it = std::find(dormancyValueList.begin(), dormancyValueList.end(), value);
    // A time missing from the list maps to index 1, so the second entry is shown and preselected
    // without changing the stored value.
    return it == dormancyValueList.end() ? 1 : static_cast<int>(it - dormancyValueList.begin());
}

void LCDSetting::OnAutoSwitchChanged(bool isOn) {
    brightnessSetting.AutoBrightness = isOn;
    WriteBrightnessSetting();
}

void LCDSetting::OnBrightnessChanged(float value) {
    // The finite check comes before the clamp because NaN would pass through it and make the
    // integer cast undefined. For example, 3 becomes 10, 150 becomes 100 and 55.7 is cut to 55.
    const float clamped = std::clamp(std::isfinite(value) ? value : 10.0f, 10.0f, 100.0f);
    brightnessSetting.Brightness = static_cast<uint8_t>(clamped);
    if (auto* t = brightnessValueText.Get())
        t->text = std::to_string(brightnessSetting.Brightness) + "%";
    CountDownAndWriteMultimediaSetting(WRITE_DELAY);
}

void LCDSetting::OnBrightnessSliderEndDrag() {
    WriteBrightnessSetting();
}

void LCDSetting::CountDownAndWriteMultimediaSetting(float delay) {
    // Each slider change restarts the delay, so a run of quick changes leads to one delayed write
    // carrying the last value.
    if (_counting)
        StopRoutine(_countdown);
    _counting = true;
    _countdown = StartRoutine(CountDown(delay));
}

Runtime::Task<> LCDSetting::CountDown(float delay) {
    co_await Runtime::WaitSeconds(delay);
    // Reset before writing, so the next slider change does not try to stop a countdown that has
    // already elapsed.
    _counting = false;
    WriteBrightnessSetting();
}

void LCDSetting::ClickDormancy() {
    // Blocks a second sheet while the first one still exists.
    if (_sheet)
        return;
    auto* sheet = SettingPath::OpenSheet(
        dormancy, &GetObject(), BUNDLE, GetDormancyIndexFromValue(sleepSetting.SleepTime),
        Guard([this](int i) { OnDormancySelected(i); }), nullptr, true, Guard([this] { SetBackAction(); }));
    if (sheet)
        _sheet = sheet->GetObject().Weak();
}

void LCDSetting::OnDormancySelected(int index) {
    SetBackAction();
    if (index < 0 || index >= static_cast<int>(dormancyValueList.size()))
        return;
    // Index 4 is the choice that turns sleep off. Its list value is still stored in SleepTime,
    // because UpdateUI picks the label from SleepTime alone and ignores Enable.
    sleepSetting.Enable = index != 4;
    sleepSetting.SleepTime = dormancyValueList[static_cast<size_t>(index)];
    WriteSleepSetting();
}

void LCDSetting::WriteBrightnessSetting() {
    // The copy keeps the bytes for one route and the record for the BLE route identical, even if
    // the user changes the setting before the write starts.
    const auto record = brightnessSetting;
    SettingPath::Write(
        *this, BRIGHTNESS_COMMAND, record.ToBytes(),
        [record](std::function<void(bool)> done) {
            BLECommunicationManager::Instance()->WriteLCDBrightnessSetting(record, std::move(done));
        },
        [this](bool ok, bool overBle) {
            if (ok) {
                SyncBrightnessConfig();
                // Only a BLE write needs this extra upload of the config, and it must follow the
                // sync above so that the new values are included.
                if (overBle)
                    if (auto* data = Managers::DataManager::Instance())
                        data->SyncDeviceConfigToServer();
            }
            Written(ok);
        });
}

void LCDSetting::WriteSleepSetting() {
    const auto record = sleepSetting;
    SettingPath::Write(
        *this, SLEEP_COMMAND, record.ToBytes(),
        [record](std::function<void(bool)> done) {
            BLECommunicationManager::Instance()->WriteLCDSleepSetting(record, std::move(done));
        },
        [this](bool ok, bool overBle) {
            if (ok) {
                SyncSleepConfig();
                if (overBle)
                    if (auto* data = Managers::DataManager::Instance())
                        data->SyncDeviceConfigToServer();
            }
            Written(ok);
        });
}

void LCDSetting::Written(bool ok) {
    if (ok) {
        UpdateUI();
        return;
    }
    _log.Warning("写入失败，重新读取");
    // Replaces the edited records with stored values; in cloud-only mode these are still the old
    // ones, as deviceConfig changes only after a successful write.
    ReadLCDSettings();
}

void LCDSetting::SyncBrightnessConfig() {
    if (auto* data = Managers::DataManager::Instance()) {
        data->deviceConfig.lcd_auto_brightness = brightnessSetting.AutoBrightness;
        data->deviceConfig.lcd_brightness = brightnessSetting.Brightness;
    }
}

void LCDSetting::SyncSleepConfig() {
    if (auto* data = Managers::DataManager::Instance()) {
        data->deviceConfig.lcd_sleep_enable = sleepSetting.Enable;
        data->deviceConfig.lcd_sleep_time = sleepSetting.SleepTime;
    }
}

void LCDSetting::SetBackAction() {
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard([this] { Back(); }), "LCDSetting.Back");
}

void LCDSetting::Back() {
    if (GetObject().IsDestroying())
        return;
    // Calls a local copy, so the function stays alive even if the callback member is replaced
    // during the call. Destroying the panel comes last because the steps before it still use its
    // members.
    if (auto close = callback)
        close();
    Runtime::Object::Destroy(&GetObject());
}

} // namespace Zove::UI::Pages
