/*
 * Passes the three stages of a drag to whichever home page instance exists at that moment, looked
 * up afresh for each event; with none, the event is dropped. Only the vertical movement is handed
 * on.
 */
#include "UI/Pages/HomePage/HomePagePullRefreshTrigger.h"

#include "Runtime/UI/Events/PointerEventData.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"

namespace Zove::UI::Components {

void HomePagePullRefreshTrigger::OnBeginDrag(Runtime::PointerEventData&) {
    if (auto* page = Pages::HomePageCtrl::Instance())
        page->OnPullRefreshBeginDrag();
}

void HomePagePullRefreshTrigger::OnDrag(Runtime::PointerEventData& data) {
    if (auto* page = Pages::HomePageCtrl::Instance())
        page->OnPullRefreshDrag(data.delta.y);
}

void HomePagePullRefreshTrigger::OnEndDrag(Runtime::PointerEventData&) {
    if (auto* page = Pages::HomePageCtrl::Instance())
        page->OnPullRefreshEndDrag();
}

} // namespace Zove::UI::Components
