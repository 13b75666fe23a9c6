#include "UI/Pages/HomePage/ScheduleSetting/OneSchedule.h"

#include "Runtime/UI/Image.h"
#include "Runtime/UI/Sprite.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/Switch.h"

#include <fmt/format.h>

namespace Zove::UI::Pages {

void OneSchedule::Init(int taskIndex, const Bluetooth::Protocol::ScheduleTask& task,
                       const std::string& modeText, const std::string& repeatText,
                       std::function<void(int, bool)> onSwitchChanged, std::function<void(int)> onClick,
                       std::function<void(int)> onDelete) {
    _taskIndex = taskIndex;
    _onSwitchChanged = std::move(onSwitchChanged);
    _onClick = std::move(onClick);
    _onDelete = std::move(onDelete);
    if (auto* t = timeText.Get())
        t->text = TimeText(task);
    const auto mode = static_cast<size_t>(task.Mode);
    if (auto* image = modeImg.Get(); image && mode < modeSprites.size() && modeSprites[mode])
        image->sprite = modeSprites[mode];
    if (auto* t = modeAndRepeatText.Get())
        t->text = repeatText.empty() ? modeText : modeText + " | " + repeatText;
    if (auto* s = isOnSwitch.Get())
        s->Init(task.Enabled, Guard([this](bool on) { OnSwitchClicked(on); }));
    UpdateColors(task.Enabled);
}

void OneSchedule::OnSwitchClicked(bool isOn) {
    UpdateColors(isOn);
    if (_onSwitchChanged)
        _onSwitchChanged(_taskIndex, isOn);
}

std::string OneSchedule::TimeText(const Bluetooth::Protocol::ScheduleTask& task) {
    return fmt::format("{:02}:{:02} - {:02}:{:02}", task.StartHour, task.StartMinute, task.EndHour,
                       task.EndMinute);
}

void OneSchedule::UpdateColors(bool enabled) {
    const size_t look = enabled ? 1 : 0;
    if (look >= statusColors.size())
        return;
    if (auto* t = timeText.Get())
        t->color = statusColors[look];
    if (auto* t = modeAndRepeatText.Get())
        t->color = statusColors[look];
    if (auto* image = modeImg.Get())
        image->color = statusColors[look];
}

} // namespace Zove::UI::Pages
