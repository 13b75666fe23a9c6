// The home page through the cloud: the path rule and the relayed commands, the online poll and
// the state drawn from the cloud copy of the device's settings.
#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Core/Loom.h"
#include "Managers/DataBase/JsonRecord.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Runtime/Scheduler.h"
#include "Session/DataManager.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "UI/Pages/HomePage/HomePageRelay.h"
#include "UI/UIManager.h"

#include <exception>

namespace Zove::UI::Pages {

namespace {

using Bluetooth::BLECommunicationManager;
using Bluetooth::BluetoothManager;
using Components::ToastUI;
using Managers::DataManager;
using Managers::DeviceConfig;
using namespace Bluetooth::Protocol;

} // namespace

// Not a coroutine itself: it hands back the relay's task, which the caller must await for the
// result.
Runtime::Task<bool> HomePageCtrl::SendBleCommandByWifiAsync(uint8_t command, std::vector<uint8_t> payload) {
    return HomePageRelay::SendBleCommandByWifiAsync(command, std::move(payload));
}

// True with either path up; which one a command takes is decided in the command itself.
bool HomePageCtrl::HasLink() const {
    return hasBluetooth || hasWifi;
}

// ---------------------------------------------------------------- work mode

void HomePageCtrl::SetWorkMode(int mode) {
    waitLockTime = 0.0f;
    // Checked before the cast, so only 0, 1 and 2 become a WorkMode; -1 or 3 is dropped without a
    // message.
    if (mode < 0 || mode > 2)
        return;
    const auto target = static_cast<WorkMode>(mode);
    if (target == currentWorkMode) {
        _log.Info("目标模式 {} 与当前模式相同，不执行切换", mode);
        return;
    }
    // The path is chosen before the BLE checks, so a relayed switch does not need a Bluetooth
    // link.
    if (UsesRelay()) {
        SetWorkModeRelayed(target);
        return;
    }
    auto* bt = BluetoothManager::Instance();
    auto* comm = BLECommunicationManager::Instance();
    // Tested before the overlay is shown, because a write refused for a dropped link would not
    // call back and nothing would hide the overlay.
    if (!bt || !bt->IsConnected() || !comm) {
        _log.Warning("蓝牙未连接，无法切换工作模式");
        return;
    }
    ShowBusy(Busy::Ble);
    _log.Info("设置工作模式: {}", mode);
    comm->WriteWorkMode(target, Guard([this, target](bool ok) {
                            Core::Loom::QueueOnMainThread(Guard([this, target, ok] {
                                // Hidden before the result is looked at, so success and failure
                                // both release the hold taken above.
                                HideBusy(Busy::Ble);
                                if (!ok) {
                                    _log.Error("工作模式设置失败");
                                    return;
                                }
                                // Changed only after the device accepts. A failed write leaves the
                                // old mode, so choosing the same target again is not skipped as
                                // already set.
                                currentWorkMode = target;
                                ScheduleUIUpdate([this, target] {
                                    if (auto* c = deviceCtrl.Get())
                                        c->InitWrokMode(static_cast<int>(target));
                                });
                                if (auto* data = DataManager::Instance()) {
                                    data->deviceConfig.work_mode = DeviceConfig::ToServerString(target);
                                    data->SyncDeviceConfigToServer();
                                }
                            }));
                        }));
}

// Sends the mode as the bytes of a WorkModeSetting, the same record type that OnWorkModeReceived
// takes in over BLE.
Runtime::Task<bool> HomePageCtrl::SetWorkModeByWifiAsync(WorkMode mode) {
    const bool ok = co_await SendBleCommandByWifiAsync(0xA0, WorkModeSetting{mode}.ToBytes());
    if (ok)
        _log.Info("WiFi工作模式设置成功: {}", static_cast<int>(mode));
    co_return ok;
}

// The cloud counterpart of the BLE branch in SetWorkMode. On failure neither the mode, the display
// nor the stored config changes; on success all three follow the new mode.
Runtime::Task<> HomePageCtrl::SetWorkModeRelayed(WorkMode mode) {
    ShowBusy(Busy::General);
    const bool ok = co_await SetWorkModeByWifiAsync(mode);
    HideBusy(Busy::General);
    if (!ok)
        co_return;
    currentWorkMode = mode;
    if (auto* c = deviceCtrl.Get())
        c->InitWrokMode(static_cast<int>(mode));
    if (auto* data = DataManager::Instance())
        data->deviceConfig.work_mode = DeviceConfig::ToServerString(mode);
}

// ---------------------------------------------------------------- lock

// The lock switch has shown the busy overlay before calling; every path hides it once.
void HomePageCtrl::SetLock(bool ison) {
    waitLockTime = 0.0f;
    // A second press while one command is under way only removes the overlay that this press
    // showed; the first command keeps its own and finishes normally.
    if (isLockSending) {
        Components::LoadingUI::Hide();
        return;
    }
    // The switch is on when the device is unlocked, so SetLock(true) sends isLocked = false.
    const bool isLocked = !ison;
    isLockSending = true;
    // BLE wins when both paths are up; the cloud is used only without it.
    if (hasBluetooth) {
        auto* bt = BluetoothManager::Instance();
        auto* comm = BLECommunicationManager::Instance();
        // Checked first: a write refused for a dropped link would never call back.
        if (!bt || !bt->IsConnected() || !comm) {
            isLockSending = false;
            Components::LoadingUI::Hide();
            ToastUI::Show(NOT_CONNECTED_TOAST);
            return;
        }
        ++_busyBle; // the switch's overlay, now held by this write
        comm->WriteDeviceLockControl(isLocked, Guard([this, isLocked](bool ok) {
                                         Core::Loom::QueueOnMainThread(Guard([this, isLocked, ok] {
                                             // Cleared for both outcomes, so the switch can be
                                             // used again after a failure.
                                             isLockSending = false;
                                             auto* data = DataManager::Instance();
                                             if (ok) {
                                                 // Unlocking runs the same path as an unlocked lock
                                                 // answer, so the status is read afresh from the
                                                 // device. Locking only turns the controls off and
                                                 // reads nothing.
                                                 if (!isLocked) {
                                                     UnlockedPath();
                                                     if (data)
                                                         data->deviceConfig.is_locked = false;
                                                 } else {
                                                     if (auto* c = deviceCtrl.Get())
                                                         c->InitDeviceControl(false);
                                                     if (data)
                                                         data->deviceConfig.is_locked = true;
                                                 }
                                                 if (data)
                                                     data->SyncDeviceConfigToServer();
                                             } else {
                                                 _log.Error("蓝牙锁定设置失败");
                                             }
                                             // Releases only the write's hold. After an unlock,
                                             // the initialization takes its own a moment later,
                                             // when its 0.1 s delay has passed.
                                             HideBusy(Busy::Ble);
                                         }));
                                     }));
        return;
    }
    if (hasWifi) {
        // Counts the overlay the switch has shown under the general holds, to match the
        // HideBusy(Busy::General) that ends SetLockRelayed.
        ++_busyGeneral;
        SetLockRelayed(isLocked);
        return;
    }
    Components::LoadingUI::Hide();
    ToastUI::Show(NOT_CONNECTED_TOAST);
    // No command was sent, so no callback will clear the flag; it has to be undone here.
    isLockSending = false;
}

Runtime::Task<> HomePageCtrl::SetLockRelayed(bool isLocked) {
    // An exception from the relay is caught here so that the two releases at the end still run.
    // Without that, the overlay would stay and further presses would be ignored.
    try {
        const bool ok = co_await SendBleCommandByWifiAsync(0x29, DeviceLockControl{isLocked}.ToBytes());
        if (!ok) {
            _log.Error("WiFi锁定设置失败");
        } else {
            _log.Info("WiFi锁定设置成功: {}", isLocked);
            // Stored before the display is drawn, because InitDeviceUIFromConfig reads is_locked
            // from this config and would otherwise still draw the locked state after an unlock.
            if (auto* data = DataManager::Instance())
                data->deviceConfig.is_locked = isLocked;
            if (isLocked) {
                if (auto* c = deviceCtrl.Get())
                    c->InitDeviceControl(false);
            } else {
                InitDeviceUIFromConfig();
            }
        }
    } catch (const std::exception& e) {
        _log.Error(std::string("WiFi锁定设置异常: ") + e.what());
    }
    HideBusy(Busy::General);
    isLockSending = false;
}

// ---------------------------------------------------------------- schedules through the cloud

Runtime::Task<bool> HomePageCtrl::SaveScheduleTasksAsync(std::vector<ScheduleTask> tasks) {
    // An empty list is refused and nothing is sent, so this call cannot be used to clear the
    // device's schedule.
    if (tasks.empty()) {
        _log.Warning("定时任务列表为空");
        co_return false;
    }
    // The tasks are packed end to end in list order, without their ids, and go out as one command.
    std::vector<uint8_t> payload;
    for (const auto& task : tasks) {
        const auto bytes = task.ToBytesWithoutTaskId();
        payload.insert(payload.end(), bytes.begin(), bytes.end());
    }
    const bool ok = co_await SendBleCommandByWifiAsync(0x12, std::move(payload));
    if (ok)
        _log.Info("WiFi定时任务保存成功，共 {} 条", tasks.size());
    co_return ok;
}

// ---------------------------------------------------------------- online state

Runtime::Task<bool> HomePageCtrl::GetDeviceOnlineStatus() {
    const std::string mac = selectedDevice ? selectedDevice->ble_mac.value_or("") : std::string();
    auto* network = Network::NetworkCtrl::Instance();
    // A missing device, a missing address and a missing network object all give false, which
    // callers cannot tell from a device that is offline.
    if (mac.empty() || !network) {
        _log.Warning("未选中设备");
        co_return false;
    }
    Platform::HttpFields query;
    query.emplace_back("mac", mac);
    const auto response = co_await network->Get<Managers::ResponseModels::DeviceOnlineResponse>(
        Network::CloudApi::DEVICE_ONLINE, std::move(query), Network::CloudApi::DeviceOnlineOptions());
    // Filled by whichever handler runs. It stays empty if neither does, and the check after the
    // call then reports offline.
    std::optional<bool> result;
    Network::ResponseCodeHandler::HandleResponse<Managers::ResponseModels::DeviceOnlineResponse>(
        response,
        [&](const Managers::ResponseModels::DeviceOnlineResponse& reply) {
            // A reply without a data value counts as offline.
            const bool online = reply.data.value_or(false);
            _log.Info("设备在线状态: {}", online);
            result = online;
            if (auto* data = DataManager::Instance())
                data->hasWifi = online;
        },
        [&](int, const std::string& message) {
            _log.Error("查询设备在线状态失败: " + message);
            result = false;
        },
        true);
    if (!result) {
        _log.Warning("设备在线状态查询未返回结果，兜底设为未连接");
        co_return false;
    }
    co_return *result;
}

// Without a device or an address it returns early and leaves hasWifi as it was, instead of marking
// the device offline.
void HomePageCtrl::RefreshWifiOnlineStatusAsync() {
    if (!selectedDevice || selectedDevice->ble_mac.value_or("").empty())
        return;
    RefreshOnline();
}

// A member task: once the page is gone it is never resumed, so no screen work reaches a dead page.
Runtime::Task<> HomePageCtrl::RefreshOnline() {
    // Kept from before the request, so the change from offline to online can still be seen after
    // SetHasWifi has overwritten the flag.
    const bool wasOnline = hasWifi;
    bool online = false;
    // A failed request leaves online at false, so the page shows the device as not connected and
    // does not keep an old state.
    try {
        online = co_await GetDeviceOnlineStatus();
    } catch (const std::exception& e) {
        _log.Error(std::string("刷新WiFi在线状态异常: ") + e.what());
    }
    // The selection can be cleared while the request is under way, and the answer then belongs to
    // no device on screen.
    if (!selectedDevice)
        co_return;
    SetHasWifi(online);
    ScheduleUIUpdate([this] { RepaintIndicators(); });
    if (!online) {
        _log.Info("WiFi在线状态获取失败，已将设备刷新为未连接");
    } else if (!wasOnline && !hasBluetooth) {
        // Only the step from offline to online without BLE loads the cloud state. Online before
        // and after just repaints, and with BLE up the state comes from the device itself.
        _log.Info("WiFi 由离线变为在线，补做设备状态初始化");
        InitWifiOnlyDeviceStateAsync();
    }
}

void HomePageCtrl::StartDeviceOnlineStatusPolling() {
    // Keeps a repeated start from running a second loop beside the first.
    if (isPollingOnline)
        return;
    isPollingOnline = true;
    // Cleared before the loop starts, since PollOnline tests it before its first wait.
    stopPolling = false;
    PollOnline();
}

// Only sets flags. The loop sees them at its next check, after the wait or request it is in.
void HomePageCtrl::StopDeviceOnlineStatusPolling() {
    isPollingOnline = false;
    stopPolling = true;
}

// Waits first and asks afterwards, so the first query comes one interval after the start. Each
// round compares the new answer with the last one and acts on the change.
Runtime::Task<> HomePageCtrl::PollOnline() {
    // Has to be called again after each co_await: polling may have been stopped or the device
    // deselected meanwhile, and the code below uses selectedDevice directly.
    auto ended = [this] {
        if (stopPolling || !selectedDevice) {
            isPollingOnline = false;
            return true;
        }
        return false;
    };
    while (!ended()) {
        co_await Runtime::WaitSeconds(ONLINE_POLL_SECONDS);
        if (ended())
            co_return;
        // Read before SetHasWifi replaces it; the branches below depend on the old and new values
        // together.
        const bool wasOnline = hasWifi;
        const bool online = co_await GetDeviceOnlineStatus();
        if (ended())
            co_return;
        SetHasWifi(online);
        // The last path to the device has just gone, so the page is rebuilt. A device that was
        // already offline only gets a repaint, which avoids a rebuild on every round.
        if (!online && !hasBluetooth && wasOnline) {
            _log.Info("设备WiFi离线，重新加载首页");
            ScheduleUIUpdate([this] { RepaintIndicators(); });
            // Cleared before the rebuild, so that a new StartDeviceOnlineStatusPolling is not
            // turned away by the loop that is ending here.
            isPollingOnline = false;
            Rebuild();
            co_return;
        }
        if (!online && !hasBluetooth) {
            ScheduleUIUpdate([this] { RepaintIndicators(); });
        } else if (online && wasOnline) {
            ScheduleUIUpdate([this] { RepaintIndicators(); });
        } else if (online && !hasBluetooth) {
            // Newly online without BLE: the config and then the schedule are fetched before
            // anything is drawn, so the screen shows fresh cloud values.
            _log.Info("设备WiFi上线，初始化UI");
            auto* data = DataManager::Instance();
            if (!data)
                continue;
            // Copied once, so both requests ask for the same device even if the selection changes
            // between them.
            const std::string mac = selectedDevice->ble_mac.value_or("");
            co_await data->GetDeviceConfig(mac);
            if (ended())
                co_return;
            co_await data->GetScheduleTasks(mac);
            if (ended())
                co_return;
            ScheduleUIUpdate([this] { CloudOnlyScreenUpdate(); });
        }
    }
}

void HomePageCtrl::CloudOnlyScreenUpdate() {
    // BLE may have connected between scheduling and running this update; the device's own answers
    // then take precedence over the cloud copy.
    if (hasBluetooth)
        return;
    SetButtonInteractable(scheduleSettingButton, true);
    SetButtonInteractable(moreSettingButton, true);
    RepaintIndicators();
    InitDeviceUIFromConfig();
}

Runtime::Task<> HomePageCtrl::InitWifiOnlyDeviceStateAsync() {
    if (!selectedDevice)
        co_return;
    auto* data = DataManager::Instance();
    if (!data)
        co_return;
    // The controls stay off until the config has arrived, and InitDeviceUIFromConfig turns them on
    // if the device is unlocked.
    if (auto* c = deviceCtrl.Get())
        c->InitDeviceControl(false);
    const std::string mac = selectedDevice->ble_mac.value_or("");
    co_await data->GetDeviceConfig(mac);
    co_await data->GetScheduleTasks(mac);
    // Tested after both requests, because a BLE link that came up during them fills the page from
    // the device.
    if (hasBluetooth)
        co_return;
    SetButtonInteractable(scheduleSettingButton, true);
    SetButtonInteractable(moreSettingButton, true);
    InitDeviceUIFromConfig();
}

// Turns the cloud's entries into the device's task type, keeping their order. The result can be
// shorter than the input, or empty.
std::vector<ScheduleTask> HomePageCtrl::TasksFromCloud(const std::vector<Managers::ScheduleTaskData>& list) {
    std::vector<ScheduleTask> tasks;
    for (const auto& entry : list) {
        // An entry with all four times at zero is treated as an empty slot. 00:00 to 06:00 is
        // kept, because its end hour is 6.
        if (entry.start_hour == 0 && entry.start_minute == 0 && entry.end_hour == 0 && entry.end_minute == 0)
            continue;
        // A mode that names nothing the device knows is left out rather than guessed.
        constexpr auto unknown = static_cast<ScheduleTaskMode>(0xFF);
        // The marker is passed as the fallback, so a mode that cannot be read is told apart from
        // one that can.
        const auto mode = DeviceConfig::ParseServerEnum(entry.mode, unknown);
        if (mode == unknown)
            continue;
        ScheduleTask task;
        task.TaskId = entry.task_id;
        task.Enabled = entry.enabled;
        task.StartHour = entry.start_hour;
        task.StartMinute = entry.start_minute;
        task.EndHour = entry.end_hour;
        task.EndMinute = entry.end_minute;
        task.Mode = mode;
        task.Repeat = entry.repeat_mask;
        tasks.push_back(task);
    }
    return tasks;
}

// Draws the page from the stored config and schedule without asking the device or the cloud, so
// callers must have refreshed that data first.
void HomePageCtrl::InitDeviceUIFromConfig() {
    auto* data = DataManager::Instance();
    if (!data)
        return;
    const DeviceConfig& config = data->deviceConfig;
    // A config without a lock value counts as unlocked.
    const bool locked = config.is_locked.value_or(false);
    _log.Info("WiFi初始化：设备锁定状态={}", locked);
    auto* c = deviceCtrl.Get();
    if (!locked) {
        if (c)
            c->InitDeviceControl(true);
        // A work mode that cannot be read is shown and kept as Standby.
        currentWorkMode = DeviceConfig::ParseServerEnum(config.work_mode, WorkMode::Standby);
        if (c) {
            c->InitWrokMode(static_cast<int>(currentWorkMode));
            // Stored in tenths of a degree: 625 gives 62.5, and the cast shows 62. A missing value
            // shows 0.
            c->InitFovText(static_cast<int>(config.fov_angle.value_or(0) * 0.1));
            // Also in tenths, so 35 gives 3.5 m, the same scale as the BLE answer.
            c->InitLensText(static_cast<float>(config.detection_distance.value_or(0)) * 0.1f,
                            data->userInfo.unit_system);
            c->InitLightText(config.fill_light_enable.value_or(false));
            c->InitSafeText(config.visual_detect_enable.value_or(false));
        }
    } else if (c) {
        c->InitDeviceControl(false);
    }
    // Outside the lock test, so the schedule is drawn for a locked device as well.
    const auto tasks = TasksFromCloud(data->scheduleTaskDatas);
    if (auto* s = deviceSchedule.Get()) {
        if (tasks.empty()) {
            s->DisplayNoSchedule();
        } else {
            s->Init(tasks);
        }
    }
}

Runtime::Task<> HomePageCtrl::RefreshHomeScheduleFromWifi() {
    auto* data = DataManager::Instance();
    if (!data || !selectedDevice)
        co_return;
    co_await data->GetScheduleTasks(selectedDevice->ble_mac.value_or(""));
    auto tasks = TasksFromCloud(data->scheduleTaskDatas);
    // The converted list is captured by value, so the update draws this result even if the stored
    // data changes before it runs.
    ScheduleUIUpdate([this, tasks] {
        auto* s = deviceSchedule.Get();
        if (!s)
            return;
        // An empty list needs its own call to show that there is no schedule; otherwise the list
        // is replaced and redrawn as in the BLE receiver.
        if (tasks.empty()) {
            s->DisplayNoSchedule();
        } else {
            s->tasks = tasks;
            s->UpdateScheduleDisplay();
        }
    });
}

// Only refreshes the stored schedule data and draws nothing; showing it is left to the caller.
Runtime::Task<> HomePageCtrl::LoadScheduleTasks() {
    auto* data = DataManager::Instance();
    if (!data || !selectedDevice)
        co_return;
    co_await data->GetScheduleTasks(selectedDevice->ble_mac.value_or(""));
}

void HomePageCtrl::OnNetworkDisconnectedHandler() {
    _log.Info("网络断开，立即刷新设备WiFi为未连接");
    // Set without asking the cloud, which cannot be reached now. It also makes the refresh after
    // reconnecting see a change from offline to online, so the cloud state is loaded again when
    // BLE is not up.
    SetHasWifi(false);
    ScheduleUIUpdate([this] { RepaintIndicators(); });
}

// Does not assume the device is back just because the network is; hasWifi changes only once the
// query has ended.
void HomePageCtrl::OnNetworkConnectedHandler() {
    _log.Info("网络恢复，重新查询设备在线状态");
    RefreshWifiOnlineStatusAsync();
}

} // namespace Zove::UI::Pages
