/*
 * Turns a pointer click into onClick, unless the button isn't interactable.
 */
#include "Runtime/UI/Button.h"

namespace Runtime {

void Button::OnPointerClick(PointerEventData&) {
    if (IsInteractable())
        onClick.Invoke();
}

} // namespace Runtime
