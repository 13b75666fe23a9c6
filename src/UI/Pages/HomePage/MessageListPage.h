#pragma once

#include "Managers/DataBase/DateTime.h"
#include "Managers/DataBase/MessageRecords.h"
#include "Managers/DataBase/PageRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"
#include "Runtime/UI/Events/UIEvent.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {
class Button;
class Object;
class Text;
} // namespace Runtime
namespace Zove::UI::Components {
class VerticalScrollLoader;
}

namespace Zove::UI::Pages {

// One message row: title, text, time in the phone's zone and an unread dot.
class OneMessage : public Runtime::Component {
public:
    Managers::MessageData messageData;
    Runtime::WeakRef<Runtime::Text> titleText;
    Runtime::WeakRef<Runtime::Text> contentText;
    Runtime::WeakRef<Runtime::Text> createTimeText;
    Runtime::WeakRef<Runtime::Object> unReadPoint;

    void Init(const Managers::MessageData& data);

    // "yyyy-MM-dd HH:mm:ss" of the instant in the phone's time zone ("" without one).
    static std::string LocalTimeText(const std::optional<Managers::DateTime>& time);
};

// The paged list of one kind of message, opened by the message centre.
class MessageListPage : public Runtime::Component {
public:
    static constexpr const char* DEVICE_TITLE = "100243";
    static constexpr const char* WARNING_TITLE = "100244";
    static constexpr const char* ANNOUNCEMENT_TITLE = "100245";

    Runtime::WeakRef<Components::VerticalScrollLoader> scrollLoader;
    Runtime::WeakRef<Runtime::Object> contentParent;
    Runtime::WeakRef<OneMessage> messageItemTemplate;
    Runtime::WeakRef<Runtime::Object> emptyTip;
    Runtime::WeakRef<Runtime::Text> titleText;
    Runtime::WeakRef<Runtime::Button> back;

    int pageSize = 20;
    float loadThreshold = 0.8f;
    std::vector<Managers::MessageData> messageList;
    int currentPage = 1;
    bool isLoading = false;
    bool hasMoreData = true;
    Managers::MessageType currentType = Managers::MessageType::device;

    void Init(Managers::MessageType type);
    void SetPageTitle(std::string_view typeName);
    void ClearMessageList();
    Runtime::Task<> LoadMessageList();
    Runtime::Task<std::optional<Managers::ResponseModels::MessageListResponse>>
    FetchMessageList(int page, int size, Managers::MessageType type);
    void OnScrollToLoad();
    void CreateMessageItem(const Managers::MessageData& message);
    void Back();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    // What one page brings: rows, the end of the list, the empty tip.
    void TakePage(const std::optional<Managers::ResponseModels::MessageListResponse>& result);
    void CompleteLoad();

    Runtime::UIEvent<>::ListenerId _loadListener{};
    bool _listening = false;
    Runtime::Logger _log{"MessageListPage"};
};

} // namespace Zove::UI::Pages
