#pragma once

#include "Runtime/UI/Events/UIEvent.h"
#include "Runtime/UI/Selectable.h"

namespace Runtime {

// A tap target. Its click event keeps the template's bindings apart from the listeners that
// code adds: onClick.RemoveAllListeners() drops only the latter.
class Button : public Selectable, public IPointerClickHandler {
public:
    UIEvent<> onClick;

    void OnPointerClick(PointerEventData& data) override;
};

} // namespace Runtime
