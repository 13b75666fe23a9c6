#include "UI/Pages/HomePage/MessagePageComponents.h"

#include "Runtime/Object.h"
#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/Switch.h"
#include "UI/Components/VerticalScrollLoader.h"
#include "UI/Pages/HomePage/MessageListPage.h"
#include "UI/Pages/HomePage/MessageTypeListPage.h"

namespace Zove::UI::Pages {

void MessagePageComponents::RegisterAll(Runtime::ComponentRegistry& r) {
    if (r.Find("MessageTypeListPage"))
        return;
    Runtime::ComponentFields<MessageTypeListPage>()
        .Field("typeButtons", &MessageTypeListPage::typeButtons)
        .Field("redPoints", &MessageTypeListPage::redPoints)
        .Field("emailMessage", &MessageTypeListPage::emailMessage)
        .Field("messageListPageTemplate", &MessageTypeListPage::messageListPageTemplate)
        .Field("back", &MessageTypeListPage::back)
        .RegisterIn(r, "MessageTypeListPage");
    Runtime::ComponentFields<MessageListPage>()
        .Field("scrollLoader", &MessageListPage::scrollLoader)
        .Field("contentParent", &MessageListPage::contentParent)
        .Field("messageItemTemplate", &MessageListPage::messageItemTemplate)
        .Field("emptyTip", &MessageListPage::emptyTip)
        .Field("titleText", &MessageListPage::titleText)
        .Field("back", &MessageListPage::back)
        .RegisterIn(r, "MessageListPage");
    Runtime::ComponentFields<OneMessage>()
        .Field("titleText", &OneMessage::titleText)
        .Field("contentText", &OneMessage::contentText)
        .Field("createTimeText", &OneMessage::createTimeText)
        .Field("unReadPoint", &OneMessage::unReadPoint)
        .RegisterIn(r, "OneMessage");
}

} // namespace Zove::UI::Pages
