#pragma once

#include "cloud/CloudState.h"
#include "cloud/Router.h"

namespace ZoveCloud {

// Device and warning messages, announcements, read marks and the e-mail notification switch.
class MessageApi {
public:
    explicit MessageApi(CloudState& state) : _state(state) {}
    void Register(Router& router);

private:
    ApiReply UnreadCount(const ApiCall& call);
    ApiReply List(const ApiCall& call);
    ApiReply Announcements(const ApiCall& call);
    ApiReply ReadByType(const ApiCall& call);
    ApiReply ReadAll(const ApiCall& call);
    ApiReply GetEmailSetting(const ApiCall& call);
    ApiReply PutEmailSetting(const ApiCall& call);

    CloudState& _state;
};

} // namespace ZoveCloud
