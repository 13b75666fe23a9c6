/*
 * Edits the device's multimedia record in memory and writes it whole. Switches and option sheets
 * write at once, while volume moves restart a short countdown that ends in the same write. A
 * successful write updates the device configuration and redraws the panel; a failed one reads the
 * settings again, from the stored configuration in cloud-only mode or from the device otherwise.
 * Tapping a sound effect in its sheet plays a preview without touching the record; only selecting
 * one changes it.
 */
#include "UI/Pages/DeviceInfoPage/VideoAndSoundSetting.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Core/Loom.h"
#include "Managers/DataBase/DeviceConfig.h"
#include "Managers/LoadRes.h"
#include "Platform/Audio/AudioOutput.h"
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

namespace Zove::UI::Pages {

using Bluetooth::BLECommunicationManager;
using Bluetooth::Protocol::MultimediaControl;
using Bluetooth::Protocol::SoundEffectType;

VideoAndSoundSetting* VideoAndSoundSetting::Open(Runtime::Object* parent,
                                                 std::function<void()> closeCallback) {
    Runtime::Object* made = SettingPath::Create(TEMPLATE, parent, BUNDLE);
    auto* panel = made ? made->GetComponent<VideoAndSoundSetting>() : nullptr;
    // An object without this component is of no use to the caller, so it is destroyed before
    // nullptr is returned.
    if (!panel) {
        if (made)
            Runtime::Object::Destroy(made);
        return nullptr;
    }
    panel->Init(std::move(closeCallback));
    return panel;
}

void VideoAndSoundSetting::Init(std::function<void()> closeCallback) {
    audioSource = Platform::AudioOutput::Instance();
    callback = std::move(closeCallback);
    // The names come before the read because the cloud-only path calls UpdateUI straight away, and
    // that needs videoLengthStrList filled.
    InitLanguageText();
    ReadMultimediaSettings();
    SetBackAction();
    // The slider is connected here as well as in UpdateUI, since a Bluetooth read may not have
    // delivered its record yet. Removing the old listeners first keeps one move from being handled
    // twice.
    if (auto* slider = volumeSlider.Get()) {
        slider->onValueChanged.RemoveAllListeners();
        slider->onValueChanged.AddListener(Guard([this](float v) { OnVolumeChanged(v); }));
    }
}

void VideoAndSoundSetting::InitLanguageText() {
    // Each name must sit at the same position as its value in videoLengthValueList, so the list is
    // rebuilt from empty.
    videoLengthStrList.clear();
    for (const auto& key : videoLengthKeyList)
        videoLengthStrList.push_back(SettingPath::Text(key));
}

void VideoAndSoundSetting::ReadMultimediaSettings() {
    if (SettingPath::CloudOnly()) {
        MultimediaConfigFromServer();
        return;
    }
    SettingPath::Read<MultimediaControl>(*this, &BLECommunicationManager::ReadMultimediaControl,
                                         [this](MultimediaControl record) {
                                             multimediaSetting = record;
                                             UpdateUI();
                                         });
}

// Fills the record from the stored configuration. Fields it lacks take defaults: recording off,
// duration 5, sound on, effect Arc, volume 10. Without a data manager, the local empty
// configuration makes all of these defaults apply.
void VideoAndSoundSetting::MultimediaConfigFromServer() {
    const auto* data = Managers::DataManager::Instance();
    const Managers::DeviceConfig empty;
    const auto& c = data ? data->deviceConfig : empty;
    multimediaSetting.VideoRecordEnable = c.video_record_enable.value_or(false);
    multimediaSetting.RecordDuration = c.record_duration.value_or(5);
    multimediaSetting.SoundEnable = c.sound_enable.value_or(true);
    multimediaSetting.SoundType = Managers::DeviceConfig::ParseServerEnum(c.sound_type, SoundEffectType::Arc);
    multimediaSetting.Volume = c.volume.value_or(10);
    UpdateUI();
}

// The table follows the numeric order of SoundEffectType; a value past its end is shown as a
// number, so 6 gives "6".
std::string VideoAndSoundSetting::EffectName(SoundEffectType type) {
    static const char* names[] = {"Arc", "Hardlight", "Ion", "Plasma", "Quantum", "Sonic"};
    const auto i = static_cast<size_t>(type);
    return i < std::size(names) ? names[i] : std::to_string(i);
}

void VideoAndSoundSetting::UpdateUI() {
    if (auto* s = videoSwitch.Get())
        s->Init(multimediaSetting.VideoRecordEnable, Guard([this](bool on) { OnVideoSwitchChanged(on); }));
    if (auto* s = soundSwitch.Get())
        s->Init(multimediaSetting.SoundEnable, Guard([this](bool on) { OnSoundSwitchChanged(on); }));
    // A duration outside the list is displayed as the entry at index 1, while the record keeps the
    // value it was read with.
    const int length = GetVideoLengthIndexFromValue(multimediaSetting.RecordDuration);
    if (auto* t = videoLengthValueText.Get();
        t && length >= 0 && length < static_cast<int>(videoLengthStrList.size()))
        t->text = videoLengthStrList[static_cast<size_t>(length)];
    if (auto* t = soundEffectValueText.Get())
        t->text = EffectName(multimediaSetting.SoundType);
    // The listener is taken off and the value set without notification, so that showing a volume
    // is not mistaken for a move. Otherwise each redraw after a write could start the countdown to
    // another write.
    if (auto* slider = volumeSlider.Get()) {
        slider->onValueChanged.RemoveAllListeners();
        slider->SetValueWithoutNotify(multimediaSetting.Volume);
        slider->onValueChanged.AddListener(Guard([this](float v) { OnVolumeChanged(v); }));
    }
    if (auto* t = volumeValueText.Get())
        t->text = std::to_string(multimediaSetting.Volume);
    SetBackAction();
}

// Finds the option to mark for a stored duration: with the default list 3, 5, 10, a value of 10
// gives index 2, and an unlisted 7 falls back to index 1, which is 5.
int VideoAndSoundSetting::GetVideoLengthIndexFromValue(uint8_t value) const {
    const auto it = std::find(videoLengthValueList.begin(), videoLengthValueList.end(), value);
    return it == videoLengthValueList.end() ? 1 : static_cast<int>(it - videoLengthValueList.begin());
}

// An effect missing from the list falls back to index 0, the first option.
int VideoAndSoundSetting::GetSoundEffectIndexFromValue(SoundEffectType value) const {
    const auto it = std::find(soundEffectValueList.begin(), soundEffectValueList.end(), value);
    return it == soundEffectValueList.end() ? 0 : static_cast<int>(it - soundEffectValueList.begin());
}

void VideoAndSoundSetting::OnVideoSwitchChanged(bool on) {
    multimediaSetting.VideoRecordEnable = on;
    WriteMultimediaSetting();
}

void VideoAndSoundSetting::OnSoundSwitchChanged(bool on) {
    multimediaSetting.SoundEnable = on;
    WriteMultimediaSetting();
}

void VideoAndSoundSetting::OnVolumeChanged(float value) {
    // NaN and infinity become 0 before clamping, because std::clamp lets NaN through and
    // converting that to an integer is undefined. The cast then drops the fraction: 7.9 is stored
    // as 7, and 20 is limited to 15.
    const float clamped = std::clamp(std::isfinite(value) ? value : 0.0f, 0.0f, 15.0f);
    multimediaSetting.Volume = static_cast<uint8_t>(clamped);
    if (auto* t = volumeValueText.Get())
        t->text = std::to_string(multimediaSetting.Volume);
    CountDownAndWriteMultimediaSetting(WRITE_DELAY);
}

// Releasing the slider writes at once, without the wait that moves go through.
void VideoAndSoundSetting::OnVolumeSliderEndDrag() {
    WriteMultimediaSetting();
}

// Restarts the wait on every move, so only the last one leads to a write. With a delay of 0.5 s,
// moves at 0, 0.2 and 0.4 s end in a single countdown write at about 0.9 s.
void VideoAndSoundSetting::CountDownAndWriteMultimediaSetting(float delay) {
    if (_counting)
        StopRoutine(_countdown);
    _counting = true;
    _countdown = StartRoutine(CountDown(delay));
}

Runtime::Task<> VideoAndSoundSetting::CountDown(float delay) {
    co_await Runtime::WaitSeconds(delay);
    // Cleared before the write, so that a later move starts a fresh countdown and does not try to
    // stop this finished one.
    _counting = false;
    WriteMultimediaSetting();
}

void VideoAndSoundSetting::ClickVideoLength() {
    // While a sheet exists no other can open; `_sheet` is shared by the duration and sound effect
    // sheets.
    if (_sheet)
        return;
    auto* sheet = SettingPath::OpenSheet(videoLengthSelect, &GetObject(), BUNDLE,
                                         GetVideoLengthIndexFromValue(multimediaSetting.RecordDuration),
                                         Guard([this](int i) { OnVideoLengthSelected(i); }), nullptr, true,
                                         Guard([this] { SetBackAction(); }));
    if (sheet)
        _sheet = sheet->GetObject().Weak();
}

void VideoAndSoundSetting::OnVideoLengthSelected(int index) {
    // The back action is restored before the index is checked, so even a rejected index leaves the
    // back key working for this panel.
    SetBackAction();
    if (index < 0 || index >= static_cast<int>(videoLengthValueList.size()))
        return;
    multimediaSetting.RecordDuration = videoLengthValueList[static_cast<size_t>(index)];
    WriteMultimediaSetting();
}

void VideoAndSoundSetting::ClickSoundEffect() {
    if (_sheet)
        return;
    // Two handlers go to this sheet: OnSoundEffectSelected stores and writes the choice,
    // OnSoundEffectClick only plays it.
    auto* sheet = SettingPath::OpenSheet(
        soundEffectSelect, &GetObject(), BUNDLE, GetSoundEffectIndexFromValue(multimediaSetting.SoundType),
        Guard([this](int i) { OnSoundEffectSelected(i); }), Guard([this](int i) { OnSoundEffectClick(i); }),
        true, Guard([this] { SetBackAction(); }));
    if (sheet)
        _sheet = sheet->GetObject().Weak();
}

void VideoAndSoundSetting::OnSoundEffectClick(int index) {
    // The limit is the number of clips, not of effects: an effect without a clip can still be
    // selected but has no preview.
    if (index < 0 || index >= static_cast<int>(audioClips.size()))
        return;
    if (!audioSource)
        audioSource = Platform::AudioOutput::Instance();
    const std::string& clip = audioClips[static_cast<size_t>(index)];
    auto* res = Managers::LoadRes::Instance();
    auto asset = res ? res->LoadAsset<Managers::LoadRes::TextAsset>(BUNDLE, clip) : nullptr;
    if (!asset) {
        _log.Warning("没有音效 {}", clip);
        return;
    }
    // The clip is loaded as a text asset, but its contents are sound data, so the characters are
    // passed on as raw bytes.
    audioSource->Play(clip,
                      std::span(reinterpret_cast<const uint8_t*>(asset->text.data()), asset->text.size()));
}

void VideoAndSoundSetting::OnSoundEffectSelected(int index) {
    SetBackAction();
    if (index < 0 || index >= static_cast<int>(soundEffectValueList.size()))
        return;
    multimediaSetting.SoundType = soundEffectValueList[static_cast<size_t>(index)];
    WriteMultimediaSetting();
}

void VideoAndSoundSetting::WriteMultimediaSetting() {
    // A copy is captured so that the Bluetooth write sends the same values as the bytes given to
    // Write, whatever is edited in the meantime.
    const auto record = multimediaSetting;
    SettingPath::Write(
        *this, COMMAND, record.ToBytes(),
        [record](std::function<void(bool)> done) {
            BLECommunicationManager::Instance()->WriteMultimediaControl(record, std::move(done));
        },
        [this](bool ok, bool overBle) {
            // The edit is already in multimediaSetting, so reading again is what brings the panel
            // back to stored values.
            if (!ok) {
                _log.Warning("写入失败，重新读取");
                ReadMultimediaSettings();
                return;
            }
            // The configuration must be updated before it is sent to the server, which happens
            // here only for a write made over Bluetooth.
            SyncMultimediaConfig();
            if (overBle)
                if (auto* data = Managers::DataManager::Instance())
                    data->SyncDeviceConfigToServer();
            UpdateUI();
        });
}

void VideoAndSoundSetting::SyncMultimediaConfig() {
    auto* data = Managers::DataManager::Instance();
    if (!data)
        return;
    auto& c = data->deviceConfig;
    c.video_record_enable = multimediaSetting.VideoRecordEnable;
    c.record_duration = multimediaSetting.RecordDuration;
    c.sound_enable = multimediaSetting.SoundEnable;
    c.sound_type = Managers::DeviceConfig::ToServerString(multimediaSetting.SoundType);
    c.volume = multimediaSetting.Volume;
}

void VideoAndSoundSetting::SetBackAction() {
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard([this] { Back(); }), "VideoAndSoundSetting.Back");
}

void VideoAndSoundSetting::Back() {
    // Once destruction has begun, another back press must not run the close callback a second
    // time.
    if (GetObject().IsDestroying())
        return;
    // Called through a local copy, so the function survives even if the member is reassigned while
    // it runs.
    if (auto close = callback)
        close();
    Runtime::Object::Destroy(&GetObject());
}

// audioSource is still null when Init has not run, hence the check.
void VideoAndSoundSetting::OnDestroy() {
    // A preview still playing ends with the panel.
    if (audioSource)
        audioSource->Stop();
}

} // namespace Zove::UI::Pages
