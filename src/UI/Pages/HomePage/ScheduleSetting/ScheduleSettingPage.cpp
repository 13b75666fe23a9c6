/*
 * Reads the device's schedule list, shows it in a fixed set of rows and writes the complete list
 * back after an add, edit, delete or toggle. Reads and writes go through the cloud or home page
 * when the link is cloud-only, and over Bluetooth otherwise. Changes are made to _scheduleTasks
 * first, and the save then pads it to a full set of slots. _loaded ties the two directions
 * together: until a read has succeeded, saving is refused, so an unread list cannot overwrite the
 * device's tasks.
 */
#include "UI/Pages/HomePage/ScheduleSetting/ScheduleSettingPage.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Core/Loom.h"
#include "Managers/DataBase/DeviceConfig.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Session/DataManager.h"
#include "UI/Components/Switch.h"
#include "UI/Components/ToastUI.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "UI/Pages/HomePage/HomePageRelay.h"
#include "UI/Pages/HomePage/ScheduleSetting/OneSchedule.h"
#include "UI/Pages/HomePage/ScheduleSetting/ScheduleEditPage.h"
#include "UI/Pages/HomePage/SettingPageFlags.h"
#include "UI/UIManager.h"

namespace Zove::UI::Pages {

using Bluetooth::BLECommunicationManager;
using Bluetooth::Protocol::ScheduleTask;
using Bluetooth::Protocol::ScheduleTaskListResponse;
using Bluetooth::Protocol::ScheduleTaskMode;
using Managers::DataManager;

namespace {

// A slot counts as unused when all four time fields are zero, whatever its mode, weekdays or
// enabled state. A task from 00:00 to 00:00 is therefore dropped on reading.
bool IsEmpty(const ScheduleTask& t) {
    return t.StartHour == 0 && t.StartMinute == 0 && t.EndHour == 0 && t.EndMinute == 0;
}

// Prefers the home page's selected device, then the data manager's, and gives an empty string when
// neither has an address.
std::string SelectedMac() {
    if (const auto& device = HomePageRelay::SelectedDevice(); device && device->ble_mac)
        return *device->ble_mac;
    auto* data = DataManager::Instance();
    return data ? data->selectedDevice.ble_mac.value_or("") : std::string();
}

} // namespace

bool ScheduleSettingPage::IsSettingPageActive() {
    return SettingPageFlags::scheduleActive;
}

void ScheduleSettingPage::OnEnable() {
    // Subscribing comes before the read because the Bluetooth answer arrives only through this
    // subscription. The strings are loaded before it too, since the rows drawn from the answer use
    // them.
    _active = true;
    SettingPageFlags::scheduleActive = true;
    if (auto* comm = BLECommunicationManager::Instance())
        _listSubscription = comm->OnScheduleTaskListReceived.Subscribe(
            Guard([this](const ScheduleTaskListResponse& r) { OnScheduleTaskListReceived(r); }));
    LoadLocalizedStrings();
    BindAddButton();
    ReadScheduleTasks();
}

void ScheduleSettingPage::OnDisable() {
    Leave();
}

// Destroying the page may follow a disable; Leave does its work for whichever comes first.
void ScheduleSettingPage::OnDestroy() {
    Leave();
}

// Once per showing: the flag is cleared before the home page's refresh read goes out, so its
// answer reaches the home page's own receiver.
void ScheduleSettingPage::Leave() {
    if (!_active)
        return;
    _active = false;
    _listSubscription = {};
    _readBusy.reset();
    SettingPageFlags::scheduleActive = false;
    // Calls a copy, so the callable stays alive even if the callback replaces or clears
    // OnPageClosed.
    if (auto closed = OnPageClosed)
        closed();
}

void ScheduleSettingPage::LoadLocalizedStrings() {
    modeStrs.clear();
    for (const auto& key : modeKeys)
        modeStrs.push_back(SettingPath::Text(key));
    weekStr.clear();
    for (const auto& key : weekStrKeys)
        weekStr.push_back(SettingPath::Text(key));
}

void ScheduleSettingPage::BindAddButton() {
    if (auto* b = addButton.Get()) {
        // OnEnable runs at each showing, so old listeners are removed first; otherwise one click
        // would act several times.
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this] { OnAddButtonClick(); }));
    }
    if (auto* b = closeBtn.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this] { ClosePage(); }));
    }
}

// ---------------------------------------------------------------- reading

void ScheduleSettingPage::ReadScheduleTasks() {
    if (SettingPath::CloudOnly()) {
        ReadFromCloud();
        return;
    }
    auto* comm = BLECommunicationManager::Instance();
    if (!comm || !SettingPath::BleLinked()) {
        _log.Warning("蓝牙未连接，无法读取定时任务");
        // With no link the list is shown empty, and clearing _loaded keeps that emptiness from
        // being saved as if it were the device's list.
        _loaded = false;
        UpdateScheduleUI({});
        return;
    }
    // Held until the list arrives or the page closes. The read gets no callback of its own;
    // OnScheduleTaskListReceived handles the answer.
    _readBusy = std::make_shared<SettingPath::Busy>();
    comm->ReadScheduleTasks(nullptr);
}

Runtime::Task<> ScheduleSettingPage::ReadFromCloud() {
    auto* data = DataManager::Instance();
    if (!data)
        co_return;
    const bool ok = co_await data->GetScheduleTasks(SelectedMac());
    if (!ok) {
        _log.Error("读取云端定时任务失败");
        // A failed cloud read keeps the last good list on screen. The conditional expression
        // yields a copy, so UpdateScheduleUI does not assign _scheduleTasks from its own elements.
        UpdateScheduleUI(_loaded ? _scheduleTasks : std::vector<ScheduleTask>{});
        co_return;
    }
    std::vector<ScheduleTask> tasks;
    for (const auto& entry : data->scheduleTaskDatas) {
        if (entry.start_hour == 0 && entry.start_minute == 0 && entry.end_hour == 0 &&
            entry.end_minute == 0) {
            _log.Info("跳过空任务 {}", entry.task_id);
            continue;
        }
        // 0xFF serves as a marker for text that does not parse, so an unknown mode is not mistaken
        // for a real one.
        constexpr auto unknown = static_cast<ScheduleTaskMode>(0xFF);
        const auto mode = Managers::DeviceConfig::ParseServerEnum(entry.mode, unknown);
        if (mode == unknown) {
            _log.Error("未知的任务模式: {}", entry.mode.value_or(""));
            // One unknown mode abandons the whole read and leaves the present list and _loaded as
            // they were. Skipping just that task would let the next save overwrite it, because a
            // save writes every slot.
            co_return;
        }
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
    _loaded = true;
    UpdateScheduleUI(tasks);
}

void ScheduleSettingPage::OnScheduleTaskListReceived(const ScheduleTaskListResponse& response) {
    if (SettingPath::CloudOnly()) {
        _log.Info("仅云端连接，忽略蓝牙定时任务");
        return;
    }
    // The handling moves to the main thread because it changes widgets. The response is captured
    // by value since the lambda runs after this call has returned.
    Core::Loom::QueueOnMainThread(Guard([this, response] {
        if (_readBusy) {
            _readBusy->Release();
            _readBusy.reset();
        }
        // Any status other than 0 is a failure: the rows are emptied and saving stays blocked
        // until a later read succeeds.
        if (response.Status != 0) {
            _log.Error("读取定时任务失败，状态 {}", response.Status);
            _loaded = false;
            UpdateScheduleUI({});
            return;
        }
        _loaded = true;
        UpdateScheduleUI(FilterValidTasks(response.Tasks));
    }));
}

// Keeps the order but closes gaps: tasks in slots 0 and 3 become list positions 0 and 1. The next
// save numbers them by those positions.
std::vector<ScheduleTask> ScheduleSettingPage::FilterValidTasks(const std::vector<ScheduleTask>& tasks) {
    std::vector<ScheduleTask> valid;
    for (const auto& t : tasks)
        if (!IsEmpty(t))
            valid.push_back(t);
    return valid;
}

// ---------------------------------------------------------------- showing

void ScheduleSettingPage::UpdateScheduleUI(const std::vector<ScheduleTask>& tasks) {
    // Keeps at most MAX_SCHEDULE_COUNT tasks; taking the smaller size also stops the end iterator
    // from passing the end of a shorter list.
    _scheduleTasks.assign(tasks.begin(),
                          tasks.begin() + static_cast<long>(std::min(tasks.size(), MAX_SCHEDULE_COUNT)));
    RefreshScheduleItems();
    ShowAddButton();
}

void ScheduleSettingPage::ShowAddButton() {
    // The add button disappears when the list is full and returns after a delete.
    if (auto* b = addButton.Get())
        b->GetObject().SetActive(_scheduleTasks.size() < MAX_SCHEDULE_COUNT);
}

void ScheduleSettingPage::RefreshScheduleItems() {
    if (scheduleItems.empty()) {
        _log.Warning("scheduleItems 未设置");
        return;
    }
    // All rows are hidden and the empty-list tip shown first, so rows left from a longer list
    // vanish. The loop below then turns on just what is needed.
    for (auto& item : scheduleItems)
        if (auto* row = item.Get())
            row->GetObject().SetActive(false);
    if (auto* tip = noTip.Get())
        tip->SetActive(true);
    for (size_t i = 0; i < _scheduleTasks.size() && i < scheduleItems.size(); ++i) {
        auto* row = scheduleItems[i].Get();
        if (!row)
            continue;
        const auto& task = _scheduleTasks[i];
        row->GetObject().SetActive(true);
        // The row's click and delete actions stay null: BindItemClick handles the click, and
        // deleting is done in the editor. The row index equals the task's position in
        // _scheduleTasks.
        row->Init(static_cast<int>(i), task, GetModeText(task.Mode), GetRepeatText(task.Repeat),
                  Guard([this](int index, bool on) { OnSwitchValueChanged(index, on); }), nullptr, nullptr);
        BindItemClick(*row, static_cast<int>(i));
        // Hidden only once a row is really shown, so the tip stays if no row object is available.
        if (auto* tip = noTip.Get())
            tip->SetActive(false);
    }
}

void ScheduleSettingPage::BindItemClick(OneSchedule& item, int index) {
    // The row's own button is preferred, and one among its children is the fallback.
    auto* button = item.GetObject().GetComponent<Runtime::Button>();
    if (!button)
        button = item.GetObject().GetComponentInChildren<Runtime::Button>(true);
    if (!button)
        return;
    // If the search found the switch's own button, it is left alone; rebinding it would remove the
    // switch's listener and make a toggle open the editor.
    if (auto* s = item.isOnSwitch.Get(); s && s->button.Get() == button)
        return;
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener(Guard([this, index] { OnItemClick(index); }));
}

std::string ScheduleSettingPage::GetModeText(ScheduleTaskMode mode) const {
    // Any mode other than Scan or Sterilize is shown as standby.
    const size_t index = mode == ScheduleTaskMode::Sterilize ? 2 : mode == ScheduleTaskMode::Scan ? 1 : 0;
    if (index < modeStrs.size())
        return modeStrs[index];
    return index == 2 ? "Sterilize" : index == 1 ? "Scan" : "Standby";
}

std::string ScheduleSettingPage::GetRepeatText(uint8_t repeat) const {
    return OneSchedule::RepeatText(
        repeat, [this](size_t day) { return day < weekStr.size() ? weekStr[day] : weekStrKeys[day]; });
}

// Gives the mode names used in the server's task records; a mode that is neither Scan nor
// Sterilize becomes "STANDBY".
std::string ScheduleSettingPage::ToModeString(ScheduleTaskMode mode) {
    switch (mode) {
    case ScheduleTaskMode::Scan:
        return "SCAN";
    case ScheduleTaskMode::Sterilize:
        return "STERILIZE";
    default:
        return "STANDBY";
    }
}

// ---------------------------------------------------------------- changes

void ScheduleSettingPage::OnAddButtonClick() {
    if (!_loaded) {
        // Without the device's list, a save would write empty slots over its tasks.
        _log.Warning("定时任务尚未读取成功，先重新读取");
        Components::ToastUI::Show(NOT_LOADED_TOAST);
        ReadScheduleTasks();
        return;
    }
    auto* editor = scheduleEditPage.Get();
    if (!editor) {
        _log.Error("scheduleEditPage 未设置");
        return;
    }
    editor->GetObject().SetActive(true);
    // Index -1 tells the editor this is a new task, and OnTaskSaved gets it back as the signal to
    // append. No delete action is passed because there is nothing to delete yet.
    editor->Init(-1, ScheduleTask{}, Guard([this](ScheduleTask t, int i) { OnTaskSaved(t, i); }), nullptr);
}

void ScheduleSettingPage::OnItemClick(int taskIndex) {
    // The index was fixed when the row was bound, so it is checked against the list as it is now.
    if (taskIndex < 0 || taskIndex >= static_cast<int>(_scheduleTasks.size())) {
        _log.Warning("任务索引越界: {}", taskIndex);
        return;
    }
    auto* editor = scheduleEditPage.Get();
    if (!editor) {
        _log.Error("scheduleEditPage 未设置");
        return;
    }
    editor->GetObject().SetActive(true);
    editor->Init(taskIndex, _scheduleTasks[static_cast<size_t>(taskIndex)],
                 Guard([this](ScheduleTask t, int i) { OnTaskSaved(t, i); }),
                 Guard([this](int i) { OnTaskDeleted(i); }));
}

void ScheduleSettingPage::OnTaskSaved(const ScheduleTask& task, int taskIndex) {
    // The local list is changed before saving because SaveScheduleTasks sends the whole list, not
    // the single task.
    if (taskIndex >= 0) {
        if (taskIndex < static_cast<int>(_scheduleTasks.size())) {
            _scheduleTasks[static_cast<size_t>(taskIndex)] = task;
            RefreshScheduleItems();
        }
    } else {
        AddScheduleTask(task);
    }
    SaveScheduleTasks();
    ShowAddButton();
}

void ScheduleSettingPage::OnTaskDeleted(int taskIndex) {
    RemoveScheduleTask(taskIndex);
    SaveScheduleTasks();
    ShowAddButton();
}

void ScheduleSettingPage::OnSwitchValueChanged(int taskIndex, bool isOn) {
    if (taskIndex < 0 || taskIndex >= static_cast<int>(_scheduleTasks.size())) {
        _log.Warning("任务索引越界: {}", taskIndex);
        return;
    }
    // The rows are not redrawn here: the row has already recoloured itself before reporting the
    // change.
    _scheduleTasks[static_cast<size_t>(taskIndex)].Enabled = isOn;
    _log.Info("任务 {} {}", taskIndex, isOn ? "开启" : "关闭");
    SaveScheduleTasks();
}

bool ScheduleSettingPage::AddScheduleTask(const ScheduleTask& task) {
    // When the list is full, the task is rejected and the list stays unchanged.
    if (_scheduleTasks.size() >= MAX_SCHEDULE_COUNT) {
        _log.Warning("定时任务已达上限 {}", MAX_SCHEDULE_COUNT);
        return false;
    }
    _scheduleTasks.push_back(task);
    RefreshScheduleItems();
    return true;
}

void ScheduleSettingPage::RemoveScheduleTask(int index) {
    if (index < 0 || index >= static_cast<int>(_scheduleTasks.size()))
        return;
    // Later tasks move up by one: deleting index 1 of three makes the old index 2 the new 1. The
    // refresh that follows is needed to give the rows their new indices.
    _scheduleTasks.erase(_scheduleTasks.begin() + index);
    RefreshScheduleItems();
}

// ---------------------------------------------------------------- saving

std::vector<ScheduleTask> ScheduleSettingPage::Slots(const std::vector<ScheduleTask>& tasks) {
    // Builds exactly MAX_SCHEDULE_COUNT entries with ids equal to their positions. Two tasks get
    // ids 0 and 1, and default tasks fill the rest from id 2. The padding overwrites slots that
    // held tasks since deleted.
    std::vector<ScheduleTask> slots;
    for (size_t i = 0; i < tasks.size() && i < MAX_SCHEDULE_COUNT; ++i) {
        slots.push_back(tasks[i]);
        slots.back().TaskId = static_cast<uint8_t>(i);
    }
    while (slots.size() < MAX_SCHEDULE_COUNT) {
        ScheduleTask empty;
        empty.TaskId = static_cast<uint8_t>(slots.size());
        slots.push_back(empty);
    }
    return slots;
}

void ScheduleSettingPage::SaveScheduleTasks() {
    // Without a successful read the list does not reflect the device, so a new read is started in
    // place of the write.
    if (!_loaded) {
        _log.Warning("定时任务尚未读取成功，不写入");
        ReadScheduleTasks();
        return;
    }
    auto slots = Slots(_scheduleTasks);
    if (SettingPath::CloudOnly()) {
        SaveThroughRelay(std::move(slots));
        return;
    }
    auto* comm = BLECommunicationManager::Instance();
    if (!comm || !SettingPath::BleLinked()) {
        _log.Warning("蓝牙未连接，定时任务未发送");
        return;
    }
    auto busy = std::make_shared<SettingPath::Busy>();
    // The slots are captured by value because the result arrives later and the server copy must
    // match what was written. The liveness token tells whether the page still exists by then.
    comm->WriteScheduleTasks(slots, [this, busy, slots, token = Liveness()](bool ok) {
        Core::Loom::QueueOnMainThread([this, busy, slots, token, ok] {
            // Released before the liveness check, so the busy state ends even if the page is gone;
            // the members must not be touched before that check.
            busy->Release();
            if (token.expired())
                return;
            if (!ok) {
                _log.Error("定时任务写入失败，重新读取");
                // Reading again replaces the local edit with what the device really holds.
                ReadScheduleTasks();
                return;
            }
            auto* data = DataManager::Instance();
            // The server's copy is updated only after the device has accepted the write, and only
            // for a device with Wi-Fi.
            if (!data || !data->hasWifi)
                return;
            std::vector<Managers::ScheduleTaskData> list;
            for (const auto& t : slots) {
                Managers::ScheduleTaskData d;
                d.task_id = t.TaskId;
                d.enabled = t.Enabled;
                d.start_hour = t.StartHour;
                d.start_minute = t.StartMinute;
                d.end_hour = t.EndHour;
                d.end_minute = t.EndMinute;
                d.mode = ToModeString(t.Mode);
                d.repeat_mask = t.Repeat;
                list.push_back(d);
            }
            data->UpdateScheduleTasksToServer(SelectedMac(), std::move(list));
        });
    });
}

Runtime::Task<> ScheduleSettingPage::SaveThroughRelay(std::vector<ScheduleTask> slots) {
    // On a cloud-only link the home page sends the list, so without one nothing goes out.
    auto* home = HomePageCtrl::Instance();
    if (!home) {
        _log.Warning("没有首页，定时任务未发送");
        co_return;
    }
    // Lives in the coroutine's frame across the wait and is released before a failed save starts a
    // new read.
    SettingPath::Busy busy;
    const bool ok = co_await home->SaveScheduleTasksAsync(std::move(slots));
    busy.Release();
    if (!ok) {
        _log.Error("定时任务转发失败，重新读取");
        ReadScheduleTasks();
    }
}

void ScheduleSettingPage::ClosePage() {
    _readBusy.reset();
    // Skips an object already being destroyed, so a repeated close does not request destruction
    // twice. Destroying the page leads to OnDestroy, where Leave does the remaining cleanup.
    if (!GetObject().IsDestroying())
        Runtime::Object::Destroy(&GetObject());
    // The back action is cleared so that the back key no longer refers to this closed page.
    if (auto* ui = UIManager::Instance())
        ui->ClearBackAction();
}

} // namespace Zove::UI::Pages
