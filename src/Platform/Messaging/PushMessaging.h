#pragma once

#include "Runtime/Event.h"

#include <functional>
#include <string>

namespace Platform {

// A message the push service delivered to this phone.
struct PushMessage {
    std::string messageId;
    std::string from;
};

// The phone's push messaging service: the registration token that addresses this installation
// and incoming messages. Handlers run on the main thread until their subscription ends. The token
// lets anyone who holds it send to the phone, so it is a secret.
class PushMessaging {
public:
    using TokenHandler = std::function<void(const std::string& token)>;
    using MessageHandler = std::function<void(const PushMessage& message)>;

    virtual ~PushMessaging() = default;

    [[nodiscard]] virtual Runtime::Subscription SubscribeTokenReceived(TokenHandler handler) = 0;
    [[nodiscard]] virtual Runtime::Subscription SubscribeMessageReceived(MessageHandler handler) = 0;
};

} // namespace Platform
