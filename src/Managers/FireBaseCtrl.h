#pragma once

#include "Platform/Identity/IdentityService.h"
#include "Platform/Messaging/PushMessaging.h"
#include "Runtime/Component.h"
#include "Runtime/Event.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Zove::Managers {

// E-mail accounts on the identity service and a login state. No page uses it: when the app's
// screen holds it, it registers itself and waits. The desktop provider has no e-mail accounts,
// so creating or signing in with one is refused with the service's reason.
class FireBaseCtrl : public Runtime::Component {
public:
    enum class LoginState {
        Unknown = 0,
        NotLoggedIn = 1,
        LoggedIn = 2,
        Initializing = 3,
        NetworkError = 4,
        AuthPending = 5
    };
    struct LoginStateDetail {
        LoginState State = LoginState::Unknown;
        std::string Description;
        std::string UserId;
        std::string DisplayName;
    };
    using Callback = std::function<void(bool, const std::string&)>;

    static FireBaseCtrl* Instance();

    Callback loginStatusCallBack;
    bool IsLoggedIn = false;
    std::string CurrentUserId;
    bool IsInitialized = false;
    bool IsNetworkAvailable = true;
    LoginState CurrentLoginState = LoginState::Unknown;

    // Prepares the control on the given service (its check completes on a worker thread; the
    // outcome is taken on the main thread), then, whatever the outcome, listens to the push
    // service's token and messages, which it only logs.
    void Init(std::shared_ptr<Platform::IdentityService> service,
              std::shared_ptr<Platform::PushMessaging> messaging);
    void CheckInitialState();
    void AuthStateChanged();
    void SetLoginStatusCallBack(Callback callBack);
    bool CheckLoginStatus() const;
    LoginStateDetail GetDetailedLoginStatus() const;
    void CreatUserByEmail(const std::string& email, const std::string& password, Callback callBack);
    void LoginWithEmail(const std::string& email, const std::string& password, Callback callBack);
    void Logout();
    // "未知错误" without an error, else "code:message".
    static std::string FriendlyText(const std::optional<std::pair<std::string, std::string>>& error);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void SubscribeMessaging(Platform::PushMessaging* messaging);

    std::shared_ptr<Platform::IdentityService> _auth;
    Runtime::Subscription _tokenReceived;
    Runtime::Subscription _messageReceived;
    std::optional<Platform::IdentityUser> _user;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace Zove::Managers
