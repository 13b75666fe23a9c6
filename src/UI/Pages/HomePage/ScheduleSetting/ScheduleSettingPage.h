#pragma once

#include "Bluetooth/Protocol/ScheduleTask.h"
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
class Object;
} // namespace Runtime

namespace Zove::UI::Pages {

class OneSchedule;
class ScheduleEditPage;

// The selected device's schedule: up to five tasks in rows, added, edited or deleted in the
// editor and switched on or off in their row. Every change is written at once as exactly five
// slots (the listed tasks renumbered from 0, then empty tasks). It writes only after the list was
// read (a BLE read with status 0 or a cloud read that succeeded), so a failed read never leads to
// empty slots erasing the device's tasks; after a failed write it reads the list again.
class ScheduleSettingPage : public Runtime::Component {
public:
    static constexpr size_t MAX_SCHEDULE_COUNT = 5;
    static constexpr const char* BUNDLE = "home";
    static constexpr const char* TEMPLATE = "ScheduleSettingPage";
    static constexpr const char* NOT_LOADED_TOAST = "schedule_not_loaded";

    // ---- template members ----
    std::vector<std::string> modeKeys{"100094", "100095", "100096"};
    std::vector<std::string> modeStrs;
    std::vector<std::string> weekStrKeys{"100130", "100124", "100125", "100126",
                                         "100127", "100128", "100129"};
    std::vector<std::string> weekStr;
    std::vector<Runtime::WeakRef<OneSchedule>> scheduleItems;
    Runtime::WeakRef<ScheduleEditPage> scheduleEditPage;
    Runtime::WeakRef<Runtime::Button> addButton;
    Runtime::WeakRef<Runtime::Button> closeBtn;
    Runtime::WeakRef<Runtime::Object> noTip;
    // Set by the home page; runs when the page goes away.
    std::function<void()> OnPageClosed;

    static bool IsSettingPageActive();

    void ReadScheduleTasks();
    void SaveScheduleTasks();
    void OnScheduleTaskListReceived(const Bluetooth::Protocol::ScheduleTaskListResponse& response);
    static std::vector<Bluetooth::Protocol::ScheduleTask>
    FilterValidTasks(const std::vector<Bluetooth::Protocol::ScheduleTask>& tasks);
    void UpdateScheduleUI(const std::vector<Bluetooth::Protocol::ScheduleTask>& tasks);
    void RefreshScheduleItems();
    void BindItemClick(OneSchedule& item, int index);

    void OnAddButtonClick();
    void OnItemClick(int taskIndex);
    void OnTaskSaved(const Bluetooth::Protocol::ScheduleTask& task, int taskIndex);
    void OnTaskDeleted(int taskIndex);
    void OnSwitchValueChanged(int taskIndex, bool isOn);
    bool AddScheduleTask(const Bluetooth::Protocol::ScheduleTask& task);
    void RemoveScheduleTask(int index);

    std::string GetModeText(Bluetooth::Protocol::ScheduleTaskMode mode) const;
    std::string GetRepeatText(uint8_t repeat) const;
    static std::string ToModeString(Bluetooth::Protocol::ScheduleTaskMode mode);
    // The five slots a save writes for these tasks.
    static std::vector<Bluetooth::Protocol::ScheduleTask>
    Slots(const std::vector<Bluetooth::Protocol::ScheduleTask>& tasks);

    const std::vector<Bluetooth::Protocol::ScheduleTask>& GetScheduleTasks() const { return _scheduleTasks; }
    // True once a read has succeeded: only then may the page write.
    bool IsLoaded() const { return _loaded; }
    void ClosePage();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void LoadLocalizedStrings();
    void BindAddButton();
    void ShowAddButton();
    void Leave();
    Runtime::Task<> ReadFromCloud();
    Runtime::Task<> SaveThroughRelay(std::vector<Bluetooth::Protocol::ScheduleTask> slots);

    std::vector<Bluetooth::Protocol::ScheduleTask> _scheduleTasks;
    bool _loaded = false;
    bool _active = false;
    Runtime::Subscription _listSubscription;
    std::shared_ptr<SettingPath::Busy> _readBusy;
    Runtime::Logger _log{"ScheduleSettingPage"};
};

} // namespace Zove::UI::Pages
