/*
 * Keeps the pressed state of a widget: a press counts only while it is interactable, but a release
 * clears it regardless, so losing interactability in mid-press does not block the reset.
 */
#include "Runtime/UI/Selectable.h"

#include "Runtime/Object.h"
#include "Runtime/UI/Graphic.h"

namespace Runtime {

void Selectable::Awake() {
    if (!_targetGraphic)
        if (auto* graphic = GetComponent<Graphic>())
            SetTargetGraphic(graphic);
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
    _targetGraphic = graphic ? graphic->WeakAs<Graphic>() : WeakRef<Graphic>{};
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (IsInteractable())
        _pressed = true;
}

void Selectable::OnPointerUp(PointerEventData&) {
    _pressed = false;
}

} // namespace Runtime
