#pragma once

#include "Bluetooth/Protocol/PeripheralRecords.h"
#include "Bluetooth/Protocol/ProtocolEnums.h"
#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"
#include "UI/Pages/SettingPath.h"

#include <string>
#include <vector>

namespace Runtime {
class Button;
class Object;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {
class MutiSelectPage;
class Switch;
} // namespace Zove::UI::Components

namespace Zove::UI::Pages {

// The fill light: on/off, type and intensity. Every change writes the whole record at once.
class LightSettingPage : public Runtime::Component {
public:
    static constexpr uint8_t FILL_LIGHT_COMMAND = 0x26;

    // ---- template members (any may be absent) ----
    Runtime::WeakRef<Components::Switch> switchLight;
    Runtime::WeakRef<Runtime::Button> typeSelectButton;
    Runtime::WeakRef<Runtime::Button> powerSelectButton;
    Runtime::WeakRef<Components::MutiSelectPage> typeSelect;
    Runtime::WeakRef<Components::MutiSelectPage> powerSelect;
    Runtime::WeakRef<Runtime::Text> textType;
    Runtime::WeakRef<Runtime::Text> textPower;
    Runtime::WeakRef<Runtime::Button> backButton;

    // ---- state ----
    std::vector<std::string> typeKeyList{"100112", "100113"};
    std::vector<std::string> typeStrList;
    std::vector<std::string> powerKeyList{"100114", "100115", "100116"};
    std::vector<std::string> powerStrList;
    bool currentLightEnabled = false;
    bool selectedLightEnabled = false;
    Bluetooth::Protocol::FillLightType currentLightType = Bluetooth::Protocol::FillLightType::Infrared;
    Bluetooth::Protocol::FillLightType selectedLightType = Bluetooth::Protocol::FillLightType::Infrared;
    Bluetooth::Protocol::LightIntensity currentIntensity = Bluetooth::Protocol::LightIntensity::Medium;
    Bluetooth::Protocol::LightIntensity selectedIntensity = Bluetooth::Protocol::LightIntensity::Medium;

    static bool IsSettingPageActive() { return _isSettingPageActive; }

    void InitLanguageText();
    void BindButtonEvents();
    void InitLightSettingPage();
    void RegisterBluetoothCallbacks();
    void UnregisterBluetoothCallbacks();
    void ReadLightSettings();
    void OnFillLightControlReceived(const Bluetooth::Protocol::FillLightControl& control);
    void LoadSettingsFromConfig();
    void UpdateUI();
    void UpdateTypeText();
    void UpdatePowerText();
    void OnLightSwitchChanged(bool isOn);
    void OnClickTypeSelect();
    void OnClickPowerSelect();
    void SendLightSettingToDeviceAsync();
    void SyncLightConfigFromCurrent();
    void OnBackButtonClick();
    void NotifyHomePageRefresh();
    void ClosePage();

    static inline bool _isSettingPageActive = false;

protected:
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnWritten(bool ok, bool overBle);

    std::vector<Runtime::Subscription> _subscriptions;
    SettingPath::BusyHold _busy;
    std::weak_ptr<SettingPath::Busy> _readBusy;
    bool _closed = false;
    Runtime::Logger _log{"LightSettingPage"};
};

} // namespace Zove::UI::Pages
