#pragma once

#include "Platform/Messaging/PushMessaging.h"

#include <cstddef>

namespace Platform {

// This desktop has no push service: tests hand out tokens and messages themselves, on the main
// thread, as the service would.
class ScriptedPushMessaging : public PushMessaging {
public:
    void DeliverToken(const std::string& token) const;
    void DeliverMessage(const PushMessage& message) const;
    // Live subscriptions of both kinds.
    std::size_t Subscribers() const;

    Runtime::Subscription SubscribeTokenReceived(TokenHandler handler) override;
    Runtime::Subscription SubscribeMessageReceived(MessageHandler handler) override;

private:
    Runtime::Event<const std::string&> _token;
    Runtime::Event<const PushMessage&> _message;
};

} // namespace Platform
