#pragma once

#include "Bluetooth/Protocol/PeripheralRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/UI/Color.h"

#include <functional>
#include <string>
#include <vector>

namespace Runtime {
class Image;
class Object;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {
class Switch;
}

namespace Zove::UI::Pages {

// The device information page's panel for the RGB light: on or off, its colour and its effect.
// It starts from the record the information page has read, writes the whole record after every
// change and hands the record back when it closes.
class RGBlightSetting : public Runtime::Component {
public:
    static constexpr const char* BUNDLE = "deviceinfo";
    static constexpr const char* TEMPLATE = "RGBlightSetting";
    static constexpr uint8_t COMMAND = 0x22;

    using Callback = std::function<void(Bluetooth::Protocol::RGBControl)>;

    // Made from its template under `parent` (the information page) and initialised with the
    // record that page holds; nullptr when the template cannot be loaded.
    static RGBlightSetting* Open(Runtime::Object* parent, Callback callback,
                                 Bluetooth::Protocol::RGBControl setting);

    // ---- template members ----
    Runtime::WeakRef<Components::Switch> onSwitch;
    // The colour picker's and the effect sheet's templates ("bundle:Template").
    std::string colorPicker = "common:ColorPicker";
    std::string mode = "deviceinfo:RGBEffectSheet";
    Runtime::WeakRef<Runtime::Image> lightColor;
    Runtime::WeakRef<Runtime::Text> modeValue;

    std::vector<std::string> modeKeyList{"100167", "100168", "100169"};
    std::vector<std::string> modestrList;
    Bluetooth::Protocol::RGBControl setting;
    Callback callback;

    void Init(Callback closeCallback, Bluetooth::Protocol::RGBControl record);
    void InitLanguageText();
    void UpdateUI();
    void ClickSwitch(bool on);
    void ClickColor();
    void SelectColor(Runtime::Color colour);
    void ClickMode();
    void SetMode(int index);
    void SetRGBSetting();
    void SyncRGBConfig();
    void ReadLightSettings();
    void Back();

    Runtime::Object* OpenPicker() const { return _picker.Get(); }
    Runtime::Object* OpenSheet() const { return _sheet.Get(); }

private:
    void SetBackAction();

    Runtime::WeakRef<Runtime::Object> _picker;
    Runtime::WeakRef<Runtime::Object> _sheet;
    Runtime::Logger _log{"RGBlightSetting"};
};

} // namespace Zove::UI::Pages
