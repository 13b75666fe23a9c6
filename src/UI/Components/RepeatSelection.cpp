/*
 * Lets the user toggle days in a shared list, with the button index as the day number, and shows
 * the choice as sprites and as one line of text. Init makes sure there is a list, which Has,
 * OnButtonClick and UpdateText dereference without a check. A click edits the list, then refreshes
 * its button and the text. ToBits and FromBits convert such a list to and from a byte.
 */
#include "UI/Components/RepeatSelection.h"

#include "Managers/LanguageManager.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Text.h"

#include <algorithm>

namespace Zove::UI::Components {

namespace {

// Falls back to the key itself when there is no language manager.
std::string Lookup(const std::string& key) {
    auto* languages = Managers::LanguageManager::Instance();
    return languages ? languages->GetLanguage(key) : key;
}

} // namespace

uint8_t RepeatSelection::ToBits(const std::vector<int>& days) {
    uint8_t bits = 0;
    for (int d : days) {
        // Day 0 takes bit 6 and days 1 to 6 take bits 0 to 5, so {0, 1, 3} gives 0x45. Other
        // numbers are ignored and duplicates merge.
        if (d == 0)
            bits |= 0x40;
        else if (d >= 1 && d <= 6)
            bits |= static_cast<uint8_t>(1u << (d - 1));
    }
    return bits;
}

std::vector<int> RepeatSelection::FromBits(uint8_t bits) {
    std::vector<int> days;
    // Tested first so that the list comes out ascending: 0x45 gives {0, 1, 3}. Bit 7 is ignored.
    if (bits & 0x40)
        days.push_back(0);
    for (int d = 1; d <= 6; ++d)
        if (bits & (1u << (d - 1)))
            days.push_back(d);
    return days;
}

void RepeatSelection::Init(Days days, std::function<void(Days, const std::string&)> onConfirm) {
    for (const auto& key : weekStrKeys)
        weekStr.push_back(Lookup(key));
    for (const auto& key : shortWeekStrKeys)
        shortWeekStr.push_back(Lookup(key));
    dailyStr = Lookup(dailyKey);

    // The list held before is emptied, unless it is the caller's own list handed in again.
    if (!days)
        days = std::make_shared<std::vector<int>>();
    if (selectedDays && selectedDays != days)
        selectedDays->clear();
    // Clicks edit this list directly, so the caller sees them before confirming, and cancelling
    // does not undo them. It must be set before ShowButton, which reads it through Has.
    selectedDays = std::move(days);

    for (size_t i = 0; i < repeatButtons.size(); ++i) {
        auto* button = repeatButtons[i].Get();
        if (!button)
            continue;
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener(Guard([this, i] { OnButtonClick(static_cast<int>(i)); }));
        ShowButton(i);
        if (auto* label = button->GetObject().GetComponentInChildren<Runtime::Text>(true);
            label && i < shortWeekStr.size())
            label->text = shortWeekStr[i];
    }

    OnConfirm = std::move(onConfirm);
    if (auto* b = confirmButton.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this] {
            // Copied so that the callback may assign OnConfirm while it runs.
            auto confirm = OnConfirm;
            if (confirm)
                confirm(selectedDays, repeatText ? repeatText->text : std::string());
            Runtime::Object::Destroy(&GetObject());
        }));
    }
    if (auto* b = cancelButton.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this] { Runtime::Object::Destroy(&GetObject()); }));
    }
    UpdateText();
}

bool RepeatSelection::Has(int index) const {
    return std::find(selectedDays->begin(), selectedDays->end(), index) != selectedDays->end();
}

void RepeatSelection::OnButtonClick(int index) {
    auto& days = *selectedDays;
    if (auto it = std::find(days.begin(), days.end(), index); it != days.end())
        days.erase(it);
    else
        days.push_back(index);
    if (index >= 0)
        ShowButton(static_cast<size_t>(index));
    // Sorting puts the names in the text in day order, whatever the order of the clicks.
    std::sort(days.begin(), days.end());
    UpdateText();
}

void RepeatSelection::ShowButton(size_t index) {
    if (index >= repeatButtons.size())
        return;
    auto* button = repeatButtons[index].Get();
    if (!button)
        return;
    // The target graphic may be something other than an Image; the button's own Image is used
    // then.
    auto* image = dynamic_cast<Runtime::Image*>(button->TargetGraphic());
    if (!image)
        image = button->GetComponent<Runtime::Image>();
    const size_t look = Has(static_cast<int>(index)) ? 1 : 0;
    if (image && look < repeatSprites.size())
        image->sprite = repeatSprites[look];
}

void RepeatSelection::UpdateText() {
    auto* text = repeatText.Get();
    if (!text)
        return;
    const auto& days = *selectedDays;
    // Only the count is tested, which relies on distinct days; a click adds a day only if it is
    // absent.
    if (days.size() == 7) {
        text->text = dailyStr;
        return;
    }
    std::string joined;
    for (int d : days) {
        if (d < 0 || static_cast<size_t>(d) >= weekStr.size())
            continue;
        if (!joined.empty())
            joined += ",";
        joined += weekStr[static_cast<size_t>(d)];
    }
    text->text = joined;
}

} // namespace Zove::UI::Components
