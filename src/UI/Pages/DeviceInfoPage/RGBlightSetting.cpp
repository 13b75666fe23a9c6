/*
 * Edits the RGB light's record in memory and sends it whole after a change. The switch, the colour
 * picker and the effect sheet each alter `setting` first, then SetRGBSetting writes a copy of it.
 * A successful write is carried into the device configuration and redrawn; a failed one is
 * answered by reading the record again, which replaces the edit. The picker redirects the back key
 * while it is open, so the handlers of both child views reinstall the panel's own back action.
 */
#include "UI/Pages/DeviceInfoPage/RGBlightSetting.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Core/Loom.h"
#include "Managers/DataBase/DeviceConfig.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Components/ColorPicker.h"
#include "UI/Components/MutiSelectPage.h"
#include "UI/Components/Switch.h"
#include "UI/Pages/SettingPath.h"
#include "UI/UIManager.h"

#include <memory>

namespace Zove::UI::Pages {

using Bluetooth::BLECommunicationManager;
using Bluetooth::Protocol::RGBControl;
using Bluetooth::Protocol::RGBEffectMode;

RGBlightSetting* RGBlightSetting::Open(Runtime::Object* parent, Callback closeCallback, RGBControl record) {
    Runtime::Object* made = SettingPath::Create(TEMPLATE, parent, BUNDLE);
    auto* panel = made ? made->GetComponent<RGBlightSetting>() : nullptr;
    // The template can load without carrying this component; the object is then destroyed so that
    // it does not stay behind under `parent`.
    if (!panel) {
        if (made)
            Runtime::Object::Destroy(made);
        return nullptr;
    }
    panel->Init(std::move(closeCallback), record);
    return panel;
}

void RGBlightSetting::Init(Callback closeCallback, RGBControl record) {
    callback = std::move(closeCallback);
    setting = record;
    // The names have to be in place before UpdateUI, which looks up the effect's name in
    // modestrList.
    InitLanguageText();
    UpdateUI();
    SetBackAction();
}

void RGBlightSetting::InitLanguageText() {
    // Clearing first keeps a repeated call from appending the names twice, which matters because a
    // name's position is its effect's number.
    modestrList.clear();
    for (const auto& key : modeKeyList)
        modestrList.push_back(SettingPath::Text(key));
}

void RGBlightSetting::UpdateUI() {
    if (auto* s = onSwitch.Get())
        s->Init(setting.Enable, Guard([this](bool on) { ClickSwitch(on); }));
    if (auto* image = lightColor.Get()) {
        const auto c = setting.GetColor();
        image->color = Runtime::Color(c.r, c.g, c.b, 1.0f);
    }
    // The effect's number is the index of its name: with the three default keys, 0 to 2 show a
    // name and 3 would leave the text unchanged.
    const auto effect = static_cast<size_t>(setting.Effect);
    if (auto* t = modeValue.Get(); t && effect < modestrList.size())
        t->text = modestrList[effect];
    SetBackAction();
}

void RGBlightSetting::ClickSwitch(bool on) {
    setting.Enable = on;
    SetRGBSetting();
}

void RGBlightSetting::ClickColor() {
    // One picker at a time: a second tap while the first still exists does nothing.
    if (_picker)
        return;
    Runtime::Object* made = SettingPath::Create(colorPicker, &GetObject(), BUNDLE);
    auto* picker = made ? made->GetComponent<Components::ColorPicker>() : nullptr;
    if (!picker) {
        if (made)
            Runtime::Object::Destroy(made);
        return;
    }
    made->SetActive(true);
    _picker = made->Weak();
    const auto c = setting.GetColor();
    picker->Init(Runtime::Color(c.r, c.g, c.b, 1.0f));
    Listen(picker->OnColorSelected, [this](Runtime::Color colour) { SelectColor(colour); });
    // The picker has no cancel: the back key confirms it, as its own button does.
    auto weak = picker->WeakAs<Components::ColorPicker>();
    // The action holds a weak reference, so a back press after the picker has gone does nothing.
    // SelectColor later replaces this action with the panel's own.
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(
            [weak] {
                if (auto* p = weak.Get())
                    p->Sure();
            },
            "ColorPicker.Sure");
}

void RGBlightSetting::SelectColor(Runtime::Color colour) {
    SetBackAction();
    setting.SetColor(RGBControl::Color{colour.r, colour.g, colour.b, 1.0f});
    SetRGBSetting();
}

void RGBlightSetting::ClickMode() {
    if (_sheet)
        return;
    auto* sheet = SettingPath::OpenSheet(mode, &GetObject(), BUNDLE, static_cast<int>(setting.Effect),
                                         Guard([this](int i) { SetMode(i); }), nullptr, true,
                                         Guard([this] { SetBackAction(); }));
    if (sheet)
        _sheet = sheet->GetObject().Weak();
}

void RGBlightSetting::SetMode(int index) {
    SetBackAction();
    // The sheet's index becomes the effect's number directly, so the sheet's options must keep the
    // order of RGBEffectMode. An index such as -1 or 256 is dropped without a write.
    if (index < 0 || index > 255)
        return;
    setting.Effect = static_cast<RGBEffectMode>(index);
    SetRGBSetting();
}

void RGBlightSetting::SetRGBSetting() {
    // The closure keeps its own copy, so the record sent over Bluetooth matches the bytes passed
    // beside it even if `setting` changes meanwhile.
    const auto record = setting;
    SettingPath::Write(
        *this, COMMAND, record.ToBytes(),
        [record](std::function<void(bool)> done) {
            BLECommunicationManager::Instance()->WriteRGBControl(record, std::move(done));
        },
        [this](bool ok, bool overBle) {
            // `setting` already holds the rejected edit, so it is read again instead of being
            // undone field by field.
            if (!ok) {
                _log.Warning("写入失败，重新读取");
                ReadLightSettings();
                return;
            }
            SyncRGBConfig();
            // The server is sent the configuration from here only when the write went over
            // Bluetooth, and only after SyncRGBConfig has updated it.
            if (overBle)
                if (auto* data = Managers::DataManager::Instance())
                    data->SyncDeviceConfigToServer();
            UpdateUI();
        },
        {.post = false});
}

void RGBlightSetting::SyncRGBConfig() {
    auto* data = Managers::DataManager::Instance();
    if (!data)
        return;
    auto& c = data->deviceConfig;
    c.rgb_enable = setting.Enable;
    c.rgb_red = setting.Red;
    c.rgb_green = setting.Green;
    c.rgb_blue = setting.Blue;
    c.rgb_effect = Managers::DeviceConfig::ToServerString(setting.Effect);
}

void RGBlightSetting::ReadLightSettings() {
    if (SettingPath::CloudOnly()) {
        const auto* data = Managers::DataManager::Instance();
        // `empty` stands in when there is no data manager, so the defaults below apply; it must
        // outlive the reference `c`.
        const Managers::DeviceConfig empty;
        const auto& c = data ? data->deviceConfig : empty;
        setting = RGBControl{};
        setting.Enable = c.rgb_enable.value_or(false);
        // Stored channels run from 0 to 255 while SetColor is given fractions: 51 becomes 0.2, and
        // a missing channel counts as 0.
        setting.SetColor(RGBControl::Color{c.rgb_red.value_or(0) / 255.0f, c.rgb_green.value_or(0) / 255.0f,
                                           c.rgb_blue.value_or(0) / 255.0f, 1.0f});
        setting.Effect = Managers::DeviceConfig::ParseServerEnum(c.rgb_effect, RGBEffectMode::Blinking);
        UpdateUI();
        return;
    }
    SettingPath::Read<RGBControl>(*this, &BLECommunicationManager::ReadRGBControl, [this](RGBControl record) {
        setting = record;
        UpdateUI();
    });
}

void RGBlightSetting::SetBackAction() {
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard([this] { Back(); }), "RGBlightSetting.Back");
}

void RGBlightSetting::Back() {
    // A second back press during destruction must not report the record again.
    if (GetObject().IsDestroying())
        return;
    // The local copy keeps the function alive while it runs, even if the member is replaced by the
    // call.
    if (auto close = callback)
        close(setting);
    Runtime::Object::Destroy(&GetObject());
}

} // namespace Zove::UI::Pages
