#pragma once

#include "Runtime/Component.h"
#include "Runtime/UI/Events/EventHandlers.h"

namespace Zove::UI::Components {

// On the home page's scroll area: hands the pointer's drags to the live home page.
class HomePagePullRefreshTrigger : public Runtime::Component,
                                   public Runtime::IBeginDragHandler,
                                   public Runtime::IDragHandler,
                                   public Runtime::IEndDragHandler {
public:
    void OnBeginDrag(Runtime::PointerEventData& data) override;
    void OnDrag(Runtime::PointerEventData& data) override;
    void OnEndDrag(Runtime::PointerEventData& data) override;
};

} // namespace Zove::UI::Components
