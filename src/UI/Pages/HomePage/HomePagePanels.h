#pragma once

#include "Bluetooth/Protocol/ScheduleTask.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"

#include <optional>
#include <string>
#include <vector>

namespace Runtime {
class Button;
class Object;
class Text;
} // namespace Runtime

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

    // Bound to the page's buttons.
    void OnStandbyClick();
    void OnScanClick();
    void OnArmedClick();
    // Shows the busy overlay, then asks the page: true unlocks the controls.
    void OnLockClick();

private:
    void ModeTapped(int mode);
    void Repaint();
};

// The link indicators: BLE, cloud and the scan in progress.
class HomePageDeviceState : public Runtime::Component {
public:
    Runtime::WeakRef<Runtime::Text> onlineStateText;
    Runtime::WeakRef<Runtime::Object> bluetoothStateIcon;
    Runtime::WeakRef<Runtime::Object> wifiStateIcon;
    Runtime::WeakRef<Runtime::Object> bluetoothSearchIcon;

    bool bluetoothShown = false;
    bool wifiShown = false;
    bool scanning = false;

    void UpdateDeviceState(bool hasBluetooth, bool hasWifi);
    void OnStartScan();
    void StopScan();

private:
    void Repaint();
};

// Today's schedule summary.
class HomePageSchedule : public Runtime::Component {
public:
    Runtime::WeakRef<Runtime::Text> scheduleText;

    std::vector<Bluetooth::Protocol::ScheduleTask> tasks;
    bool showsNoSchedule = true;

    void Init(std::vector<Bluetooth::Protocol::ScheduleTask> list);
    void UpdateScheduleDisplay();
    void DisplayNoSchedule();
    // The summary line for these tasks on the given weekday (0 Sunday); empty when none runs.
    static std::string TodayLine(const std::vector<Bluetooth::Protocol::ScheduleTask>& list, int weekday);
};

} // namespace Zove::UI::Pages
