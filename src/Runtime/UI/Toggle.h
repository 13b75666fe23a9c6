#pragma once

#include "Runtime/Lifetime.h"
#include "Runtime/UI/Events/UIEvent.h"
#include "Runtime/UI/Selectable.h"

namespace Runtime {

class Graphic;

// An on/off switch: a tap flips it. Its check graphic is shown only while it is on.
class Toggle : public Selectable, public IPointerClickHandler {
public:
    UIEvent<bool> onValueChanged;

    bool IsOn() const { return _isOn; }
    // Raises onValueChanged when the state changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    Graphic* CheckGraphic() const { return _graphic.Get(); }
    void SetCheckGraphic(Graphic* graphic);

    void OnPointerClick(PointerEventData& data) override;

private:
    void ShowState();

    bool _isOn = false;
    WeakRef<Graphic> _graphic;
};

} // namespace Runtime
