/*
 * Passes the tokens and messages it is given to two separate events, whose subscribers are the
 * registered handlers.
 */
#include "Platform/Messaging/ScriptedPushMessaging.h"

namespace Platform {

void ScriptedPushMessaging::DeliverToken(const std::string& token) const {
    _token.Raise(token);
}

void ScriptedPushMessaging::DeliverMessage(const PushMessage& message) const {
    _message.Raise(message);
}

// Sums both events, so a listener subscribed to tokens and messages counts as two.
std::size_t ScriptedPushMessaging::Subscribers() const {
    return _token.SubscriberCount() + _message.SubscriberCount();
}

Runtime::Subscription ScriptedPushMessaging::SubscribeTokenReceived(TokenHandler handler) {
    return _token.Subscribe(std::move(handler));
}

Runtime::Subscription ScriptedPushMessaging::SubscribeMessageReceived(MessageHandler handler) {
    return _message.Subscribe(std::move(handler));
}

} // namespace Platform
