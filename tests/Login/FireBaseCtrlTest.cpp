/*
 * Takes FireBaseCtrl through three outcomes of Init, using scripted identity and push services,
 * and checks that a push token and a message are noticed in all of them. It also checks that the
 * token's text stays out of the log and that destroying the control ends its subscriptions. One
 * driver and one log serve all cases, so line counts are compared with those taken at the start of
 * the case.
 */
#include "Managers/FireBaseCtrl.h"
#include "Core/MainThread.h"
#include "Platform/Identity/ScriptedIdentityService.h"
#include "Platform/Messaging/ScriptedPushMessaging.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Platform::IdentityService;
using Platform::ScriptedIdentityService;
using Platform::ScriptedPushMessaging;
using Zove::Managers::FireBaseCtrl;

namespace {

constexpr const char* PUSH_TOKEN = "fcm-9f8e7d6c5b4a-registration";

struct InitCase {
    const char* what;
    bool withService;
    IdentityService::Dependency dependency;
    FireBaseCtrl::LoginState state;
};

// In the last row the control is given no service at all, so the dependency value there has no
// effect on it.
const InitCase kInits[] = {
    {"service available", true, IdentityService::Dependency::Available,
     FireBaseCtrl::LoginState::NotLoggedIn},
    {"service unavailable", true, IdentityService::Dependency::Unavailable,
     FireBaseCtrl::LoginState::NetworkError},
    {"no service at all", false, IdentityService::Dependency::Available,
     FireBaseCtrl::LoginState::NetworkError},
};

} // namespace

TEST(FireBaseCtrlMessaging, WhateverTheInitOutcomeTokensAndMessagesAreHeardAndTheTokenNeverLogged) {
    // The application first: the main-thread queue is an object of it.
    Runtime::HeadlessDriver driver{0.1};
    Zove::Core::MainThread::Initialize();
    const auto heard = [&](const char* line) { return driver.Logs().Count(line); };
    constexpr const char* TOKEN_LINE = "[FireBaseCtrl] ===收到推送注册令牌";
    constexpr const char* MESSAGE_LINE = "[FireBaseCtrl] ===收到推送消息: msg-41";
    for (const auto& c : kInits) {
        SCOPED_TRACE(c.what);
        // Taken before the control exists, as lines from earlier cases are still in the log.
        const size_t tokens = heard(TOKEN_LINE), messages = heard(MESSAGE_LINE);
        auto service = std::make_shared<ScriptedIdentityService>();
        service->SetDependency(c.dependency);
        auto messaging = std::make_shared<ScriptedPushMessaging>();
        auto* holder = Runtime::Object::Create("Firebase");
        auto* ctrl = holder->AddComponent<FireBaseCtrl>();
        driver.Step(1);
        ctrl->Init(c.withService ? service : nullptr, messaging);
        ASSERT_TRUE(service->WaitIdle(std::chrono::seconds(10)));
        // Two subscribers stand for the token and the message; delivering before both are in place
        // would lose one.
        ASSERT_TRUE(driver.WaitFor([&] { return messaging->Subscribers() == 2; }));
        EXPECT_EQ(ctrl->CurrentLoginState, c.state);

        messaging->DeliverToken(PUSH_TOKEN);
        messaging->DeliverMessage({"msg-41", "sender-7"});
        EXPECT_EQ(heard(TOKEN_LINE), tokens + 1);
        EXPECT_EQ(heard(MESSAGE_LINE), messages + 1);
        // Searches every entry so far and not just the token line, so the token may not slip out
        // through another message either.
        for (const auto& e : driver.Logs().Entries())
            EXPECT_EQ(e.text.find(PUSH_TOKEN), std::string::npos) << e.text;

        // Once the control is gone nothing of it listens any more.
        Runtime::Object::Destroy(holder);
        // Destroy takes effect at the end of a frame, so the subscriptions are gone only after
        // this step.
        driver.Step(1);
        EXPECT_EQ(messaging->Subscribers(), 0u);
        // A delivery after the destruction must leave the count where it was, at one more than at
        // the start.
        messaging->DeliverToken(PUSH_TOKEN);
        EXPECT_EQ(heard(TOKEN_LINE), tokens + 1);
    }
}
