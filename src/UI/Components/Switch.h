#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"

#include <functional>
#include <memory>
#include <vector>

namespace Runtime {
class Button;
class Image;
class Sprite;
} // namespace Runtime

namespace Zove::UI::Components {

// An on/off toggle drawn with two sprites ([0] off, [1] on). A tap flips it and then tells the
// page; SetValue puts it back (a refused change) without telling anyone. No animation.
class Switch : public Runtime::Component {
public:
    std::vector<std::shared_ptr<Runtime::Sprite>> sprites;
    bool isOn = false;
    std::function<void(bool)> onClick;
    Runtime::WeakRef<Runtime::Image> image;
    Runtime::WeakRef<Runtime::Button> button;

    // Shows the state without calling back; replaces what code bound to the button before.
    void Init(bool on, std::function<void(bool)> onClickAction);
    void OnClickSwitch();
    void SetValue(bool on);

private:
    void Show();
};

} // namespace Zove::UI::Components
