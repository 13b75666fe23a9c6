#pragma once

#include "Bluetooth/Protocol/ScheduleTask.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/UI/Color.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Runtime {
class Image;
class Sprite;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {
class Switch;
}

namespace Zove::UI::Pages {

// One row of the schedule list: the time window, the mode's icon, the mode and weekdays, and a
// switch that turns the task on or off.
class OneSchedule : public Runtime::Component {
public:
    // [0] a disabled task, [1] an enabled one.
    std::vector<Runtime::Color> statusColors;
    Runtime::WeakRef<Runtime::Text> timeText;
    Runtime::WeakRef<Runtime::Image> modeImg;
    std::vector<std::shared_ptr<Runtime::Sprite>> modeSprites;
    Runtime::WeakRef<Runtime::Text> modeAndRepeatText;
    Runtime::WeakRef<Components::Switch> isOnSwitch;

    void Init(int taskIndex, const Bluetooth::Protocol::ScheduleTask& task, const std::string& modeText,
              const std::string& repeatText, std::function<void(int, bool)> onSwitchChanged,
              std::function<void(int)> onClick, std::function<void(int)> onDelete);
    void OnSwitchClicked(bool isOn);
    int GetTaskIndex() const { return _taskIndex; }
    void SetTaskIndex(int index) { _taskIndex = index; }

    // "08:00 - 12:00".
    static std::string TimeText(const Bluetooth::Protocol::ScheduleTask& task);
    // The weekdays of the schedule bits, Sunday first, joined by ", " (`dayText(0)` is Sunday's);
    // "" without any, the every-day text for 0x7F.
    static std::string RepeatText(uint8_t repeat, const std::function<std::string(size_t)>& dayText);

private:
    void UpdateColors(bool enabled);

    int _taskIndex = -1;
    std::function<void(int, bool)> _onSwitchChanged;
    std::function<void(int)> _onClick;
    std::function<void(int)> _onDelete;
};

} // namespace Zove::UI::Pages
