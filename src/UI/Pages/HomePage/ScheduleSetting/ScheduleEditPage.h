/*
 * Declares an editor that works on a copy of one schedule task and returns the outcome through two
 * callbacks. Init must run at each opening, since it sets the index, callbacks and working fields
 * that the click and picker handlers share. The selection handlers change those fields, and the
 * save handler builds a new task from them. Pickers are created on first use and kept through weak
 * references.
 */
#pragma once

#include "Bluetooth/Protocol/ScheduleTask.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Runtime {
class Button;
class Object;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {
class MutiSelectPage;
class RepeatSelection;
class TimeSelection;
class WindowTipCtrl;
} // namespace Zove::UI::Components

namespace Zove::UI::Pages {

// Edits one schedule task (mode, start, end, weekdays) for the schedule page, whose hidden child
// it is; it reports through the two actions and sends nothing itself. It sets no back action:
// the back key closes the whole schedule page.
class ScheduleEditPage : public Runtime::Component {
public:
    using SaveAction = std::function<void(Bluetooth::Protocol::ScheduleTask, int)>;
    using DeleteAction = std::function<void(int)>;

    // [0] mode, [1] start time, [2] end time, [3] repeat.
    std::vector<Runtime::WeakRef<Runtime::Button>> buttons;
    // Same order as the buttons: mode, start time, end time, repeat.
    std::vector<Runtime::WeakRef<Runtime::Text>> texts;
    // The pickers' templates ("bundle:Template").
    std::string modeSelectPageTemplate = "home:ScheduleModeSheet";
    // One template serves both times, but each gets its own instance, so the start and end pickers
    // keep separate callbacks.
    std::string timeSelectionTemplate = "common:TimeSelection";
    std::string repeatSelectionTemplate = "common:RepeatSelection";
    // Parent for the pickers; when absent, they go under the page's own object.
    Runtime::WeakRef<Runtime::Object> componentParent;
    Runtime::WeakRef<Runtime::Button> saveButton;
    Runtime::WeakRef<Runtime::Button> backButton;
    Runtime::WeakRef<Runtime::Button> deleteButton;
    // When this is absent, the delete button deletes without asking.
    Runtime::WeakRef<Components::WindowTipCtrl> deleteTip;

    // A negative index opens the page for a new task, ignoring the task argument and hiding the
    // delete button.
    void Init(int taskIndex, const Bluetooth::Protocol::ScheduleTask& task, SaveAction onSave,
              DeleteAction onDelete);

    void OnModeButtonClick();
    void OnStartTimeButtonClick();
    void OnEndTimeButtonClick();
    void OnRepeatButtonClick();
    void OnSaveButtonClick();
    void OnBackButtonClick();
    void OnDeleteButtonClick();

    void OnModeSelected(int index);
    void OnStartTimeSelected(int hour, int minute);
    void OnEndTimeSelected(int hour, int minute);
    void OnRepeatSelected(const std::vector<int>& days, const std::string& displayText);

    void OnDeleteConfirmed();
    void OnDeleteCancelled();
    void ExecuteDelete();
    void ClosePage();

    void UpdateUI();
    void LoadLocalizedStrings();
    std::string GetRepeatDisplayText(uint8_t repeat) const;

    Components::MutiSelectPage* GetOrCreateModeSelectPage();
    Components::TimeSelection* GetOrCreateStartTimeSelection();
    Components::TimeSelection* GetOrCreateEndTimeSelection();
    Components::RepeatSelection* GetOrCreateRepeatSelection();

    // Negative while the page holds a new task, so check it before using it as a list index.
    int EditTaskIndex() const { return _editTaskIndex; }
    uint8_t SelectedMode() const { return _selectedMode; }
    uint8_t Repeat() const { return _repeat; }

private:
    // Defined in the source file, so it can be instantiated only there; the typed GetOrCreate
    // methods above are the way in for other code.
    template <typename W> W* GetOrCreate(Runtime::WeakRef<W>& instance, const std::string& name);
    void Bind(size_t index, void (ScheduleEditPage::*handler)());
    void BindButton(const Runtime::WeakRef<Runtime::Button>& button, void (ScheduleEditPage::*handler)());

    int _editTaskIndex = -1;
    // The task as it was opened. Edits do not go back into it; the save takes only its Enabled
    // state.
    Bluetooth::Protocol::ScheduleTask _currentTask;
    SaveAction _onSaveCallback;
    DeleteAction _onDeleteCallback;
    // The order must follow the numeric values of ScheduleTaskMode, because the selected mode
    // indexes this list directly.
    std::vector<std::string> _modeKeys{"100094", "100095", "100096"};
    std::vector<std::string> _modeStrs;
    uint8_t _selectedMode = 1;
    uint8_t _startHour = 8;
    uint8_t _startMinute = 0;
    uint8_t _endHour = 12;
    uint8_t _endMinute = 0;
    // Weekday mask running from Monday at 0x01 to Sunday at 0x40; 0 means no weekday and 0x7F all
    // seven.
    uint8_t _repeat = 0;
    // Weak, so a picker destroyed elsewhere reads as null and is built again at the next click.
    Runtime::WeakRef<Components::MutiSelectPage> _modeSelectPageInstance;
    Runtime::WeakRef<Components::TimeSelection> _startTimeSelectionInstance;
    Runtime::WeakRef<Components::TimeSelection> _endTimeSelectionInstance;
    Runtime::WeakRef<Components::RepeatSelection> _repeatSelectionInstance;
    Runtime::Logger _log{"ScheduleEditPage"};
};

} // namespace Zove::UI::Pages
