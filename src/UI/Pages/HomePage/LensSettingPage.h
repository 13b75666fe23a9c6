#pragma once

#include "Bluetooth/Protocol/AimingRecords.h"
#include "Bluetooth/Protocol/PeripheralRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"
#include "UI/Pages/SettingPath.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Runtime {
class Button;
class Image;
class Object;
class RectTransform;
class Sprite;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {
class SlideSelector;
}

namespace Zove::UI::Pages {

// How far the device detects and aims, picked on a ruler in metres or feet and written when the
// ruler comes to rest (Cancel writes the distance found at opening back); the account's unit,
// uploaded on Confirm; and the visible aiming laser.
class LensSettingPage : public Runtime::Component {
public:
    static constexpr uint8_t DISTANCE_COMMAND = 0x41;
    static constexpr uint8_t LASER_COMMAND = 0x28;
    static constexpr float MIN_LENS_VALUE = 2.0f;
    static constexpr float MAX_LENS_VALUE = 6.0f;
    static constexpr float MIN_LENS_Y = 231.0f;
    static constexpr float MAX_LENS_Y = 281.0f;
    static constexpr float FEET_PER_METRE = 3.28084f;
    static constexpr int MAX_FEET_SHOWN = 19;

    // ---- template members (any may be absent) ----
    Runtime::WeakRef<Runtime::Text> lensText;
    Runtime::WeakRef<Runtime::Image> lensIcon;
    Runtime::WeakRef<Runtime::RectTransform> lensIconRectTransform;
    Runtime::WeakRef<Runtime::Button> vllButton;
    std::vector<std::shared_ptr<Runtime::Sprite>> vllButtonSprites;
    Runtime::WeakRef<Runtime::Button> confirmButton;
    Runtime::WeakRef<Runtime::Button> cancelButton;
    Runtime::WeakRef<Runtime::Button> switchUnitButton;
    std::vector<Runtime::WeakRef<Runtime::Object>> unitStateIcons;
    std::vector<Runtime::WeakRef<Components::SlideSelector>> slideSelectors;

    // ---- state ----
    int nowUnit = 0; // 0 metric, 1 imperial
    float currentLensValue = 3.0f;
    float selectedLensValue = 3.0f;
    float originalLensValue = 3.0f;
    bool vllEnabled = false;

    static bool IsSettingPageActive() { return _isSettingPageActive; }
    // Feet shown for a distance: nearest whole foot, halves to even, at most 19.
    static int FeetShown(float metres);
    static float MetresFromFeet(float feet) { return feet / FEET_PER_METRE; }
    // Tenths of a metre for the device and the snapshot, halves to even.
    static uint16_t Tenths(float metres);
    // The icon's height for a distance.
    static float IconHeight(float metres);
    // The distance text in a unit ("4.0m", "15ft").
    static std::string DistanceText(float metres, int unit);

    void BindButtonEvents();
    void InitLensSettingPage();
    void RegisterBluetoothCallbacks();
    void UnregisterBluetoothCallbacks();
    void ReadLensAndVllSettings();
    void OnDistanceControlReceived(const Bluetooth::Protocol::DistanceControl& control);
    void OnVisibleLaserControlReceived(const Bluetooth::Protocol::VisibleLaserControl& control);
    void LoadSettingsFromConfig();
    void UpdateUI();
    void UpdateLensText();
    void UpdateLensIconPosition();
    void UpdateVllButton();
    void UpdateSlideSelectorValue();
    void UpdateUnitUI();
    void OnLensValueChanged(float value);
    void OnLensValueSelected(float value);
    void SendLensSettingToDeviceAsync();
    void OnVllButtonClick();
    void OnSwitchUnitButtonClick();
    Runtime::Task<> OnConfirmButtonClick();
    void OnCancelButtonClick();
    Runtime::Task<> UpdateUnitSystemToServer();
    void NotifyHomePageRefresh();
    void ClosePage();

    static inline bool _isSettingPageActive = false;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    // Both halves by the path that applies now; a restore shows the overlay over BLE as well.
    void WriteDistance(uint16_t tenths, std::function<void(bool, bool)> done, bool busyOverBle);
    void OnDistanceWritten(bool ok, uint16_t tenths, bool overBle);
    void OnLaserWritten(bool ok, bool on, bool overBle);
    void OnRestored(bool ok, uint16_t tenths, bool overBle);

    std::vector<Runtime::Subscription> _subscriptions;
    std::vector<Runtime::Subscription> _rulerSubscriptions;
    SettingPath::BusyHold _busy;
    std::weak_ptr<SettingPath::Busy> _readBusy;
    bool _closed = false;
    Runtime::Logger _log{"LensSettingPage"};
};

} // namespace Zove::UI::Pages
