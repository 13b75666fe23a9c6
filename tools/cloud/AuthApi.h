/*
 * Groups the account handlers, which are private because requests reach them through the routes
 * that Register adds. The class keeps no data of its own; everything lasting is in CloudState.
 */
#pragma once

#include "cloud/CloudState.h"
#include "cloud/Router.h"

namespace ZoveCloud {

// Accounts: e-mail codes, registration, sign-in by PIN, password, outside account or token.
class AuthApi {
public:
    explicit AuthApi(CloudState& state) : _state(state) {}
    void Register(Router& router);

private:
    ApiReply EmailCheck(const ApiCall& call);
    ApiReply EmailCode(const ApiCall& call);
    ApiReply EmailVerify(const ApiCall& call);
    ApiReply RegisterAccount(const ApiCall& call);
    ApiReply Login(const ApiCall& call);
    ApiReply ResetPassword(const ApiCall& call);
    ApiReply VerifyPassword(const ApiCall& call);
    ApiReply TokenLogin(const ApiCall& call);
    ApiReply FirebaseLogin(const ApiCall& call);
    ApiReply FirebaseCheck(const ApiCall& call);
    ApiReply FirebaseBind(const ApiCall& call);

    // Not owned: it must outlive this object.
    CloudState& _state;
};

} // namespace ZoveCloud
