#pragma once

#include "Managers/DataBase/JsonField.h"
#include "Managers/DataBase/JsonRecord.h"
#include "Managers/DataBase/MessageRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Runtime {
class Button;
class Object;
} // namespace Runtime
namespace Zove::UI::Components {
class Switch;
}

namespace Zove::UI::Pages {

// The message centre: one entry per kind of message with its unread count, and the e-mail
// notification switch. Opening a kind shows its list and marks it read at the cloud; leaving
// refreshes the home page's own badge.
class MessageTypeListPage : public Runtime::Component {
public:
    struct ReadByTypeRequest {
        std::string type;
        ZOVE_JSON_FIELDS(ReadByTypeRequest, type)
    };
    struct EmailEnabledRequest {
        bool enabled = false;
        ZOVE_JSON_FIELDS(EmailEnabledRequest, enabled)
    };
    struct EmailEnabledData {
        bool enabled = false;
        ZOVE_JSON_FIELDS(EmailEnabledData, enabled)
    };
    // The cloud may send the code as a number or as text; it is read as a number either way, so
    // an error code in text is an error here too (text that is no number makes the reply unusable).
    struct EmailEnabledResponse {
        int32_t code = 0;
        std::optional<std::string> message;
        std::optional<EmailEnabledData> data;
        ZOVE_JSON_FIELDS(EmailEnabledResponse, code, message, data)
    };

    // Position = the kind's number (device, warning, announcement).
    std::vector<Runtime::WeakRef<Runtime::Button>> typeButtons;
    // Same order; each has a child text for the count.
    std::vector<Runtime::WeakRef<Runtime::Object>> redPoints;
    Runtime::WeakRef<Components::Switch> emailMessage;
    Runtime::WeakRef<Runtime::Object> messageListPageTemplate;
    Runtime::WeakRef<Runtime::Button> back;
    std::optional<Managers::MessageTypeData> messageTypeDatas;

    void ClickTypeButton(int index);
    Runtime::Task<> GetMessageTypeList();
    void InitMessageTypeList(const Managers::MessageTypeData& counts);
    Runtime::Task<> GetEmailSwitch();
    void SetEmailMessage(bool isOn);
    Runtime::Task<> SendEmailMessageStatus(bool isOn);
    Runtime::Task<> ReadByType(Managers::MessageType type);
    void Back();

protected:
    void Start() override;

private:
    Runtime::Logger _log{"MessageTypeListPage"};
};

// The request pipeline finds these by argument-dependent lookup.
inline bool FromJson(const nlohmann::json& value, MessageTypeListPage::EmailEnabledResponse& out,
                     std::string* error) {
    return Managers::JsonRecord::FromJson(value, out, error);
}
inline nlohmann::ordered_json ToJson(const MessageTypeListPage::EmailEnabledRequest& request) {
    return Managers::JsonRecord::ToJson(request);
}
inline nlohmann::ordered_json ToJson(const MessageTypeListPage::ReadByTypeRequest& request) {
    return Managers::JsonRecord::ToJson(request);
}

} // namespace Zove::UI::Pages
