#pragma once

#include "Bluetooth/Protocol/AimingRecords.h"
#include "Bluetooth/Protocol/PeripheralRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"
#include "Runtime/UI/Color.h"
#include "UI/Pages/SettingPath.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Runtime {
class Button;
class Image;
class Sprite;
class Text;
} // namespace Runtime

namespace Zove::UI::Pages {

// The detection angle, chosen from five steps and written at once (Cancel writes the angle found
// at opening back), and the visible aiming laser.
class FovSettingPage : public Runtime::Component {
public:
    static constexpr uint8_t ANGLE_COMMAND = 0x40;
    static constexpr uint8_t LASER_COMMAND = 0x28;
    static constexpr const char* HINT_KEY = "100103";

    // ---- template members (any may be absent) ----
    Runtime::WeakRef<Runtime::Text> fovText;
    Runtime::WeakRef<Runtime::Image> fovIcon;
    std::vector<std::shared_ptr<Runtime::Sprite>> fovIconSprites;
    std::vector<Runtime::WeakRef<Runtime::Button>> fovSettingButtons;
    std::vector<Runtime::Color> buttonBgColors;
    std::vector<Runtime::Color> buttonFontColors;
    Runtime::WeakRef<Runtime::Button> vllButton;
    std::vector<std::shared_ptr<Runtime::Sprite>> vllButtonSprites;
    Runtime::WeakRef<Runtime::Button> confirmButton;
    Runtime::WeakRef<Runtime::Button> cancelButton;
    Runtime::WeakRef<Runtime::Text> improvementText;

    // ---- state ----
    int currentAngle = 30;
    int selectedAngle = 30;
    int originalAngle = 30;
    bool vllEnabled = false;
    std::array<int, 5> angleValues{30, 45, 60, 75, 90};
    std::string improvementTextStr;
    bool isLoading = false;

    static bool IsSettingPageActive() { return _isSettingPageActive; }
    // Whole degrees of a reported angle in tenths, halves to even (445 gives 44, 455 gives 46).
    static int WholeDegrees(uint16_t tenths);
    // The sprite index for an angle given `count` sprites (-1 without sprites).
    static int IconIndex(int angle, int count);
    // The hint for an angle from the pattern ("" from 76 to 104 degrees).
    static std::string HintText(const std::string& pattern, int angle);

    void BindButtonEvents();
    void InitFovSettingPage();
    void RegisterBluetoothCallbacks();
    void UnregisterBluetoothCallbacks();
    void ReadAngleAndVllSettings();
    void OnAngleControlReceived(const Bluetooth::Protocol::AngleControl& control);
    void ReadVisibleLaserControl();
    void OnVisibleLaserControlReceived(const Bluetooth::Protocol::VisibleLaserControl& control);
    void LoadSettingsFromConfig();
    void UpdateUI();
    void UpdateFovIcon(int angle);
    void UpdateImprovementText();
    void UpdateButtonSelection(int angle);
    void UpdateVllButton();
    void OnAngleButtonClick(int angle);
    void OnVllButtonClick();
    void OnConfirmButtonClick();
    void OnCancelButtonClick();
    void NotifyHomePageRefresh();
    void ClosePage();

    // Public for the home page's tests, which stand in for an open page.
    static inline bool _isSettingPageActive = false;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    // The angle by the path that applies now; a restore shows the overlay over BLE as well.
    void WriteAngle(Bluetooth::Protocol::AngleControl control, std::function<void(bool, bool)> done,
                    bool busyOverBle);
    void OnAngleWritten(bool ok, bool overBle);
    void OnLaserWritten(bool ok, bool on, bool overBle);
    void OnRestored(bool ok, bool overBle);

    std::vector<Runtime::Subscription> _subscriptions;
    SettingPath::BusyHold _busy;
    std::weak_ptr<SettingPath::Busy> _readBusy;
    bool _closed = false;
    Runtime::Logger _log{"FovSettingPage"};
};

} // namespace Zove::UI::Pages
