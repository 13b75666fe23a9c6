#pragma once

#include "Managers/DataBase/MessageRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"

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

} // namespace Zove::UI::Pages
