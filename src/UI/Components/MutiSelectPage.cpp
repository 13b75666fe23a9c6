/*
 * Binds the buttons of a sheet to one selected index and paints each option by comparing its
 * position with that index. Init stores the callbacks and the starting index before its first
 * paint; later clicks move the index through OnClickOption. Confirm reports the index and destroys
 * the object, while Cancel destroys it without calling back.
 */
#include "UI/Components/MutiSelectPage.h"

#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Graphic.h"
#include "Runtime/UI/Text.h"

namespace Zove::UI::Components {

void MutiSelectPage::Init(int selectedIndex, std::function<void(int)> onConfirmAction,
                          std::function<void(int)> onClickAction) {
    // Replaced rather than added, like every other widget's buttons, so a second Init cannot
    // confirm twice.
    if (auto* b = confirmBtn.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this] { Confirm(); }));
    }
    if (auto* b = cancelBtn.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this] { Cancel(); }));
    }
    onConfirm = std::move(onConfirmAction);
    onClick = std::move(onClickAction);
    nowSelectedIndex = selectedIndex;
    for (size_t i = 0; i < options.size(); ++i) {
        auto* option = options[i].Get();
        if (!option)
            continue;
        option->onClick.RemoveAllListeners();
        option->onClick.AddListener(Guard([this, i] { OnClickOption(static_cast<int>(i)); }));
    }
    Paint();
}

void MutiSelectPage::OnClickOption(int index) {
    // Runs before the index is updated, so a callback that reads nowSelectedIndex still sees the
    // previous choice.
    if (onClick)
        onClick(index);
    if (index == nowSelectedIndex)
        return;
    nowSelectedIndex = index;
    Paint();
}

void MutiSelectPage::Confirm() {
    const int chosen = nowSelectedIndex;
    // The local copy keeps the running function alive even if the callback assigns a new
    // onConfirm.
    auto confirm = onConfirm;
    if (confirm)
        confirm(chosen);
    Runtime::Object::Destroy(&GetObject());
}

void MutiSelectPage::Cancel() {
    Runtime::Object::Destroy(&GetObject());
}

void MutiSelectPage::Paint() {
    for (size_t i = 0; i < options.size(); ++i) {
        auto* option = options[i].Get();
        if (!option)
            continue;
        // A colour missing from a list is left as it was: with one text colour, unselected options
        // are painted and the selected one is skipped.
        const size_t look = static_cast<int>(i) == nowSelectedIndex ? 1 : 0;
        if (look < textColors.size())
            if (auto* text = option->GetObject().GetComponentInChildren<Runtime::Text>(true))
                text->color = textColors[look];
        if (look < bgColors.size())
            if (auto* bg = option->TargetGraphic())
                bg->color = bgColors[look];
    }
}

} // namespace Zove::UI::Components
