// The home page over BLE: the device login, the lock read, the eight status steps with their
// count and time-out, the 30 s hardware status loop, and the loss of the link.
#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Core/Loom.h"
#include "Managers/LanguageManager.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Time.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Pages/HomePage/FovSettingPage.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "UI/Pages/HomePage/LensSettingPage.h"
#include "UI/Pages/HomePage/LightSettingPage.h"
#include "UI/Pages/HomePage/SafetySettingPage.h"
#include "UI/Pages/HomePage/SettingPageFlags.h"
#include "UI/UIManager.h"

#include <fmt/format.h>

#include <cmath>
#include <ctime>

namespace Zove::UI::Pages {

namespace {

using Bluetooth::BLECommunicationManager;
using Bluetooth::BluetoothManager;
using Managers::DataManager;
using namespace Bluetooth::Protocol;

// Without a language manager the key itself comes back, so a tip would show a number such as
// 100228 instead of a phrase.
std::string Text(std::string_view key) {
    auto* language = Managers::LanguageManager::Instance();
    return language ? language->GetLanguage(key) : std::string(key);
}

// Chinese is also the answer when there is no language manager; the language step then writes true
// to the device and, on success, stores 1 in the device config.
bool IsChinese() {
    auto* language = Managers::LanguageManager::Instance();
    return !language || language->languageType == Managers::LanguageManager::LanguageType::Chinese;
}

// Asks the manager for the link as it is now, where hasBluetooth only holds what the connect and
// disconnect events last set.
bool LinkUp() {
    auto* bt = BluetoothManager::Instance();
    return bt && bt->IsConnected();
}

} // namespace

// The flag is set at once, while the repaint and the login wait for the scheduled update. Stopping
// an earlier login first means two connects in quick succession leave only one login routine
// running.
void HomePageCtrl::OnBluetoothConnected() {
    _log.Info("蓝牙连接成功");
    SetHasBluetooth(true);
    ScheduleUIUpdate([this] {
        RepaintIndicators();
        _loginRoutine.Stop();
        _loginRoutine = StartRoutine(BluetoothUserLoginThenQueryStatus());
    });
}

void HomePageCtrl::OnBluetoothError(const std::string& error) {
    _log.Error("蓝牙错误: " + error);
}

// This only logs. What the login result changes is decided in the callback that
// BluetoothUserLoginThenQueryStatus passes to UserLogin.
void HomePageCtrl::OnUserLoginResult(const UserLoginResponse& response) {
    _log.Info("用户登录结果: {}", response.Status);
}

// Shows the overlay, sends the account id, waits for the answer and then hands the overlay on to
// the lock read. The early exit has no later step to hand it to, so it must hide the overlay
// itself.
Runtime::Task<> HomePageCtrl::BluetoothUserLoginThenQueryStatus() {
    ShowBusy(Busy::Ble);
    co_await Runtime::WaitSeconds(0.5);
    auto* data = DataManager::Instance();
    const std::string id = data ? data->UserId() : std::string();
    auto* comm = BLECommunicationManager::Instance();
    if (id.empty() || !comm) {
        _log.Error("蓝牙用户登录失败：用户未登录");
        HideBusy(Busy::Ble);
        co_return;
    }
    _log.Info("开始蓝牙用户登录: " + id);
    // Cleared before the send, so that the wait below reacts to this login and not to an earlier
    // success.
    isBluetoothUserLoggedIn = false;
    // The device knows the app's user by the account id alone, which is not secret: it must
    // check what that user may do itself. The protocol offers nothing stronger.
    comm->UserLogin(id, Guard([this](const UserLoginResponse& r) {
                        if (r.Status == 0) {
                            isBluetoothUserLoggedIn = true;
                            _log.Info("蓝牙用户登录成功");
                        } else {
                            _log.Error("蓝牙用户登录失败: {}", r.Status);
                        }
                    }));
    // Waits at most 20 x 0.1 s = 2 s and leaves as soon as the callback sets the flag. A refused
    // or unanswered login uses up the full wait, and the lock is read in either case.
    for (int i = 0; i < 20 && !isBluetoothUserLoggedIn; ++i)
        co_await Runtime::WaitSeconds(0.1);
    ReadLockWithBusyHeld();
}

// The lock answer hides the overlay the login routine showed. A read refused because the link
// is down has its overlay hidden by the command layer, so it is not held then.
void HomePageCtrl::ReadLockWithBusyHeld() {
    auto* comm = BLECommunicationManager::Instance();
    if (!comm) {
        HideBusy(Busy::Ble);
        return;
    }
    // The flag is set before the read is sent, so the answer finds it and knows there is an
    // overlay to hide.
    if (LinkUp()) {
        _lockReadHoldsBusy = true;
    } else if (_busyBle > 0) {
        // Only the count goes down here; a HideBusy as well would release the same overlay twice.
        // The test above keeps the count from dropping below zero.
        --_busyBle;
    }
    comm->ReadDeviceLockControl(nullptr);
}

void HomePageCtrl::OnLockReceived(const DeviceLockControl& lock) {
    SetButtonInteractable(moreSettingButton, true);
    _log.Info("设备锁定状态: {}", lock.IsLocked ? "锁定" : "未锁定");
    // Copied out because the update runs later, when the reference to the lock record may no
    // longer be valid.
    const bool locked = lock.IsLocked;
    ScheduleUIUpdate([this, locked] {
        // Separates the answer to the login's read from other lock reports. Without the flag, a
        // later report would hide an overlay that some other work is holding.
        if (_lockReadHoldsBusy) {
            _lockReadHoldsBusy = false;
            HideBusy(Busy::Ble);
        }
        if (locked) {
            if (auto* c = deviceCtrl.Get())
                c->InitDeviceControl(false);
            // A locked device gets no status sequence, but its schedule is still read for display.
            // The receiver's ReceiveStatus call counts nothing unless an initialization is
            // running.
            if (auto* comm = BLECommunicationManager::Instance())
                comm->ReadScheduleTasks(nullptr);
        } else {
            UnlockedPath();
        }
    });
}

// Shared by the lock answer and by a successful unlock in SetLock. A second call within the 0.1 s
// delay replaces the pending query, so the device is not asked twice.
void HomePageCtrl::UnlockedPath() {
    if (auto* c = deviceCtrl.Get())
        c->InitDeviceControl(true);
    _delayedInitRoutine.Stop();
    _delayedInitRoutine = StartRoutine(QueryDeviceStatusDelayed());
}

Runtime::Task<> HomePageCtrl::QueryDeviceStatusDelayed() {
    co_await Runtime::WaitSeconds(0.1);
    // Must come before the sequence starts: the sequence watches pendingStatusCount fall, and
    // ReceiveStatus ignores answers until isDeviceStateInitializing is set.
    StartDeviceStateInitialization();
    _sequenceRoutine.Stop();
    _sequenceRoutine = StartRoutine(QueryAllDeviceStatusSequential());
}

void HomePageCtrl::StartDeviceStateInitialization() {
    isDeviceStateInitializing = true;
    pendingStatusCount = TOTAL_STATUS_COUNT;
    // A restart while an initialization is running resets the count and the timer but takes no
    // second overlay hold, so the single HideBusy at the end still balances.
    if (!_initHoldsBusy) {
        _initHoldsBusy = true;
        ShowBusy(Busy::Ble);
    }
    _timeoutRoutine.Stop();
    _timeoutRoutine = StartRoutine(StatusTimeout());
    _log.Info("开始设备状态初始化，待接收状态数: {}", pendingStatusCount);
}

// Sends one step at a time and moves on when pendingStatusCount drops or the step's time is up, so
// one silent answer cannot block the rest.
Runtime::Task<> HomePageCtrl::QueryAllDeviceStatusSequential() {
    _log.Info("开始串行查询设备状态");
    auto* comm = BLECommunicationManager::Instance();
    _statusQueryQueue.clear();
    isQueryingStatus = true;
    if (comm) {
        // Wraps a read so that it logs its name and looks up the manager when the step runs, not
        // when the queue is built, as seconds may pass in between. The reads carry no callback;
        // the On...Received methods count their answers.
        auto read = [this](const char* name, auto send) {
            return [this, name, send] {
                _log.Info(std::string("查询: ") + name);
                if (auto* c = BLECommunicationManager::Instance())
                    send(*c);
            };
        };
        _statusQueryQueue.push_back(
            read("工作模式", [](BLECommunicationManager& c) { c.ReadWorkMode(nullptr); }));
        _statusQueryQueue.push_back(
            read("定时任务", [](BLECommunicationManager& c) { c.ReadScheduleTasks(nullptr); }));
        _statusQueryQueue.push_back(
            read("视场角", [](BLECommunicationManager& c) { c.ReadAngleControl(nullptr); }));
        _statusQueryQueue.push_back(
            read("检测距离", [](BLECommunicationManager& c) { c.ReadDistanceControl(nullptr); }));
        _statusQueryQueue.push_back(
            read("补光灯", [](BLECommunicationManager& c) { c.ReadFillLightControl(nullptr); }));
        _statusQueryQueue.push_back(
            read("视觉检测", [](BLECommunicationManager& c) { c.ReadVisualDetectionSetting(nullptr); }));
        // A write has no receiver method here, so this step counts itself through its own
        // callback.
        _statusQueryQueue.push_back([this] {
            auto* c = BLECommunicationManager::Instance();
            if (!c)
                return;
            const bool chinese = IsChinese();
            c->WriteLanguageSetting(chinese, Guard([this, chinese](bool ok) {
                                        // Moves to the main thread, so the count and the device
                                        // config are changed there and not wherever the callback
                                        // happens to run.
                                        Core::Loom::QueueOnMainThread(Guard([this, ok, chinese] {
                                            auto* data = DataManager::Instance();
                                            // The config is stored and synced only if the device
                                            // accepted the language, but the step is counted
                                            // either way, so a refused write does not hold up the
                                            // queue.
                                            if (ok && data) {
                                                data->deviceConfig.language = chinese ? 1 : 0;
                                                data->SyncDeviceConfigToServer();
                                            }
                                            ReceiveStatus();
                                        }));
                                    }));
        });
        _statusQueryQueue.push_back([this] {
            auto* c = BLECommunicationManager::Instance();
            if (!c)
                return;
            std::time_t now = std::time(nullptr);
            std::tm local{};
            // Converts to local time in a struct of its own, not in the shared buffer that
            // localtime uses, so the device is given the phone's wall-clock time and not UTC.
            localtime_r(&now, &local);
            TimeSetting setting;
            setting.SetTime(local);
            // The result is ignored on purpose of counting: success and failure both finish this
            // step.
            c->WriteTimeSetting(setting, Guard([this](bool) {
                                    Core::Loom::QueueOnMainThread(Guard([this] { ReceiveStatus(); }));
                                }));
        });
    }
    // The second condition lets a lost link end the loop, since OnBluetoothDisconnected clears
    // both the flag and the queue.
    while (!_statusQueryQueue.empty() && isQueryingStatus) {
        // Taken before the send, so an answer that arrives during the 0.2 s pause still shows.
        // With 8 pending before and 7 after the pause, the inner wait ends at once.
        const int before = pendingStatusCount;
        // Moved out and popped before it runs, so clearing the queue while this routine waits does
        // not touch the step in hand.
        auto step = std::move(_statusQueryQueue.front());
        _statusQueryQueue.pop_front();
        step();
        co_await Runtime::WaitSeconds(0.2);
        // The 2 s start after the 0.2 s pause, so an unanswered step costs about 2.2 s.
        const double limit = Runtime::Time::time() + 2.0;
        while (pendingStatusCount >= before && Runtime::Time::time() < limit)
            co_await Runtime::WaitSeconds(0.05);
        if (pendingStatusCount < before)
            _log.Info("收到响应，继续下一个查询");
    }
    isQueryingStatus = false;
    _log.Info("串行查询设备状态完成");
    // Runs only after the queue is done, so it does not mix with the status steps, and is skipped
    // when the cloud path is up.
    if (!hasWifi)
        OnGetAllMosquitoDataClick();
}

void HomePageCtrl::ReceiveStatus() {
    // Late answers and answers nobody asked for end here, so they cannot push the count below zero
    // or finish an initialization twice.
    if (!isDeviceStateInitializing)
        return;
    --pendingStatusCount;
    _log.Info("接收到状态，剩余: {}/{}", pendingStatusCount, TOTAL_STATUS_COUNT);
    if (pendingStatusCount <= 0)
        FinishDeviceStateInitialization();
}

// Limits the initialization as a whole, on top of the limit each step has. If it fires, the page
// goes on with the answers it has.
Runtime::Task<> HomePageCtrl::StatusTimeout() {
    co_await Runtime::WaitSeconds(STATUS_QUERY_TIMEOUT);
    if (!isDeviceStateInitializing)
        co_return;
    _log.Warning("设备状态查询超时，已接收 {}/{} 个状态", TOTAL_STATUS_COUNT - pendingStatusCount,
                 TOTAL_STATUS_COUNT);
    FinishDeviceStateInitialization();
}

// Reached from the last answer or from the time-out. Clearing the flag first makes any answer
// after this point a no-op in ReceiveStatus.
void HomePageCtrl::FinishDeviceStateInitialization() {
    isDeviceStateInitializing = false;
    pendingStatusCount = 0;
    if (_initHoldsBusy) {
        _initHoldsBusy = false;
        HideBusy(Busy::Ble);
    }
    // Stopping the routine that is running this very call would end it mid-way: only a pending one.
    _timeoutRoutine.Stop();
    // Stopped before it is started, so an initialization that runs again leaves one status loop
    // and not two.
    _statusLoop.Stop();
    _statusLoop = StartRoutine(CheckDeviceError());
    _log.Info("设备状态初始化完成");
}

// Reads once straight away, then after each pause. hasBluetooth is tested before every round, so a
// lost link ends the loop even without a Stop.
Runtime::Task<> HomePageCtrl::CheckDeviceError() {
    while (hasBluetooth) {
        GetDeviceStatus();
        UploadStatisticsData();
        co_await Runtime::WaitSeconds(STATUS_LOOP_SECONDS);
    }
}

void HomePageCtrl::GetDeviceStatus() {
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    comm->ReadHardwareStatus(Guard([this](const Bluetooth::Protocol::ReadReply<HardwareStatus>& reply) {
        // The record is copied because the reply is only a reference and the main-thread work runs
        // after this callback.
        const HardwareStatus status = reply.Record;
        Core::Loom::QueueOnMainThread(Guard([this, status] {
            errorTipText = ErrorTipText(status);
            if (auto* button = errorTipButton.Get())
                button->SetActive(!errorTipText.empty());
            if (auto* tip = deiviceErrorTip.Get())
                if (auto* text = tip->GetComponentInChildren<Runtime::Text>(true))
                    text->text = errorTipText;
            _log.Info("错误提示:" + errorTipText);
        }));
    }));
}

std::string HomePageCtrl::ErrorTipText(const HardwareStatus& s) {
    std::vector<std::string> lines;
    auto add = [&](uint8_t value, const char* label, const char* detail) {
        if (value != 0)
            lines.push_back(Text(label) + Text(detail));
    };
    add(s.TemperatureError, "100228", s.TemperatureError == 1 ? "100229" : "100230");
    add(s.MotorError, "100231", s.MotorError == 1 ? "100232" : "100233");
    // Code 1 gives 100232, code 2 gives 100236, and any other non-zero code falls to 100235.
    add(s.LaserError, "100234", s.LaserError == 1 ? "100232" : s.LaserError == 2 ? "100236" : "100235");
    add(s.VisionError, "100237", "100238");
    add(s.AccelerometerError, "100239", s.AccelerometerError == 1 ? "100238" : "100311");
    add(s.MillimeterWaveError, "100240", "100238");
    add(s.LidarError, "100241", "100238");
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += fmt::format("{}.{}\n", i + 1, lines[i]);
    return text;
}

// ---------------------------------------------------------------- receivers

void HomePageCtrl::OnWorkModeReceived(const WorkModeSetting& setting) {
    _log.Info("收到工作模式: {}", static_cast<int>(setting.Mode));
    ReceiveStatus();
    // SetWorkMode compares with this value to skip a switch to the mode already running.
    currentWorkMode = setting.Mode;
    const int mode = static_cast<int>(setting.Mode);
    ScheduleUIUpdate([this, mode] {
        if (auto* c = deviceCtrl.Get())
            c->InitWrokMode(mode);
    });
}

void HomePageCtrl::OnScheduleTaskListReceived(const ScheduleTaskListResponse& response) {
    // While the schedule page is open it owns this data, so the home display behind it is left
    // alone. The receivers below follow the same rule with their own pages.
    if (SettingPageFlags::scheduleActive) {
        _log.Info("定时设置页面已打开，跳过首页更新");
        return;
    }
    if (response.IsSuccess()) {
        _log.Info("收到定时任务: {} 条", response.Tasks.size());
        ReceiveStatus();
        auto tasks = response.Tasks;
        ScheduleUIUpdate([this, tasks] {
            if (auto* s = deviceSchedule.Get()) {
                s->tasks = tasks;
                s->UpdateScheduleDisplay();
            }
        });
    } else {
        // A failed reply is still an answer, so it is counted and the sequence can go on.
        ReceiveStatus();
    }
    SetButtonInteractable(scheduleSettingButton, true);
}

void HomePageCtrl::OnAngleControlReceived(const AngleControl& control) {
    if (FovSettingPage::IsSettingPageActive()) {
        _log.Info("视场角设置页面已打开，跳过首页更新");
        return;
    }
    const float degrees = control.ActualAngle();
    _log.Info("收到视场角: {:.1f}度", degrees);
    ReceiveStatus();
    // The cast drops the fraction, so 62.5 degrees is shown as 62, while the log keeps one
    // decimal.
    ScheduleUIUpdate([this, degrees] {
        if (auto* c = deviceCtrl.Get())
            c->InitFovText(static_cast<int>(degrees));
    });
}

void HomePageCtrl::OnDistanceControlReceived(const DistanceControl& control) {
    if (LensSettingPage::IsSettingPageActive()) {
        _log.Info("距离设置页面已打开，跳过首页更新");
        return;
    }
    // The device reports tenths of a metre: 35 becomes 3.5 m.
    const float metres = static_cast<float>(control.DetectionDistance) / 10.0f;
    _log.Info("收到检测距离: {}米, 瞄准距离: {}米", metres, static_cast<float>(control.AimDistance) / 10.0f);
    ReceiveStatus();
    ScheduleUIUpdate([this, metres] {
        // The unit system is read when the update runs, so a change made in the meantime is used;
        // without a data manager it is 0.
        auto* data = DataManager::Instance();
        if (auto* c = deviceCtrl.Get())
            c->InitLensText(metres, data ? data->userInfo.unit_system : 0);
    });
}

void HomePageCtrl::OnFillLightControlReceived(const FillLightControl& control) {
    if (LightSettingPage::IsSettingPageActive()) {
        _log.Info("补光灯设置页面已打开，跳过首页更新");
        return;
    }
    ReceiveStatus();
    const bool on = control.Enable;
    ScheduleUIUpdate([this, on] {
        if (auto* c = deviceCtrl.Get())
            c->InitLightText(on);
    });
}

void HomePageCtrl::OnVisualDetectionReceived(const VisualDetectionSetting& setting) {
    if (SafetySettingPage::IsSettingPageActive()) {
        _log.Info("安全设置页面已打开，跳过首页更新");
        return;
    }
    ReceiveStatus();
    const bool on = setting.Enable;
    ScheduleUIUpdate([this, on] {
        if (auto* c = deviceCtrl.Get())
            c->InitSafeText(on);
    });
}

// ---------------------------------------------------------------- link lost

void HomePageCtrl::OnBluetoothDisconnected(const std::string& address) {
    _log.Info("蓝牙断开: " + address);
    SetHasBluetooth(false);
    isBluetoothUserLoggedIn = false;
    // Makes the status sequence leave its loop once its current wait is over.
    isQueryingStatus = false;
    _statusQueryQueue.clear();
    // What waited for the device will not be answered now.
    isDeviceStateInitializing = false;
    // These routines would otherwise go on and start a lock read, a status query or a time-out for
    // a link that is gone.
    _loginRoutine.Stop();
    _delayedInitRoutine.Stop();
    _timeoutRoutine.Stop();
    // The stopped routines can no longer reach their own HideBusy, so the holds of the BLE path
    // are released here, after the stops.
    ReleaseBusy(Busy::Ble);
    // The pending lock write may never call back, and a flag left set would make SetLock turn away
    // every later press.
    if (isLockSending)
        isLockSending = false;
    if (auto* ui = UIManager::Instance())
        ui->ClearBackAction();
    ScheduleUIUpdate([this] { RepaintIndicators(); });
    _statusLoop.Stop();
    auto* bt = BluetoothManager::Instance();
    // During a switch to another device the page is not rebuilt for the old one.
    if (bt && bt->isSwitchingDevice)
        return;
    Rebuild();
}

} // namespace Zove::UI::Pages
