#pragma once

#include "Runtime/Lifetime.h"
#include "Runtime/UI/Button.h"
#include "UI/Components/ToastUI.h"

#include <functional>
#include <utility>

namespace Zove::UI::Pages::DeviceInfoSteps {

// Literal keys decay to pointers here, so coroutine frames hold no array temporaries.
inline void Toast(const char* key) {
    Components::ToastUI::Show(key);
}

// The button runs only this action from code (its template bindings stay).
inline void Rebind(const Runtime::WeakRef<Runtime::Button>& button, std::function<void()> action) {
    if (auto* b = button.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(std::move(action));
    }
}

} // namespace Zove::UI::Pages::DeviceInfoSteps
