/*
 * Carries the chosen hour and minute from two pickers to a read-out and, on confirm, to the
 * caller. Each picker reports to its own handler, which stores the number and rewrites the whole
 * text. Init has to run first, as it binds pickers and buttons.
 */
#include "UI/Components/TimeSelection.h"

#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/NumPicker.h"

#include <fmt/format.h>

namespace Zove::UI::Components {

namespace {

std::string TwoDigits(int n) {
    // Only 0 to 9 get a leading zero: 5 gives 05, while 12 and -1 are printed as they are.
    return n >= 0 && n <= 9 ? fmt::format("0{}", n) : std::to_string(n);
}

} // namespace

std::string TimeSelection::Format(int hour, int minute) {
    return TwoDigits(hour) + ":" + TwoDigits(minute);
}

void TimeSelection::Init(int hour, int minute, std::function<void(int, int)> onConfirmAction) {
    if (auto* h = hourPicker.Get())
        h->Init(hour, Guard([this](int v) { OnHourChange(v); }));
    if (auto* m = minutePicker.Get())
        m->Init(minute, Guard([this](int v) { OnMinuteChange(v); }));
    onConfirm = std::move(onConfirmAction);
    selectedHour = hour;
    selectedMinute = minute;
    if (auto* b = confirmButton.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this] { OnConfirmClick(); }));
    }
    if (auto* b = cancelButton.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this] { OnCancelClick(); }));
    }
    // Fills the read-out from the start values without relying on the pickers to report them.
    OnHourChange(hour);
    OnMinuteChange(minute);
}

void TimeSelection::OnHourChange(int hour) {
    selectedHour = hour;
    ShowTime();
}

void TimeSelection::OnMinuteChange(int minute) {
    selectedMinute = minute;
    ShowTime();
}

void TimeSelection::ShowTime() {
    if (auto* t = timeText.Get())
        t->text = Format(selectedHour, selectedMinute);
}

void TimeSelection::OnConfirmClick() {
    // The copy stays intact if the call replaces onConfirm.
    auto confirm = onConfirm;
    if (confirm)
        confirm(selectedHour, selectedMinute);
    Runtime::Object::Destroy(&GetObject());
}

void TimeSelection::OnCancelClick() {
    Runtime::Object::Destroy(&GetObject());
}

} // namespace Zove::UI::Components
