#include "UI/Pages/HomePage/MessageTypeListPage.h"

#include "Managers/DataBase/JsonRecord.h"
#include "Managers/DataBase/PageRecords.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/Switch.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "UI/Pages/HomePage/MessageListPage.h"
#include "UI/UIManager.h"

#include <cstdint>
#include <string>

namespace Zove::UI::Pages {

namespace {

using Managers::EmailEnabledRequest;
using Managers::EmailEnabledResponse;
using Managers::MessageType;
using Managers::MessageTypeData;
using Managers::ReadByTypeRequest;
using Managers::ResponseModels::MessageTypeDataListResponse;
using Managers::ResponseModels::NoDataResponse;
using Network::ResponseCodeHandler;

constexpr int KINDS = 3;

int32_t& CountOf(MessageTypeData& counts, int index) {
    return index == 0 ? counts.device : index == 1 ? counts.warning : counts.announcement;
}

} // namespace

void MessageTypeListPage::Start() {
    const auto leave = Guard([this] { Back(); });
    if (auto* ui = UIManager::Instance())
        ui->RegisterBackAction({leave, "MessageTypeListPage.Back"});
    if (auto* b = back.Get()) {
        b->onClick.RemoveAllListeners();
        // The top bar's own binding already runs the back action.
        if (b->onClick.TemplateBindingCount() == 0)
            b->onClick.AddListener(leave);
    }
    for (int i = 0; i < static_cast<int>(typeButtons.size()) && i < KINDS; ++i) {
        if (auto* b = typeButtons[i].Get()) {
            b->onClick.RemoveAllListeners();
            b->onClick.AddListener(Guard([this, i] { ClickTypeButton(i); }));
        }
    }
    GetEmailSwitch();
    GetMessageTypeList();
}

Runtime::Task<> MessageTypeListPage::GetMessageTypeList() {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return;
    Components::LoadingScope busy;
    const auto response =
        co_await network->Get<MessageTypeDataListResponse>(Network::CloudApi::NOTIFICATIONS_UNREAD_COUNT);
    ResponseCodeHandler::HandleResponse<MessageTypeDataListResponse>(
        response, [this](const MessageTypeDataListResponse& reply) {
            messageTypeDatas = reply.data.value_or(MessageTypeData{});
            InitMessageTypeList(*messageTypeDatas);
        });
}

void MessageTypeListPage::InitMessageTypeList(const MessageTypeData& counts) {
    MessageTypeData copy = counts;
    for (int i = 0; i < static_cast<int>(redPoints.size()) && i < KINDS; ++i) {
        auto* point = redPoints[i].Get();
        if (!point)
            continue;
        const int32_t count = CountOf(copy, i);
        point->SetActive(count > 0);
        if (count > 0)
            if (auto* text = point->GetComponentInChildren<Runtime::Text>(true))
                text->text = std::to_string(count);
    }
}

Runtime::Task<> MessageTypeListPage::GetEmailSwitch() {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return;
    bool isOn = true;
    {
        Components::LoadingScope busy;
        const auto response =
            co_await network->Get<EmailEnabledResponse>(Network::CloudApi::NOTIFICATIONS_EMAIL_SETTING);
        ResponseCodeHandler::HandleResponse<EmailEnabledResponse>(
            response,
            [&isOn](const EmailEnabledResponse& reply) { isOn = reply.data && reply.data->enabled; },
            [&isOn](int, const std::string&) { isOn = false; });
    }
    if (auto* s = emailMessage.Get())
        s->Init(isOn, Guard([this](bool on) { SetEmailMessage(on); }));
}

void MessageTypeListPage::SetEmailMessage(bool isOn) {
    SendEmailMessageStatus(isOn);
}

Runtime::Task<> MessageTypeListPage::SendEmailMessageStatus(bool isOn) {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return;
    Components::LoadingScope busy;
    // Named: the request pipeline reads the body while the call is under way.
    const EmailEnabledRequest request{isOn};
    const auto response =
        co_await network->Put<NoDataResponse>(Network::CloudApi::NOTIFICATIONS_EMAIL_SETTING, request);
    // The switch keeps the user's choice whatever the reply.
    ResponseCodeHandler::HandleResponse<NoDataResponse>(response, nullptr);
}

void MessageTypeListPage::ClickTypeButton(int index) {
    if (index < 0 || index >= KINDS)
        return;
    if (auto* source = messageListPageTemplate.Get()) {
        auto* copy = Runtime::ObjectCloner::Clone(*source, &GetObject());
        auto* list = copy ? copy->GetComponent<MessageListPage>() : nullptr;
        if (copy)
            copy->SetActive(true);
        if (list)
            list->Init(static_cast<MessageType>(index));
        else
            _log.Error("消息列表页面模板缺失");
    }
    // Without known counts nothing is marked read.
    if (!messageTypeDatas)
        return;
    int32_t& count = CountOf(*messageTypeDatas, index);
    if (count != 0) {
        count = 0;
        ReadByType(static_cast<MessageType>(index));
    }
    InitMessageTypeList(*messageTypeDatas);
}

Runtime::Task<> MessageTypeListPage::ReadByType(MessageType type) {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return;
    Components::LoadingScope busy;
    if (type == MessageType::announcement) {
        const auto response =
            co_await network->Post<NoDataResponse>(Network::CloudApi::ANNOUNCEMENT_READ_ALL);
        ResponseCodeHandler::HandleResponse<NoDataResponse>(response, nullptr);
    } else {
        const ReadByTypeRequest request{std::string(ToString(type))};
        const auto response =
            co_await network->Post<NoDataResponse>(Network::CloudApi::NOTIFICATIONS_READ_BY_TYPE, request);
        ResponseCodeHandler::HandleResponse<NoDataResponse>(response, nullptr);
    }
}

void MessageTypeListPage::Back() {
    if (auto* ui = UIManager::Instance())
        ui->ClearBackAction();
    if (auto* home = HomePageCtrl::Instance())
        home->GetMessageTypeList();
    Runtime::Object::Destroy(&GetObject());
}

} // namespace Zove::UI::Pages
