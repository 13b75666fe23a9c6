#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"

#include <functional>

namespace Runtime {
class Button;
}

namespace Zove::UI::Components {

// The confirm/cancel dialog of a template. Code only binds what the two buttons do; the dialog
// neither shows nor closes itself.
class WindowTipCtrl : public Runtime::Component {
public:
    Runtime::WeakRef<Runtime::Button> confirmButton;
    Runtime::WeakRef<Runtime::Button> cancelButton;

    // Replaces what code bound to the buttons before (the template's own bindings stay); an
    // empty action leaves its button with the template's bindings only.
    void Init(std::function<void()> confirmAction, std::function<void()> cancelAction);
};

} // namespace Zove::UI::Components
