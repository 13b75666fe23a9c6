#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/UI/Events/EventHandlers.h"

namespace Runtime {

class Graphic;

// The common part of the interactive widgets: whether the user may use it, the graphic that
// takes its taps, and whether a pointer holds it down.
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    bool interactable = true;

    Graphic* TargetGraphic() const { return _targetGraphic.Get(); }
    void SetTargetGraphic(Graphic* graphic);
    // Active, enabled and interactable.
    bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
    bool IsPressed() const { return _pressed; }

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;

protected:
    // A widget added at run time takes the graphic of its own object.
    void Awake() override;
    void OnDisable() override { _pressed = false; }

private:
    WeakRef<Graphic> _targetGraphic;
    bool _pressed = false;
};

} // namespace Runtime
