/*
 * Declares a settings page that holds a current and a selected value for the camera's on/off state
 * and for each of the two sensitivities. The camera and the radar have separate send, sync and
 * write-result methods, so one can be written without the other. The page takes in readings
 * through a pair of Bluetooth callbacks, one for each kind of record, and has matching methods to
 * register and unregister them. One static flag, shared by all instances, tells other code whether
 * the page is active.
 */
#pragma once

#include "Bluetooth/Protocol/ProtocolEnums.h"
#include "Bluetooth/Protocol/SensorRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"
#include "UI/Pages/SettingPath.h"

#include <string>
#include <vector>

namespace Runtime {
// Forward declarations are enough here because the widgets appear only inside WeakRef; code that
// calls into them needs their full headers.
class Button;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {
class MutiSelectPage;
class Switch;
} // namespace Zove::UI::Components

namespace Zove::UI::Pages {

// The sensors that guard the laser: the camera's detection (on/off, sensitivity) and the radar's
// sensitivity, each written at once, and the laser test.
class SafetySettingPage : public Runtime::Component {
public:
    static constexpr uint8_t RADAR_COMMAND = 0x50;
    static constexpr uint8_t VISUAL_COMMAND = 0x51;
    static constexpr uint8_t LASER_TEST_COMMAND = 0x56;
    // The radar record the page writes always keeps the radar on with a 1.0 m safe distance.
    static constexpr uint16_t RADAR_SAFE_DISTANCE = 10;
    static constexpr const char* TEST_DONE_TOAST = "100296";
    static constexpr const char* TEST_FAILED_TOAST = "100297";

    // ---- template members (any may be absent) ----
    Runtime::WeakRef<Components::Switch> visualDetectionSwitch;
    Runtime::WeakRef<Runtime::Text> visualDetectionText;
    Runtime::WeakRef<Runtime::Text> MillimeterWaveRadarText;
    Runtime::WeakRef<Components::MutiSelectPage> sensitivitySelect;
    Runtime::WeakRef<Runtime::Button> backBtn;
    // 0 camera sensitivity, 1 radar sensitivity, 2 laser test.
    std::vector<Runtime::WeakRef<Runtime::Button>> settingButtons;

    // ---- state ----
    std::vector<std::string> sensitivityKeyList{"100114", "100115", "100116"};
    // Starts empty, unlike the key list above, so check the size before indexing by sensitivity
    // level.
    std::vector<std::string> sensitivityStrList;
    // Both halves of each current/selected pair start equal, so a new page holds no pending
    // difference before a reading arrives.
    bool currentVisualEnabled = false;
    bool selectedVisualEnabled = false;
    Bluetooth::Protocol::SensitivityLevel currentVisualSensitivity =
        Bluetooth::Protocol::SensitivityLevel::Medium;
    Bluetooth::Protocol::SensitivityLevel selectedVisualSensitivity =
        Bluetooth::Protocol::SensitivityLevel::Medium;
    Bluetooth::Protocol::SensitivityLevel currentWaveSensitivity =
        Bluetooth::Protocol::SensitivityLevel::Medium;
    Bluetooth::Protocol::SensitivityLevel selectedWaveSensitivity =
        Bluetooth::Protocol::SensitivityLevel::Medium;

    static bool IsSettingPageActive() { return _isSettingPageActive; }
    // The radar record every radar write carries.
    static Bluetooth::Protocol::MillimeterWaveSetting
    RadarRecord(Bluetooth::Protocol::SensitivityLevel level);

    void InitLanguageText();
    void BindButtonEvents();
    void InitSafetySettingPage();
    void RegisterBluetoothCallbacks();
    void UnregisterBluetoothCallbacks();
    void ReadSafetySettings();
    void OnVisualDetectionSettingReceived(const Bluetooth::Protocol::VisualDetectionSetting& setting);
    void OnMillimeterWaveSettingReceived(const Bluetooth::Protocol::MillimeterWaveSetting& setting);
    void LoadSettingsFromConfig();
    void UpdateUI();
    void UpdateVisualDetectionSensitivityText();
    void UpdateMillimeterWaveSensitivityText();
    std::string GetSensitivityText(Bluetooth::Protocol::SensitivityLevel level) const;
    void OnVisualSwitchChanged(bool isOn);
    void OnClickVisualSensitivitySelect();
    void OnClickWaveSensitivitySelect();
    void SendVisualDetectionSettingToDeviceAsync();
    void SendMillimeterWaveSettingToDeviceAsync();
    void SyncVisualConfig();
    void SyncRadarConfig();
    void OnClickFireTest();
    void OnBackButtonClick();
    void NotifyHomePageRefresh();
    void ClosePage();

    // The inline static gives the whole program one flag without a separate definition in a source
    // file. It belongs to the class, so a second instance would share it.
    static inline bool _isSettingPageActive = false;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    // Both result handlers take the outcome and, separately, whether the write went over
    // Bluetooth.
    void OnVisualWritten(bool ok, bool overBle);
    void OnRadarWritten(bool ok, bool overBle);
    void RedrawVisual();

    std::vector<Runtime::Subscription> _subscriptions;
    SettingPath::BusyHold _busy;
    // Weak, so the page does not keep the read's busy marker alive: lock it and check for null
    // before use.
    std::weak_ptr<SettingPath::Busy> _readBusy;
    bool _closed = false;
    Runtime::Logger _log{"SafetySettingPage"};
};

} // namespace Zove::UI::Pages
