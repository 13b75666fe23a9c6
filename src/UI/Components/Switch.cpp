/*
 * Keeps a flag and the sprite that shows it in step, flipping on a tap and reporting the new
 * state. Init has to run first, since it finds the image and binds the button.
 */
#include "UI/Components/Switch.h"

#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Sprite.h"

namespace Zove::UI::Components {

void Switch::Init(bool on, std::function<void(bool)> onClickAction) {
    isOn = on;
    auto* own = GetComponent<Runtime::Image>();
    // A child's image is used only when the widget has none itself.
    if (!own)
        own = GetObject().GetComponentInChildren<Runtime::Image>(true);
    image = own ? own->WeakAs<Runtime::Image>() : Runtime::WeakRef<Runtime::Image>{};
    auto* b = GetComponent<Runtime::Button>();
    button = b ? b->WeakAs<Runtime::Button>() : Runtime::WeakRef<Runtime::Button>{};
    if (b) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this] { OnClickSwitch(); }));
    }
    Show();
    onClick = std::move(onClickAction);
}

void Switch::OnClickSwitch() {
    isOn = !isOn;
    Show();
    // Called last, so a SetValue from inside the callback decides the final state and picture.
    if (onClick)
        onClick(isOn);
}

void Switch::SetValue(bool on) {
    isOn = on;
    Show();
}

void Switch::Show() {
    const size_t index = isOn ? 1 : 0;
    if (auto* i = image.Get(); i && index < sprites.size())
        i->sprite = sprites[index];
}

} // namespace Zove::UI::Components
