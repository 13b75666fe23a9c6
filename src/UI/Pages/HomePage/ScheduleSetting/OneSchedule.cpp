/*
 * Fills one row of the schedule list from a task and reports switch changes to the row's owner.
 * Init stores the index and callbacks and then paints the row; a later toggle goes through
 * OnSwitchClicked, which recolours the row before passing on the stored index. The two text
 * formatters are static and keep no state, so they work without a row.
 */
#include "UI/Pages/HomePage/ScheduleSetting/OneSchedule.h"

#include "Managers/LanguageManager.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Sprite.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/Switch.h"
#include "UI/Pages/SettingPath.h"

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
    // The mode's number is the index into modeSprites. With no sprite for it, the image keeps what
    // it showed before, which matters when a row is filled again for another task.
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

// For example, 0x41 has the bits 0x40 and 0x01, so it gives Sunday's text, then ", ", then
// Monday's.
std::string OneSchedule::RepeatText(uint8_t repeat, const std::function<std::string(size_t)>& dayText) {
    // Sunday first, as the pickers number the days.
    static constexpr uint8_t DAY_BITS[] = {0x40, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
    if (repeat == 0)
        return "";
    if (repeat == 0x7F)
        return Managers::LanguageManager::Instance() ? SettingPath::Text("100138") : "Everyday";
    std::string out;
    for (size_t day = 0; day < 7; ++day) {
        if (!(repeat & DAY_BITS[day]))
            continue;
        if (!out.empty())
            out += ", ";
        out += dayText(day);
    }
    return out;
}

void OneSchedule::UpdateColors(bool enabled) {
    const size_t look = enabled ? 1 : 0;
    // With fewer than two colours set, an enabled row keeps its present colours instead of reading
    // past the end.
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
