/*
 * Edits a working copy of one schedule task and hands the result to the owner's callbacks. Init
 * loads the texts, copies the task into separate fields and binds the buttons; each picker then
 * changes those fields and calls UpdateUI to redraw all four values. Nothing reaches the owner
 * until Save or a delete runs its callback, so Back discards the edits simply by closing. Closing
 * only hides the page, which is why Init must reset everything at each opening.
 */
#include "UI/Pages/HomePage/ScheduleSetting/ScheduleEditPage.h"

#include "Managers/LanguageManager.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/MutiSelectPage.h"
#include "UI/Components/RepeatSelection.h"
#include "UI/Components/TimeSelection.h"
#include "UI/Components/WindowTipCtrl.h"
#include "UI/Pages/HomePage/ScheduleSetting/OneSchedule.h"
#include "UI/Pages/SettingPath.h"

#include <fmt/format.h>

#include <algorithm>

namespace Zove::UI::Pages {

using Bluetooth::Protocol::ScheduleTask;
using Bluetooth::Protocol::ScheduleTaskMode;

namespace {
// Sunday first, as the pickers number the days.
constexpr uint8_t DAY_BITS[] = {0x40, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
// Must stay in step with DAY_BITS: index 0 is Sunday in both, and the other days follow from
// Monday.
const char* const DAY_KEYS[] = {"100130", "100124", "100125", "100126", "100127", "100128", "100129"};
} // namespace

// A negative index means a new task, and the passed task is then ignored. The strings are loaded
// before UpdateUI because it looks up the mode's name in them.
void ScheduleEditPage::Init(int taskIndex, const ScheduleTask& task, SaveAction onSave,
                            DeleteAction onDelete) {
    _editTaskIndex = taskIndex;
    _onSaveCallback = std::move(onSave);
    _onDeleteCallback = std::move(onDelete);
    LoadLocalizedStrings();
    // A new task starts as an enabled scan from 08:00 to 12:00; the fields not set here keep the
    // defaults of ScheduleTask.
    if (taskIndex < 0) {
        _currentTask = ScheduleTask{};
        _currentTask.Enabled = true;
        _currentTask.StartHour = 8;
        _currentTask.EndHour = 12;
        _currentTask.Mode = ScheduleTaskMode::Scan;
    } else {
        _currentTask = task;
    }
    // The pickers change only these copies. After this point _currentTask serves just to carry the
    // Enabled state through to the save.
    _selectedMode = static_cast<uint8_t>(_currentTask.Mode);
    _startHour = _currentTask.StartHour;
    _startMinute = _currentTask.StartMinute;
    _endHour = _currentTask.EndHour;
    _endMinute = _currentTask.EndMinute;
    _repeat = _currentTask.Repeat;
    UpdateUI();
    // The button is set both ways because the same page opens for new and for existing tasks.
    if (auto* b = deleteButton.Get())
        b->GetObject().SetActive(taskIndex >= 0);
    Bind(0, &ScheduleEditPage::OnModeButtonClick);
    Bind(1, &ScheduleEditPage::OnStartTimeButtonClick);
    Bind(2, &ScheduleEditPage::OnEndTimeButtonClick);
    Bind(3, &ScheduleEditPage::OnRepeatButtonClick);
    BindButton(saveButton, &ScheduleEditPage::OnSaveButtonClick);
    BindButton(backButton, &ScheduleEditPage::OnBackButtonClick);
    BindButton(deleteButton, &ScheduleEditPage::OnDeleteButtonClick);
    if (taskIndex < 0)
        _log.Info("添加新任务");
    else
        _log.Info("编辑任务 {}", taskIndex);
}

// A layout with fewer than four buttons is allowed; the missing ones are skipped.
void ScheduleEditPage::Bind(size_t index, void (ScheduleEditPage::*handler)()) {
    if (index < buttons.size())
        BindButton(buttons[index], handler);
}

void ScheduleEditPage::BindButton(const Runtime::WeakRef<Runtime::Button>& button,
                                  void (ScheduleEditPage::*handler)()) {
    if (auto* b = button.Get()) {
        // Init runs at every opening, so without this removal a second opening would make one
        // click run the handler twice.
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this, handler] { (this->*handler)(); }));
    }
}

// Cleared and refilled each time, so reopening the page picks up the texts as they are now and
// does not append duplicates.
void ScheduleEditPage::LoadLocalizedStrings() {
    _modeStrs.clear();
    for (const auto& key : _modeKeys)
        _modeStrs.push_back(SettingPath::Text(key));
}

void ScheduleEditPage::UpdateUI() {
    auto set = [this](size_t i, const std::string& value) {
        if (i < texts.size())
            if (auto* t = texts[i].Get())
                t->text = value;
    };
    // The mode's number is the index into the names. Past the end of the list it falls back to
    // English for 0 to 2 and to the bare number above that, so mode 3 shows as "3".
    if (_selectedMode < _modeStrs.size())
        set(0, _modeStrs[_selectedMode]);
    else
        set(0, _selectedMode == 0   ? "Standby"
               : _selectedMode == 1 ? "Scan"
               : _selectedMode == 2 ? "Sterilize"
                                    : std::to_string(_selectedMode));
    set(1, fmt::format("{:02}:{:02}", _startHour, _startMinute));
    set(2, fmt::format("{:02}:{:02}", _endHour, _endMinute));
    set(3, GetRepeatDisplayText(_repeat));
}

std::string ScheduleEditPage::GetRepeatDisplayText(uint8_t repeat) const {
    return OneSchedule::RepeatText(repeat, [](size_t day) { return SettingPath::Text(DAY_KEYS[day]); });
}

// Returns the cached picker while it is alive, otherwise builds one from the template. It returns
// null when creation fails or the object lacks the wanted component, so every caller checks the
// result.
template <typename W>
W* ScheduleEditPage::GetOrCreate(Runtime::WeakRef<W>& instance, const std::string& name) {
    if (auto* existing = instance.Get(); existing && !existing->GetObject().IsDestroying())
        return existing;
    // Without a configured parent the picker is placed under this page's own object.
    Runtime::Object* parent = componentParent.Get() ? componentParent.Get() : &GetObject();
    Runtime::Object* made = SettingPath::Create(name, parent, "home");
    auto* widget = made ? made->GetComponent<W>() : nullptr;
    if (!widget) {
        // An object without the wanted component is destroyed here, because nothing else would
        // hold a reference to it.
        if (made)
            Runtime::Object::Destroy(made);
        return nullptr;
    }
    // A new picker stays hidden until the click handler that asked for it activates it.
    made->SetActive(false);
    instance = widget->template WeakAs<W>();
    return widget;
}

Components::MutiSelectPage* ScheduleEditPage::GetOrCreateModeSelectPage() {
    return GetOrCreate(_modeSelectPageInstance, modeSelectPageTemplate);
}
Components::TimeSelection* ScheduleEditPage::GetOrCreateStartTimeSelection() {
    return GetOrCreate(_startTimeSelectionInstance, timeSelectionTemplate);
}
Components::TimeSelection* ScheduleEditPage::GetOrCreateEndTimeSelection() {
    return GetOrCreate(_endTimeSelectionInstance, timeSelectionTemplate);
}
Components::RepeatSelection* ScheduleEditPage::GetOrCreateRepeatSelection() {
    return GetOrCreate(_repeatSelectionInstance, repeatSelectionTemplate);
}

void ScheduleEditPage::OnModeButtonClick() {
    auto* sheet = GetOrCreateModeSelectPage();
    if (!sheet)
        return;
    sheet->GetObject().SetActive(true);
    sheet->Init(_selectedMode, Guard([this](int i) { OnModeSelected(i); }), nullptr);
}

void ScheduleEditPage::OnModeSelected(int index) {
    // The mode is stored in one byte, so an index such as 256 would wrap to 0 and select another
    // mode.
    if (index < 0 || index > 255)
        return;
    _selectedMode = static_cast<uint8_t>(index);
    UpdateUI();
}

void ScheduleEditPage::OnStartTimeButtonClick() {
    auto* picker = GetOrCreateStartTimeSelection();
    if (!picker)
        return;
    picker->GetObject().SetActive(true);
    picker->Init(_startHour, _startMinute, Guard([this](int h, int m) { OnStartTimeSelected(h, m); }));
    if (auto* t = picker->title.Get())
        t->text = SettingPath::Text("100142");
}

void ScheduleEditPage::OnEndTimeButtonClick() {
    auto* picker = GetOrCreateEndTimeSelection();
    if (!picker)
        return;
    picker->GetObject().SetActive(true);
    picker->Init(_endHour, _endMinute, Guard([this](int h, int m) { OnEndTimeSelected(h, m); }));
    if (auto* t = picker->title.Get())
        t->text = SettingPath::Text("100143");
}

void ScheduleEditPage::OnStartTimeSelected(int hour, int minute) {
    // Clamping before the cast keeps the value valid and stops it wrapping in a byte: hour 24
    // becomes 23 and -1 becomes 0.
    _startHour = static_cast<uint8_t>(std::clamp(hour, 0, 23));
    _startMinute = static_cast<uint8_t>(std::clamp(minute, 0, 59));
    UpdateUI();
}

void ScheduleEditPage::OnEndTimeSelected(int hour, int minute) {
    _endHour = static_cast<uint8_t>(std::clamp(hour, 0, 23));
    _endMinute = static_cast<uint8_t>(std::clamp(minute, 0, 59));
    UpdateUI();
}

void ScheduleEditPage::OnRepeatButtonClick() {
    auto* picker = GetOrCreateRepeatSelection();
    if (!picker)
        return;
    // Turns the mask into the picker's day numbers: 0x41 becomes {0, 1}, Sunday and Monday.
    auto days = std::make_shared<std::vector<int>>();
    for (int day = 0; day < 7; ++day)
        if (_repeat & DAY_BITS[day])
            days->push_back(day);
    picker->GetObject().SetActive(true);
    picker->Init(days, Guard([this](Components::RepeatSelection::Days chosen, const std::string& text) {
                     // A null selection counts as no days, which clears the repeat mask.
                     OnRepeatSelected(chosen ? *chosen : std::vector<int>{}, text);
                 }));
}

// The inverse of the conversion in OnRepeatButtonClick: {0, 1} gives 0x41. Repeated days do no
// harm because the bits are ORed, and numbers outside 0 to 6 are ignored. The picker's own text is
// not used, since UpdateUI builds it from the mask.
void ScheduleEditPage::OnRepeatSelected(const std::vector<int>& days, const std::string&) {
    _repeat = 0;
    for (int day : days)
        if (day >= 0 && day < 7)
            _repeat |= DAY_BITS[day];
    UpdateUI();
}

void ScheduleEditPage::OnSaveButtonClick() {
    _log.Info("保存任务: 模式={}, 开始={:02}:{:02}, 结束={:02}:{:02}, 重复=0x{:02X}", _selectedMode,
              _startHour, _startMinute, _endHour, _endMinute, _repeat);
    if (_onSaveCallback) {
        ScheduleTask task;
        // A new task gets id 0 as a placeholder; the schedule page numbers all tasks by position
        // when it saves. The index passed beside the task is what marks it as new.
        task.TaskId = static_cast<uint8_t>(_editTaskIndex >= 0 ? _editTaskIndex : 0);
        // This page has no control for the enabled state, so an edited task keeps the one it came
        // with.
        task.Enabled = _currentTask.Enabled;
        task.StartHour = _startHour;
        task.StartMinute = _startMinute;
        task.EndHour = _endHour;
        task.EndMinute = _endMinute;
        task.Mode = static_cast<ScheduleTaskMode>(_selectedMode);
        task.Repeat = _repeat;
        // The local copy keeps the callable alive even if the call leads to the member being
        // replaced.
        auto save = _onSaveCallback;
        save(task, _editTaskIndex);
    }
    ClosePage();
}

void ScheduleEditPage::OnBackButtonClick() {
    _log.Info("返回，不保存");
    ClosePage();
}

void ScheduleEditPage::OnDeleteButtonClick() {
    if (_editTaskIndex < 0) {
        _log.Warning("新任务不能删除");
        return;
    }
    // With a confirmation dialog the delete waits for its answer; without one it happens at once.
    if (auto* tip = deleteTip.Get()) {
        tip->GetObject().SetActive(true);
        tip->Init(Guard([this] { OnDeleteConfirmed(); }), Guard([this] { OnDeleteCancelled(); }));
        return;
    }
    _log.Warning("没有删除确认框，直接删除");
    ExecuteDelete();
}

void ScheduleEditPage::OnDeleteConfirmed() {
    _log.Info("确认删除");
    if (auto* tip = deleteTip.Get())
        tip->GetObject().SetActive(false);
    ExecuteDelete();
}

void ScheduleEditPage::OnDeleteCancelled() {
    _log.Info("取消删除");
    if (auto* tip = deleteTip.Get())
        tip->GetObject().SetActive(false);
}

// Both the confirmed and the direct delete end here. The page closes even when there is no
// callback or the task is new.
void ScheduleEditPage::ExecuteDelete() {
    if (_editTaskIndex >= 0 && _onDeleteCallback) {
        auto remove = _onDeleteCallback;
        remove(_editTaskIndex);
    }
    ClosePage();
}

void ScheduleEditPage::ClosePage() {
    // Hiding rather than destroying keeps the page and its cached pickers for the next Init.
    GetObject().SetActive(false);
}

} // namespace Zove::UI::Pages
