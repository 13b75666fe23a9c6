#include "UI/Pages/HomePage/MessageListPage.h"

#include "Managers/DataBase/JsonRecord.h"
#include "Managers/LanguageManager.h"
#include "Managers/MultiLanguageText.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/VerticalScrollLoader.h"
#include "UI/Pages/HomePage/MessageTypeListPage.h"
#include "UI/UIManager.h"

#include <chrono>
#include <ctime>
#include <exception>
#include <fmt/format.h>

namespace Zove::UI::Pages {

namespace {

using Managers::MessageData;
using Managers::MessageType;
using Managers::ResponseModels::AnnouncementListResponse;
using Managers::ResponseModels::MessageListResponse;

} // namespace

// ---------------------------------------------------------------- row

std::string OneMessage::LocalTimeText(const std::optional<Managers::DateTime>& time) {
    if (!time)
        return {};
    const std::time_t seconds = static_cast<std::time_t>(
        std::chrono::floor<std::chrono::seconds>(time->utc).time_since_epoch().count());
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return {};
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1,
                       local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

void OneMessage::Init(const MessageData& data) {
    messageData = data;
    if (auto* t = titleText.Get())
        t->text = data.title.value_or("");
    if (auto* t = contentText.Get())
        t->text = data.content.value_or("");
    if (auto* t = createTimeText.Get())
        t->text = LocalTimeText(data.create_at);
    if (auto* dot = unReadPoint.Get())
        dot->SetActive(!data.is_read);
}

// ---------------------------------------------------------------- list page

void MessageListPage::Init(MessageType type) {
    currentType = type;
    SetPageTitle(ToString(type));
    if (auto* loader = scrollLoader.Get()) {
        loader->triggerThreshold = loadThreshold;
        if (_listening)
            loader->onLoadTriggered.RemoveListener(_loadListener);
        _loadListener = loader->onLoadTriggered.AddListener(Guard([this] { OnScrollToLoad(); }));
        _listening = true;
        loader->ResetLoader();
    }
    ClearMessageList();
    currentPage = 1;
    hasMoreData = true;
    LoadMessageList();
}

void MessageListPage::Start() {
    const auto leave = Guard([this] { Back(); });
    if (auto* b = back.Get()) {
        b->onClick.RemoveAllListeners();
        // The top bar's own binding already runs the back action.
        if (b->onClick.TemplateBindingCount() == 0)
            b->onClick.AddListener(leave);
    }
    if (auto* ui = UIManager::Instance())
        ui->RegisterBackAction({leave, "MessageListPage.Back"});
}

void MessageListPage::OnDestroy() {
    if (auto* loader = scrollLoader.Get(); loader && _listening)
        loader->onLoadTriggered.RemoveListener(_loadListener);
    _listening = false;
}

void MessageListPage::SetPageTitle(std::string_view typeName) {
    const char* key = typeName == "device"    ? DEVICE_TITLE
                      : typeName == "warning" ? WARNING_TITLE
                                              : ANNOUNCEMENT_TITLE;
    auto* text = titleText.Get();
    if (!text)
        return;
    // Kept as the text's key too, so a language change redraws the title.
    if (auto* multi = text->GetObject().GetComponent<Managers::MultiLanguageText>()) {
        multi->textKey = key;
        multi->UpdateText();
        return;
    }
    auto* languages = Managers::LanguageManager::Instance();
    text->text = languages ? languages->GetLanguage(key) : std::string(key);
}

void MessageListPage::ClearMessageList() {
    messageList.clear();
    if (auto* parent = contentParent.Get())
        for (size_t i = 0; i < parent->ChildCount(); ++i)
            Runtime::Object::Destroy(parent->Child(i));
}

void MessageListPage::OnScrollToLoad() {
    if (isLoading || !hasMoreData)
        return;
    ++currentPage;
    LoadMessageList();
}

Runtime::Task<> MessageListPage::LoadMessageList() {
    if (isLoading)
        co_return;
    isLoading = true;
    Components::LoadingScope busy;
    try {
        const auto result = co_await FetchMessageList(currentPage, pageSize, currentType);
        TakePage(result);
    } catch (const std::exception& e) {
        _log.Error(std::string("加载消息失败: ") + e.what());
        hasMoreData = false;
        CompleteLoad();
    }
    isLoading = false;
}

void MessageListPage::TakePage(const std::optional<MessageListResponse>& result) {
    auto* loader = scrollLoader.Get();
    if (!result || result->code != 200) {
        // A failed page ends the paging for the life of this list.
        hasMoreData = false;
        CompleteLoad();
        return;
    }
    const auto* entries = result->data && result->data->list ? &*result->data->list : nullptr;
    if (entries && !entries->empty()) {
        for (const auto& entry : *entries) {
            messageList.push_back(entry);
            CreateMessageItem(entry);
        }
        hasMoreData = static_cast<int>(entries->size()) >= pageSize &&
                      result->data->total > static_cast<int>(messageList.size());
        if (auto* tip = emptyTip.Get())
            tip->SetActive(false);
    } else {
        hasMoreData = false;
        if (auto* tip = emptyTip.Get(); tip && currentPage == 1 && messageList.empty())
            tip->SetActive(true);
    }
    CompleteLoad();
    if (loader && !hasMoreData)
        loader->SetAllDataLoaded();
}

void MessageListPage::CompleteLoad() {
    if (auto* loader = scrollLoader.Get())
        loader->OnLoadComplete();
}

Runtime::Task<std::optional<MessageListResponse>> MessageListPage::FetchMessageList(int page, int size,
                                                                                    MessageType type) {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return std::nullopt;
    try {
        if (type != MessageType::announcement) {
            const auto response = co_await network->Get<MessageListResponse>(
                Network::CloudApi::NotificationsList(page, size, ToString(type)));
            if (!response.IsSuccess || !response.Data) {
                _log.Error("获取消息列表失败: " + response.ErrorMessage);
                co_return std::nullopt;
            }
            co_return *response.Data;
        }
        const auto response =
            co_await network->Get<AnnouncementListResponse>(Network::CloudApi::AnnouncementList(page, size));
        if (!response.IsSuccess || !response.Data) {
            _log.Error("获取公告列表失败: " + response.ErrorMessage);
            co_return std::nullopt;
        }
        const auto& reply = *response.Data;
        MessageListResponse mapped;
        mapped.code = reply.code;
        mapped.message = reply.message;
        if (reply.data) {
            mapped.data.emplace();
            mapped.data->total = reply.data->total;
            mapped.data->limit = reply.data->limit;
            mapped.data->page = reply.data->page;
            if (reply.data->list) {
                mapped.data->list.emplace();
                for (const auto& a : *reply.data->list) {
                    MessageData m;
                    m.id = a.id;
                    m.title = a.title;
                    m.content = a.content;
                    m.is_read = a.is_read;
                    m.type = std::string(ToString(MessageType::announcement));
                    m.create_at = a.publish_time;
                    mapped.data->list->push_back(std::move(m));
                }
            }
        }
        co_return mapped;
    } catch (const std::exception& e) {
        _log.Error(std::string("获取消息列表异常: ") + e.what());
        co_return std::nullopt;
    }
}

void MessageListPage::CreateMessageItem(const MessageData& message) {
    auto* prototype = messageItemTemplate.Get();
    auto* parent = contentParent.Get();
    if (!prototype || !parent)
        return;
    auto* copy = Runtime::ObjectCloner::Clone(prototype->GetObject(), parent);
    auto* row = copy ? copy->GetComponent<OneMessage>() : nullptr;
    if (!row)
        return;
    copy->SetActive(true);
    row->Init(message);
}

void MessageListPage::Back() {
    if (auto* ui = UIManager::Instance()) {
        auto* centre =
            GetObject().Parent() ? GetObject().Parent()->GetComponent<MessageTypeListPage>() : nullptr;
        if (centre)
            ui->RegisterBackAction({centre->Guard([centre] { centre->Back(); }), "MessageTypeListPage.Back"});
        else
            ui->ClearBackAction();
    }
    Runtime::Object::Destroy(&GetObject());
}

} // namespace Zove::UI::Pages
