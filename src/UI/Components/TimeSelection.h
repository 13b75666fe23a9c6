#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"

#include <functional>
#include <string>

class NumPicker;

namespace Runtime {
class Button;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {

// The time dialog: an hour and a minute wheel, an "HH:MM" read-out, a title set by the caller,
// confirm and cancel. Used once: confirm hands hour and minute over and destroys the dialog,
// cancel only destroys it.
class TimeSelection : public Runtime::Component {
public:
    Runtime::WeakRef<Runtime::Text> title;
    Runtime::WeakRef<NumPicker> hourPicker;
    Runtime::WeakRef<NumPicker> minutePicker;
    Runtime::WeakRef<Runtime::Text> timeText;
    Runtime::WeakRef<Runtime::Button> confirmButton;
    Runtime::WeakRef<Runtime::Button> cancelButton;
    std::function<void(int, int)> onConfirm;
    int selectedHour = 0;
    int selectedMinute = 0;

    void Init(int hour, int minute, std::function<void(int, int)> onConfirmAction);
    void OnHourChange(int hour);
    void OnMinuteChange(int minute);
    void OnConfirmClick();
    void OnCancelClick();

    // "08:05".
    static std::string Format(int hour, int minute);

private:
    void ShowTime();
};

} // namespace Zove::UI::Components
