/*
 * Tracks who is signed in at the identity service and reports changes through one callback. Init
 * starts the service's dependency check, moves its outcome to the main thread, adopts the service
 * there and then subscribes to push messages. AuthStateChanged compares the service's current user
 * with the last one seen in _user, while the status queries ask the service afresh. Until Init has
 * succeeded, _auth is null and the account calls answer that the service is not ready.
 */
#include "Managers/FireBaseCtrl.h"

#include "Core/MainThread.h"
#include "Runtime/Log.h"

namespace Zove::Managers {

namespace {

const Runtime::Logger log("FireBaseCtrl");
FireBaseCtrl* g_instance = nullptr;

} // namespace

FireBaseCtrl* FireBaseCtrl::Instance() {
    return g_instance;
}

void FireBaseCtrl::Awake() {
    g_instance = this;
}

// Clearing the flag makes an Init outcome that is still queued return without touching this
// object.
void FireBaseCtrl::OnDestroy() {
    *_alive = false;
    _tokenReceived.Reset();
    _messageReceived.Reset();
    // A newer instance may have registered itself since, and must stay registered when an older
    // one is destroyed.
    if (g_instance == this)
        g_instance = nullptr;
}

void FireBaseCtrl::Init(std::shared_ptr<Platform::IdentityService> service,
                        std::shared_ptr<Platform::PushMessaging> messaging) {
    CurrentLoginState = LoginState::Initializing;
    if (!service) {
        log.Error("===Firebase初始化失败: no identity service");
        CurrentLoginState = LoginState::NetworkError;
        SubscribeMessaging(messaging.get());
        return;
    }
    // The check can outlast this object, so the callbacks hold only a weak reference to the flag;
    // a captured shared_ptr would keep the flag but not the object alive.
    std::weak_ptr<bool> alive = _alive;
    service->CheckDependencies(
        [this, alive, service, messaging](Platform::IdentityService::Dependency status) {
            Core::MainThread::Enqueue([this, alive, service, messaging, status] {
                // The lock fails once the object is gone; the flag is false once OnDestroy has
                // run. Both must be tested before any member is used.
                if (!alive.lock() || !*alive.lock())
                    return;
                if (status != Platform::IdentityService::Dependency::Available) {
                    log.Error("===Firebase依赖不可用: {}", Platform::DependencyText(status));
                    CurrentLoginState = LoginState::NetworkError;
                } else {
                    _auth = service;
                    // Needs _auth set. It reports a user who is already signed in, but returns
                    // early when there is none, leaving the state at Initializing;
                    // CheckInitialState below then moves it to NotLoggedIn.
                    AuthStateChanged();
                    IsInitialized = true;
                    log.Info("===FirebaseCtrl Init");
                    CheckInitialState();
                }
                SubscribeMessaging(messaging.get());
            });
        });
}

void FireBaseCtrl::SubscribeMessaging(Platform::PushMessaging* messaging) {
    if (!messaging)
        return;
    // The token addresses this phone: that one arrived is all the log may say.
    _tokenReceived =
        messaging->SubscribeTokenReceived([](const std::string&) { log.Info("===收到推送注册令牌"); });
    _messageReceived = messaging->SubscribeMessageReceived(
        [](const Platform::PushMessage& message) { log.Info("===收到推送消息: {}", message.messageId); });
}

// Copies the service's user into the public fields without calling the callback or changing _user.
void FireBaseCtrl::CheckInitialState() {
    auto user = _auth ? _auth->CurrentUser() : std::nullopt;
    IsLoggedIn = user.has_value();
    CurrentUserId = user ? user->uid : "";
    CurrentLoginState = user ? LoginState::LoggedIn : LoginState::NotLoggedIn;
}

void FireBaseCtrl::AuthStateChanged() {
    auto now = _auth ? _auth->CurrentUser() : std::nullopt;
    const std::string nowId = now ? now->uid : "";
    const std::string seenId = _user ? _user->uid : "";
    // Same user as last time, or still none: repeated notifications do not reach the callback.
    if (now.has_value() == _user.has_value() && nowId == seenId)
        return;
    // Only a sign-out comes here, and it reports the id that has left. A direct switch from user
    // "a" to "b" skips this block and gives a single callback, true with "b".
    if (!now && _user) {
        IsLoggedIn = false;
        CurrentUserId.clear();
        CurrentLoginState = LoginState::NotLoggedIn;
        if (loginStatusCallBack)
            loginStatusCallBack(false, seenId);
    }
    _user = now;
    if (now) {
        IsLoggedIn = true;
        CurrentUserId = nowId;
        CurrentLoginState = LoginState::LoggedIn;
        if (loginStatusCallBack)
            loginStatusCallBack(true, nowId);
    }
}

void FireBaseCtrl::SetLoginStatusCallBack(Callback callBack) {
    loginStatusCallBack = std::move(callBack);
    // A callback set after the sign-in was seen would miss it, so it is told at once.
    if (_user && loginStatusCallBack)
        loginStatusCallBack(true, _user->uid);
}

bool FireBaseCtrl::CheckLoginStatus() const {
    return _auth && _auth->CurrentUser().has_value();
}

FireBaseCtrl::LoginStateDetail FireBaseCtrl::GetDetailedLoginStatus() const {
    // The order sets which reason wins: before initialization has finished, a lost network is
    // still reported as initializing.
    if (!IsInitialized)
        return {LoginState::Initializing, "Firebase正在初始化", "", ""};
    if (!IsNetworkAvailable)
        return {LoginState::NetworkError, "网络不可用，请检查网络连接", "", ""};
    if (!_auth)
        return {LoginState::Unknown, "认证服务未准备好", "", ""};
    if (auto user = _auth->CurrentUser())
        return {LoginState::LoggedIn, "用户已登录", user->uid, user->displayName};
    return {LoginState::NotLoggedIn, "用户未登录", "", ""};
}

std::string FireBaseCtrl::FriendlyText(const std::optional<std::pair<std::string, std::string>>& error) {
    if (!error)
        return "未知错误";
    return error->first + ":" + error->second;
}

void FireBaseCtrl::CreatUserByEmail(const std::string&, const std::string&, Callback callBack) {
    // Both answers reach the callback before this method returns.
    if (!IsInitialized) {
        if (callBack)
            callBack(false, "服务未初始化完成，请稍后重试");
        return;
    }
    // The state stays as it was after a failure.
    if (callBack)
        callBack(false, FriendlyText(
                            std::make_pair(std::string("operation-not-allowed"),
                                           std::string("e-mail accounts are not offered by this provider"))));
}

void FireBaseCtrl::LoginWithEmail(const std::string& email, const std::string& password, Callback callBack) {
    // Signing in is refused exactly as creating an account is, with the same two answers.
    CreatUserByEmail(email, password, std::move(callBack));
}

void FireBaseCtrl::Logout() {
    if (_auth)
        _auth->SignOut();
    CurrentLoginState = LoginState::NotLoggedIn;
}

} // namespace Zove::Managers
