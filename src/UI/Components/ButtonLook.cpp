/*
 * Polls the button every frame and repaints when the state differs from the stored one. Start
 * applies the state unconditionally: _state begins as Normal, so Update alone would never paint a
 * button at rest.
 */
#include "UI/Components/ButtonLook.h"

#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"

namespace Zove::UI::Components {

ButtonLook::State ButtonLook::Read() const {
    auto* button = GetComponent<Runtime::Button>();
    if (!button)
        return State::Normal;
    // Disabled is tested before pressed, so a button switched off under a finger shows the
    // disabled colours at full size.
    if (!button->interactable)
        return State::Disabled;
    return button->IsPressed() ? State::Pressed : State::Normal;
}

void ButtonLook::Start() {
    Apply(Read());
}

void ButtonLook::Update() {
    const State now = Read();
    if (now != _state)
        Apply(now);
}

void ButtonLook::Apply(State state) {
    _state = state;
    if (auto* image = fill.Get())
        image->color = state == State::Disabled  ? disabledColor
                       : state == State::Pressed ? pressedColor
                                                 : normalColor;
    if (auto* text = label.Get())
        text->color = state == State::Disabled ? labelDisabledColor : labelColor;
    if (auto* rect = GetComponent<Runtime::RectTransform>()) {
        const float s = state == State::Pressed ? pressedScale : 1.f;
        rect->localScale = {s, s, 1.f};
    }
}

} // namespace Zove::UI::Components
