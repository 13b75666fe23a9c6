#pragma once

#include "Bluetooth/Protocol/PeripheralRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Runtime {
class Object;
class Slider;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {
class Switch;
}

namespace Zove::UI::Pages {

// The device information page's panel for the LCD: automatic brightness, brightness in percent
// (slider moves are collected for 0.5 s before they are written) and the sleep time. It holds
// the device's two LCD records and writes the changed one whole after every change.
class LCDSetting : public Runtime::Component {
public:
    static constexpr const char* BUNDLE = "deviceinfo";
    static constexpr const char* TEMPLATE = "LCDSetting";
    static constexpr float WRITE_DELAY = 0.5f;
    static constexpr uint8_t SLEEP_COMMAND = 0x20;
    static constexpr uint8_t BRIGHTNESS_COMMAND = 0x21;

    // Made from its template under `parent` (the information page) and initialised; nullptr when
    // the template cannot be loaded.
    static LCDSetting* Open(Runtime::Object* parent, std::function<void()> callback);

    // ---- template members ----
    Runtime::WeakRef<Components::Switch> autoSwitch;
    Runtime::WeakRef<Runtime::Slider> brightnessSlider;
    Runtime::WeakRef<Runtime::Text> brightnessValueText;
    Runtime::WeakRef<Runtime::Text> dormancyValueText;
    // The sleep-time sheet's template ("bundle:Template").
    std::string dormancy = "deviceinfo:LCDSleepSheet";

    std::vector<uint8_t> dormancyValueList{1, 5, 10, 30, 0};
    std::vector<std::string> dormancyKeyList{"100176", "100177", "100178", "100179", "100175"};
    std::vector<std::string> dormancyStrList;
    Bluetooth::Protocol::LCDBrightnessSetting brightnessSetting;
    Bluetooth::Protocol::LCDSleepSetting sleepSetting;
    std::function<void()> callback;

    void Init(std::function<void()> closeCallback);
    void InitLanguageText();
    void ReadLCDSettings();
    void UpdateUI();
    int GetDormancyIndexFromValue(uint8_t value) const;

    void OnAutoSwitchChanged(bool isOn);
    void OnBrightnessChanged(float value);
    void OnBrightnessSliderEndDrag();
    void ClickDormancy();
    void OnDormancySelected(int index);

    void WriteBrightnessSetting();
    void WriteSleepSetting();
    void SyncBrightnessConfig();
    void SyncSleepConfig();
    void CountDownAndWriteMultimediaSetting(float delay);
    void Back();

    // The sleep sheet while it is open.
    Runtime::Object* OpenSheet() const { return _sheet.Get(); }

private:
    Runtime::Task<> CountDown(float delay);
    void SetBackAction();
    void Written(bool ok);

    Runtime::Task<> _countdown;
    bool _counting = false;
    Runtime::WeakRef<Runtime::Object> _sheet;
    Runtime::Logger _log{"LCDSetting"};
};

} // namespace Zove::UI::Pages
