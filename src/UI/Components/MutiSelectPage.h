#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/UI/Color.h"

#include <functional>
#include <vector>

namespace Runtime {
class Button;
}

namespace Zove::UI::Components {

// A single-choice sheet: option buttons, one highlighted (text and background colours [0]
// normal, [1] selected), confirm and cancel. Used once: confirm hands the choice over and
// destroys the sheet, cancel only destroys it. The segmented choice of the building blocks is
// the same widget without confirm and cancel.
class MutiSelectPage : public Runtime::Component {
public:
    std::vector<Runtime::WeakRef<Runtime::Button>> options;
    std::vector<Runtime::Color> textColors;
    std::vector<Runtime::Color> bgColors;
    int nowSelectedIndex = -1;
    std::function<void(int)> onConfirm;
    std::function<void(int)> onClick;
    Runtime::WeakRef<Runtime::Button> confirmBtn;
    Runtime::WeakRef<Runtime::Button> cancelBtn;

    // An index outside the options highlights nothing. Replaces what code bound before.
    void Init(int selectedIndex, std::function<void(int)> onConfirmAction,
              std::function<void(int)> onClickAction);
    // Calls onClick every time; repaints only when the choice changes.
    void OnClickOption(int index);
    void Confirm();
    void Cancel();

private:
    void Paint();
};

} // namespace Zove::UI::Components
