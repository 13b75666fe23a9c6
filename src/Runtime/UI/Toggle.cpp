/*
 * Keeps a switch's state and its check graphic in step: a change of either ends in ShowState,
 * while the event is raised by SetIsOn alone.
 */
#include "Runtime/UI/Toggle.h"

#include "Runtime/UI/Graphic.h"

namespace Runtime {

void Toggle::SetIsOn(bool on) {
    if (on == _isOn)
        return;
    // State and graphic change first, so listeners already see the new value.
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    _isOn = on;
    ShowState();
}

void Toggle::SetCheckGraphic(Graphic* graphic) {
    _graphic = graphic ? graphic->WeakAs<Graphic>() : WeakRef<Graphic>{};
    ShowState();
}

void Toggle::ShowState() {
    if (auto* g = _graphic.Get())
        g->SetEnabled(_isOn);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (IsInteractable())
        SetIsOn(!_isOn);
}

} // namespace Runtime
