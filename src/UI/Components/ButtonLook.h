#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/UI/Color.h"

namespace Runtime {
class Image;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {

// The look of a button of the building blocks: its fill and label colours at rest, pressed and
// disabled (not interactable), and the slight shrink while a finger holds it. It follows the
// button of its own object every frame and touches nothing while the state stays.
class ButtonLook : public Runtime::Component {
public:
    Runtime::WeakRef<Runtime::Image> fill;
    Runtime::WeakRef<Runtime::Text> label;
    Runtime::Color normalColor;
    Runtime::Color pressedColor;
    Runtime::Color disabledColor;
    Runtime::Color labelColor;
    Runtime::Color labelDisabledColor;
    float pressedScale = 0.96f;

    enum class State { Normal, Pressed, Disabled };
    State CurrentState() const { return _state; }

protected:
    void Start() override;
    void Update() override;

private:
    State Read() const;
    void Apply(State state);

    State _state = State::Normal;
};

} // namespace Zove::UI::Components
