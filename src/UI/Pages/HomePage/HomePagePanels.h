#pragma once

#include "Bluetooth/Protocol/ScheduleTask.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/UI/Color.h"

#include <memory>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Runtime {
class Button;
class Image;
class Object;
class RectTransform;
class Sprite;
class Tween;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {
class SectorScanEffect;
}

namespace Zove::UI::Pages {

// The device controls of the home page: lock switch, work-mode buttons and the value texts. It
// keeps what it shows as plain fields, so the page's state can be read without its drawing.
class HomePageDeviceCtrl : public Runtime::Component {
public:
    // Template members; any may be absent.
    std::vector<Runtime::WeakRef<Runtime::Button>> deviceCtrlButtons;
    Runtime::WeakRef<Runtime::Text> fovText;
    Runtime::WeakRef<Runtime::Text> lensText;
    Runtime::WeakRef<Runtime::Text> lightText;
    Runtime::WeakRef<Runtime::Text> safeText;
    Runtime::WeakRef<Runtime::Text> lockText;
    Runtime::WeakRef<Runtime::Object> standbySelected;
    Runtime::WeakRef<Runtime::Object> scanSelected;
    Runtime::WeakRef<Runtime::Object> armedSelected;
    // Shown while the controls are on (unlocked) and while they are off.
    Runtime::WeakRef<Runtime::Object> unlockedIcon;
    Runtime::WeakRef<Runtime::Object> lockedIcon;
    // The padlock picture the lock animation moves and turns.
    Runtime::WeakRef<Runtime::RectTransform> lockImage;
    // 0 for a placeholder value, 1 for a real one.
    std::vector<Runtime::Color> valueColors;
    Runtime::WeakRef<Components::SectorScanEffect> bowenAni;
    static constexpr int MAX_FEET = 19;

    // What is shown.
    bool controlsEnabled = false;
    int workMode = -1; // -1: none shown
    std::optional<int> fovDegrees;
    std::optional<float> lensMetres;
    int unitSystem = 0;
    std::optional<bool> lightOn;
    std::optional<bool> safeOn;

    void InitDeviceControl(bool enabled);
    void InitWrokMode(int mode);
    void InitFovText(int degrees);
    void InitLensText(float metres, int unitSystem);
    void InitLightText(bool on);
    void InitSafeText(bool on);
    // Value texts back to their empty state.
    void ResetValues();
    void PlayLockAnimation(bool isOn);
    int GetCurrentWorkMode() const { return workMode; }
    // The distance as the panel shows it: "--" for none, metres with one decimal, or whole feet.
    static std::string LensText(float metres, int unitSystem);

    // Bound to the page's buttons.
    void OnStandbyClick();
    void OnScanClick();
    void OnArmedClick();
    // Shows the busy overlay, then asks the page: true unlocks the controls.
    void OnLockClick();

private:
    void ModeTapped(int mode);
    void Repaint();
    std::shared_ptr<Runtime::Tween> _lockTween;
};

// The link indicators: BLE, cloud and the scan in progress.
class HomePageDeviceState : public Runtime::Component {
public:
    // Sprite 0 offline, 1 online, shown by `onlineStateIcon` beside `onlineStateText`.
    std::vector<std::shared_ptr<Runtime::Sprite>> onlineState;
    Runtime::WeakRef<Runtime::Image> onlineStateIcon;
    Runtime::WeakRef<Runtime::Text> onlineStateText;
    // The tint of a link icon: 0 while its link is down, 1 while it is up.
    std::vector<Runtime::Color> stateBgColor;
    Runtime::WeakRef<Runtime::Object> bluetoothStateIcon;
    Runtime::WeakRef<Runtime::Object> wifiStateIcon;
    Runtime::WeakRef<Runtime::Object> bluetoothSearchIcon;

    bool bluetoothShown = false;
    bool wifiShown = false;
    bool scanning = false;

    void UpdateDeviceState(bool hasBluetooth, bool hasWifi);
    void OnStartScan();
    void StopScan();
    // A 10 s scan by hand, unless a link is up.
    void ClickScan();

private:
    void Repaint();
};

// Today's schedule summary: the task whose start lies nearest to now, before or after.
class HomePageSchedule : public Runtime::Component {
public:
    static constexpr const char* LANG_STANDBY = "100094";
    static constexpr const char* LANG_SCAN = "100095";
    static constexpr const char* LANG_ARMED = "100096";
    static constexpr const char* LANG_NO_SCHEDULE = "100101";

    Runtime::WeakRef<Runtime::Text> scheduleText;
    // Shown while a task of today is summarised.
    Runtime::WeakRef<Runtime::Object> scheduleIcon;

    std::vector<Bluetooth::Protocol::ScheduleTask> tasks;
    bool showsNoSchedule = true;

    void Init(std::vector<Bluetooth::Protocol::ScheduleTask> list);
    void UpdateScheduleDisplay();
    void DisplayNoSchedule();
    void DisplayTask(const Bluetooth::Protocol::ScheduleTask& task);
    void SetIconScheduled(bool hasSchedule);

    // The repeat bit of a weekday (0 Sunday .. 6 Saturday); 0 outside that range.
    static uint8_t GetDayFlag(int dayOfWeek);
    // nowMinutes: the local time of day in minutes.
    static std::optional<Bluetooth::Protocol::ScheduleTask>
    FindTodayTask(const std::vector<Bluetooth::Protocol::ScheduleTask>& list, uint8_t todayFlag,
                  int nowMinutes);
    static std::string GetModeText(Bluetooth::Protocol::ScheduleTaskMode mode);
    static std::string TaskText(const Bluetooth::Protocol::ScheduleTask& task, int nowMinutes);
};

} // namespace Zove::UI::Pages
