#pragma once

#include "Bluetooth/Protocol/AimingRecords.h"
#include "Bluetooth/Protocol/DeviceUserRecords.h"
#include "Bluetooth/Protocol/MosquitoData.h"
#include "Bluetooth/Protocol/PeripheralRecords.h"
#include "Bluetooth/Protocol/ScheduleTask.h"
#include "Bluetooth/Protocol/SensorRecords.h"
#include "Bluetooth/Protocol/StatusRecords.h"
#include "Bluetooth/Protocol/SystemRecords.h"
#include "Managers/DataBase/DateTime.h"
#include "Managers/DataBase/DeviceRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"
#include "UI/Pages/HomePage/HomePagePanels.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Runtime {
class Button;
class Object;
class ScrollRect;
class Text;
} // namespace Runtime

namespace Zove::UI::Pages {

class HomePageChartsCtrl;

// The home page: the selected device of the signed-in user, its link over BLE or through the
// cloud, its controls and summaries. Handlers only queue screen work (pendingUIUpdates), which
// runs at the next frame. Every continuation is owned by the page and is never resumed once it
// is gone; what must outlive the page (the relay and its device) lives in HomePageRelay.
class HomePageCtrl : public Runtime::Component {
public:
    static constexpr int TOTAL_STATUS_COUNT = 8;
    static constexpr float STATUS_QUERY_TIMEOUT = 15.0f;
    static constexpr float LOCK_TIME = 180.0f;
    static constexpr float PULL_TRIGGER_DISTANCE = 120.0f;
    static constexpr double ONLINE_POLL_SECONDS = 5.0;
    static constexpr double STATUS_LOOP_SECONDS = 30.0;
    static constexpr const char* NOT_CONNECTED_TOAST = "100081";
    static constexpr const char* NEEDS_BLUETOOTH_TOAST = "100293";

    // The live home page, or none.
    static HomePageCtrl* Instance();

    // ---- template members (any may be absent) ----
    Runtime::WeakRef<Runtime::Object> noDevicePage;
    Runtime::WeakRef<Runtime::Object> normalPage;
    Runtime::WeakRef<Runtime::ScrollRect> normalScrollRect;
    Runtime::WeakRef<Runtime::Button> selectDeviceButton;
    Runtime::WeakRef<Runtime::Object> selectDevicePage;
    Runtime::WeakRef<Runtime::Object> selectCountryPage;
    Runtime::WeakRef<HomePageDeviceState> deviceState;
    Runtime::WeakRef<HomePageDeviceCtrl> deviceCtrl;
    Runtime::WeakRef<HomePageSchedule> deviceSchedule;
    Runtime::WeakRef<Runtime::Button> scheduleSettingButton;
    Runtime::WeakRef<Runtime::Button> moreSettingButton;
    Runtime::WeakRef<Runtime::Object> scheduleSettingPage;
    Runtime::WeakRef<Runtime::Object> fovSettingPage;
    Runtime::WeakRef<Runtime::Object> lensSettingPage;
    Runtime::WeakRef<Runtime::Object> lightSettingPage;
    Runtime::WeakRef<Runtime::Object> safetySettingPage;
    Runtime::WeakRef<Runtime::Object> messagePage;
    Runtime::WeakRef<Runtime::Object> setWifiPage;
    Runtime::WeakRef<Runtime::Object> LockButtonPlane;
    Runtime::WeakRef<Runtime::Object> errorTipButton;
    Runtime::WeakRef<Runtime::Object> deiviceErrorTip;
    Runtime::WeakRef<Runtime::Text> lastRecordTimeTexts;
    Runtime::WeakRef<Runtime::Object> tipPoint;
    Runtime::WeakRef<HomePageChartsCtrl> chartsCtrl;

    // ---- runtime state ----
    std::vector<Managers::DeviceInfo> OwnedDevices;
    std::vector<Managers::DeviceInfo> SharedDevices;
    std::optional<Managers::DeviceInfo> selectedDevice;
    bool hasBluetooth = false;
    bool hasWifi = false;
    std::vector<std::function<void()>> pendingUIUpdates;
    float pullDistance = 0.0f;
    bool isPullingAtTop = false;
    bool isRefreshing = false;
    float waitLockTime = 0.0f;
    bool isPollingOnline = false;
    bool stopPolling = false;
    bool isDeviceStateInitializing = false;
    int pendingStatusCount = 0;
    bool isQueryingStatus = false;
    bool isBluetoothUserLoggedIn = false;
    Bluetooth::Protocol::WorkMode currentWorkMode = Bluetooth::Protocol::WorkMode::Standby;
    bool isLockSending = false;
    // The text of the hardware error tip ("" without errors).
    std::string errorTipText;

    // ---- operations ----
    void ConnectDevice();
    void ShowDeviceList();
    void ShowFovSettingPage();
    void ShowLensSettingPage();
    void ShowLightSettingPage();
    void ShowSafetySettingPage();
    void ShowScheduleSettingPage();
    void EnterMessagePage();
    void EnterWifiPage();
    void EnterMoreSettingPage();
    void EnterRankingPage();
    void EnterSelfPage();
    void EnterVideoPage();
    void StopDeviceOnlineStatusPolling();
    Runtime::Task<> FetchDeviceList();
    void ScheduleUIUpdate(std::function<void()> action);
    void OnPullRefreshBeginDrag();
    void OnPullRefreshDrag(float deltaY);
    void OnPullRefreshEndDrag();
    void TriggerPullRefresh();
    void ResetPullRefreshUI() { pullDistance = 0.0f; }
    // The idle lock plane, at once.
    void ShowLockPlane();

    // BLE start-up and status queries.
    void OnBluetoothConnected();
    void OnBluetoothDisconnected(const std::string& address);
    void OnBluetoothError(const std::string& error);
    void OnUserLoginResult(const Bluetooth::Protocol::UserLoginResponse& response);
    void OnLockReceived(const Bluetooth::Protocol::DeviceLockControl& lock);
    void OnWorkModeReceived(const Bluetooth::Protocol::WorkModeSetting& setting);
    void OnScheduleTaskListReceived(const Bluetooth::Protocol::ScheduleTaskListResponse& response);
    void OnAngleControlReceived(const Bluetooth::Protocol::AngleControl& control);
    void OnDistanceControlReceived(const Bluetooth::Protocol::DistanceControl& control);
    void OnFillLightControlReceived(const Bluetooth::Protocol::FillLightControl& control);
    void OnVisualDetectionReceived(const Bluetooth::Protocol::VisualDetectionSetting& setting);
    // The numbered error lines of a hardware status ("" without errors).
    static std::string ErrorTipText(const Bluetooth::Protocol::HardwareStatus& status);

    // Path choice and the relay.
    // True when a command goes through the cloud relay rather than over BLE.
    bool UsesRelay() const { return hasWifi && !hasBluetooth; }
    static Runtime::Task<bool> SendBleCommandByWifiAsync(uint8_t command, std::vector<uint8_t> payload);
    void SetWorkMode(int mode);
    Runtime::Task<bool> SetWorkModeByWifiAsync(Bluetooth::Protocol::WorkMode mode);
    void SetLock(bool ison);
    // True when the relay says the device took the tasks.
    Runtime::Task<bool> SaveScheduleTasksAsync(std::vector<Bluetooth::Protocol::ScheduleTask> tasks);

    // Online polling and the cloud-only state.
    Runtime::Task<bool> GetDeviceOnlineStatus();
    void RefreshWifiOnlineStatusAsync();
    void StartDeviceOnlineStatusPolling();
    Runtime::Task<> InitWifiOnlyDeviceStateAsync();
    void InitDeviceUIFromConfig();
    Runtime::Task<> RefreshHomeScheduleFromWifi();
    Runtime::Task<> LoadScheduleTasks();
    void OnNetworkDisconnectedHandler();
    void OnNetworkConnectedHandler();
    // The cloud schedule as device tasks, without the empty 00:00-00:00 ones.
    static std::vector<Bluetooth::Protocol::ScheduleTask>
    TasksFromCloud(const std::vector<Managers::ScheduleTaskData>& list);

    // Refresh hooks, called by the setting pages when they close: the summary of one group is
    // read again from where it lives now (the device over BLE, else the cloud copy).
    void RefreshAngleControl();
    void RefreshLensControl();
    void RefreshLightControl();
    // The link indicators only.
    void RefreshSafetyUI();
    // The unread-message badge; also reloaded by the message centre when it closes.
    Runtime::Task<> GetMessageTypeList();
    // True while a home-settings or schedule page owns its group's answers.
    static bool IsSettingPageActive();

    // Kill statistics, kill records and the last kill.
    std::optional<std::vector<Bluetooth::Protocol::MosquitoData>> mosquitoDatas;
    int aimMosquitoDataCount = 0;
    // Records at the front of mosquitoDatas already sent: each record goes to the cloud once.
    size_t postedMosquitoDataCount = 0;
    // Records the cloud accepted in the last upload.
    size_t acceptedMosquitoDataCount = 0;
    void UploadStatisticsData();
    void OnGetAllMosquitoDataClick();
    void OnMosquitoDataReceived(const Bluetooth::Protocol::MosquitoData& record);
    Runtime::Task<> PostMosquitoDatas();
    Runtime::Task<> GetLastRecords();
    // A pull of the device's kill records is under way (count read to upload).
    bool IsPullingRecords() const { return _pullHoldsBusy; }
    // The last-kill line for a record time: bold hours and minutes, then the date smaller.
    static std::string LastKillText(const Managers::DateTime& time);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

private:
    enum class Busy { General, Ble };

    Runtime::Task<> StartUp();
    void Init();
    void RefreshAfterDeviceListUpdated();
    void ResetAllDeviceUI();
    void SubscribeBluetoothEvents();
    void Rebuild();
    void SetHasBluetooth(bool value);
    void SetHasWifi(bool value);
    void SelectDevice(const Managers::DeviceInfo& device);
    void ShowBodies(bool hasDevice);
    void SetButtonInteractable(const Runtime::WeakRef<Runtime::Button>& button, bool on);
    void RepaintIndicators();
    void ShowSelectedDeviceName();

    void OpenSettingSubPage(Runtime::WeakRef<Runtime::Object>& open,
                            const Runtime::WeakRef<Runtime::Object>& prototype, const char* name,
                            std::function<void()> onClosed = nullptr);
    void CloseSubPage(Runtime::WeakRef<Runtime::Object>& open, std::function<void()> onClosed);

    // The busy overlay as this page holds it: what it showed it hides once, and what it still
    // holds when the link drops (BLE work) or the page goes is given back.
    void ShowBusy(Busy kind);
    void HideBusy(Busy kind);
    void ReleaseBusy(Busy kind);

    Runtime::Task<> BluetoothUserLoginThenQueryStatus();
    Runtime::Task<> QueryDeviceStatusDelayed();
    void StartDeviceStateInitialization();
    Runtime::Task<> QueryAllDeviceStatusSequential();
    void ReceiveStatus();
    Runtime::Task<> StatusTimeout();
    void FinishDeviceStateInitialization();
    Runtime::Task<> CheckDeviceError();
    void GetDeviceStatus();
    void UnlockedPath();
    void ReadLockWithBusyHeld();

    Runtime::Task<> RefreshOnline();
    Runtime::Task<> PollOnline();
    Runtime::Task<> SetWorkModeRelayed(Bluetooth::Protocol::WorkMode mode);
    Runtime::Task<> SetLockRelayed(bool isLocked);
    void CloudOnlyScreenUpdate();

    bool HasLink() const;

    Runtime::Task<> PostStatistics(Bluetooth::Protocol::StatisticsData statistics);
    Runtime::Task<> WaitToPostMosquitoDatas();
    void EndRecordPull();

    int _busyGeneral = 0;
    int _busyBle = 0;
    bool _lockReadHoldsBusy = false;
    bool _initHoldsBusy = false;
    std::deque<std::function<void()>> _statusQueryQueue;
    Runtime::Task<> _loginRoutine;
    Runtime::Task<> _delayedInitRoutine;
    Runtime::Task<> _sequenceRoutine;
    Runtime::Task<> _timeoutRoutine;
    Runtime::Task<> _statusLoop;
    bool _subscribed = false;
    Runtime::Task<> _waitToPostMosquitoDatas;
    // When the last kill record came in: the upload waits for a quiet spell after it.
    double _lastMosquitoDataAt = 0.0;
    // A progress line is queued: it shows the count at the next frame, however many records came
    // in this one (so the line is written once a frame, not once a record).
    bool _pullProgressQueued = false;
    bool _pullHoldsBusy = false;
    Runtime::WeakRef<Runtime::Object> _countryPicker;
    Runtime::WeakRef<Runtime::Object> _openSchedule;
    Runtime::WeakRef<Runtime::Object> _openFov;
    Runtime::WeakRef<Runtime::Object> _openLens;
    Runtime::WeakRef<Runtime::Object> _openLight;
    Runtime::WeakRef<Runtime::Object> _openSafety;
    Runtime::WeakRef<Runtime::Object> _openMessage;
    Runtime::WeakRef<Runtime::Object> _openWifi;
    bool _devicePickerShown = false;
    Runtime::Logger _log{"HomePageCtrl"};
};

} // namespace Zove::UI::Pages
