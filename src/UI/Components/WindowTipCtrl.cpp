/*
 * Binds one action to each of the two dialog buttons through a shared helper that accepts a
 * missing button.
 */
#include "UI/Components/WindowTipCtrl.h"

#include "Runtime/UI/Button.h"

namespace Zove::UI::Components {

namespace {

void Bind(Runtime::Button* button, std::function<void()> action) {
    if (!button)
        return;
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([action = std::move(action)] {
        // Calling an empty std::function throws, so it is tested at click time.
        if (action)
            action();
    });
}

} // namespace

void WindowTipCtrl::Init(std::function<void()> confirmAction, std::function<void()> cancelAction) {
    Bind(confirmButton.Get(), std::move(confirmAction));
    Bind(cancelButton.Get(), std::move(cancelAction));
}

} // namespace Zove::UI::Components
