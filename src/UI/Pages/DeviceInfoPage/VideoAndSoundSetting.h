#pragma once

#include "Bluetooth/Protocol/PeripheralRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform {
class AudioOutput;
}

namespace Runtime {
class Object;
class Slider;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {
class Switch;
}

namespace Zove::UI::Pages {

// The device information page's panel for video recording and sound: recording and its clip
// length, sound, the sound effect (each previewed in the app before it is chosen) and the volume
// (slider moves are collected for 0.5 s). It writes the device's multimedia record whole after
// every change.
class VideoAndSoundSetting : public Runtime::Component {
public:
    static constexpr const char* BUNDLE = "deviceinfo";
    static constexpr const char* TEMPLATE = "VideoAndSoundSetting";
    static constexpr float WRITE_DELAY = 0.5f;
    static constexpr uint8_t COMMAND = 0x25;

    // Made from its template under `parent` (the information page) and initialised; nullptr when
    // the template cannot be loaded.
    static VideoAndSoundSetting* Open(Runtime::Object* parent, std::function<void()> callback);

    // ---- template members ----
    Runtime::WeakRef<Components::Switch> videoSwitch;
    Runtime::WeakRef<Components::Switch> soundSwitch;
    // The option sheets' templates ("bundle:Template").
    std::string videoLengthSelect = "deviceinfo:VideoLengthSheet";
    std::string soundEffectSelect = "deviceinfo:SoundEffectSheet";
    Runtime::WeakRef<Runtime::Slider> volumeSlider;
    Runtime::WeakRef<Runtime::Text> videoLengthValueText;
    Runtime::WeakRef<Runtime::Text> soundEffectValueText;
    Runtime::WeakRef<Runtime::Text> volumeValueText;
    // The preview clip of each effect, in the order of the effects: sound assets of the bundle.
    std::vector<std::string> audioClips;

    std::vector<uint8_t> videoLengthValueList{3, 5, 10};
    std::vector<std::string> videoLengthKeyList{"100180", "100181", "100182"};
    std::vector<std::string> videoLengthStrList;
    std::vector<Bluetooth::Protocol::SoundEffectType> soundEffectValueList{
        Bluetooth::Protocol::SoundEffectType::Arc,     Bluetooth::Protocol::SoundEffectType::Hardlight,
        Bluetooth::Protocol::SoundEffectType::Ion,     Bluetooth::Protocol::SoundEffectType::Plasma,
        Bluetooth::Protocol::SoundEffectType::Quantum, Bluetooth::Protocol::SoundEffectType::Sonic};
    std::shared_ptr<Platform::AudioOutput> audioSource;
    Bluetooth::Protocol::MultimediaControl multimediaSetting;
    std::function<void()> callback;

    void Init(std::function<void()> closeCallback);
    void InitLanguageText();
    void ReadMultimediaSettings();
    void MultimediaConfigFromServer();
    void UpdateUI();
    int GetVideoLengthIndexFromValue(uint8_t value) const;
    int GetSoundEffectIndexFromValue(Bluetooth::Protocol::SoundEffectType value) const;

    void OnVideoSwitchChanged(bool on);
    void OnSoundSwitchChanged(bool on);
    void OnVolumeChanged(float value);
    void OnVolumeSliderEndDrag();
    void ClickVideoLength();
    void OnVideoLengthSelected(int index);
    void ClickSoundEffect();
    void OnSoundEffectClick(int index);
    void OnSoundEffectSelected(int index);

    void WriteMultimediaSetting();
    void SyncMultimediaConfig();
    void CountDownAndWriteMultimediaSetting(float delay);
    void Back();

    Runtime::Object* OpenSheet() const { return _sheet.Get(); }
    // "Arc" ... "Sonic", or the number of a value that names no effect.
    static std::string EffectName(Bluetooth::Protocol::SoundEffectType type);

protected:
    void OnDestroy() override;

private:
    Runtime::Task<> CountDown(float delay);
    void SetBackAction();

    Runtime::Task<> _countdown;
    bool _counting = false;
    Runtime::WeakRef<Runtime::Object> _sheet;
    Runtime::Logger _log{"VideoAndSoundSetting"};
};

} // namespace Zove::UI::Pages
