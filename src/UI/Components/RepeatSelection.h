#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Runtime {
class Button;
class Sprite;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {

// The weekday dialog: seven day buttons (index 0 Sunday, 1 Monday ... 6 Saturday) showing
// repeatSprites [0] off or [1] on, a read-out of the chosen days, confirm and cancel. It works on
// the caller's own list, shared: the toggles change it and confirm hands the same list back.
// Used once: confirm and cancel destroy the dialog.
class RepeatSelection : public Runtime::Component {
public:
    using Days = std::shared_ptr<std::vector<int>>;

    std::vector<Runtime::WeakRef<Runtime::Button>> repeatButtons;
    std::vector<std::shared_ptr<Runtime::Sprite>> repeatSprites;
    Days selectedDays = std::make_shared<std::vector<int>>();
    std::vector<std::string> weekStrKeys{"100130", "100124", "100125", "100126",
                                         "100127", "100128", "100129"};
    std::vector<std::string> weekStr;
    std::vector<std::string> shortWeekStrKeys{"100137", "100131", "100132", "100133",
                                              "100134", "100135", "100136"};
    std::vector<std::string> shortWeekStr;
    std::string dailyKey = "100138";
    std::string dailyStr;
    Runtime::WeakRef<Runtime::Button> confirmButton;
    Runtime::WeakRef<Runtime::Button> cancelButton;
    Runtime::WeakRef<Runtime::Text> repeatText;
    std::function<void(Days, const std::string&)> OnConfirm;

    void Init(Days days, std::function<void(Days, const std::string&)> onConfirm);
    void OnButtonClick(int index);
    void UpdateText();

    // The schedule's weekday bits: Monday 0x01 ... Saturday 0x20, Sunday 0x40; day index 0 is
    // Sunday. Indexes outside 0..6 are left out.
    static uint8_t ToBits(const std::vector<int>& days);
    // The indexes of the set bits, ascending.
    static std::vector<int> FromBits(uint8_t bits);

private:
    void ShowButton(size_t index);
    bool Has(int index) const;
};

} // namespace Zove::UI::Components
