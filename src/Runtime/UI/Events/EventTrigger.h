#pragma once

#include "Runtime/Component.h"
#include "Runtime/UI/Events/EventHandlers.h"
#include "Runtime/UI/Events/UIEvent.h"

#include <array>

namespace Runtime {

enum class EventTriggerType { PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag, Scroll };

// Per-object pointer event bindings, as templates set them (a slider's press, drag and
// release bound to methods of its page). Like any drag handler it takes the drags of its
// object, so it is only put where they belong.
class EventTrigger : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IScrollHandler {
public:
    UIEvent<PointerEventData&>& On(EventTriggerType type) { return _events[static_cast<size_t>(type)]; }
    const UIEvent<PointerEventData&>& On(EventTriggerType type) const {
        return _events[static_cast<size_t>(type)];
    }

    void OnPointerDown(PointerEventData& d) override { On(EventTriggerType::PointerDown).Invoke(d); }
    void OnPointerUp(PointerEventData& d) override { On(EventTriggerType::PointerUp).Invoke(d); }
    void OnPointerClick(PointerEventData& d) override { On(EventTriggerType::PointerClick).Invoke(d); }
    void OnBeginDrag(PointerEventData& d) override { On(EventTriggerType::BeginDrag).Invoke(d); }
    void OnDrag(PointerEventData& d) override { On(EventTriggerType::Drag).Invoke(d); }
    void OnEndDrag(PointerEventData& d) override { On(EventTriggerType::EndDrag).Invoke(d); }
    void OnScroll(PointerEventData& d) override { On(EventTriggerType::Scroll).Invoke(d); }

private:
    std::array<UIEvent<PointerEventData&>, 7> _events;
};

} // namespace Runtime
