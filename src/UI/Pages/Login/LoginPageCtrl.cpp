/*
 * Runs the sign-in page: it switches between sub-panels with a back history, sends the account
 * requests to the cloud and takes the result of an outside sign-in. A panel calls the controller,
 * which posts the request under a loading scope, ends that scope and then reports through the
 * success or error callback. Replies that open a session store its token and user in DataManager.
 * An outside sign-in leaves its email and ID token on the controller, where the later bind request
 * picks them up. Panels are wired up in Awake, before OnEnable shows the first one.
 */
#include "UI/Pages/Login/LoginPageCtrl.h"

#include "Managers/DataBase/JsonRecord.h"
#include "Managers/LanguageManager.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Session/DataManager.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "UI/Pages/Login/SetPasswordPanel.h"
#include "UI/UIManager.h"

namespace Zove::UI::Pages {

namespace {

using Managers::DataManager;
using Managers::LoginData;
using Network::ResponseCodeHandler;
namespace Models = Managers::ResponseModels;

// Set in Awake and cleared in OnDestroy, so it is null while no page is alive; if two pages
// overlap, the one that woke last is returned.
LoginPageCtrl* g_instance = nullptr;

using Busy = Components::LoadingScope;

// Returns nullopt when there is no network client, which callers treat like a failed request. The
// body is taken by reference, so the caller has to keep it alive until the awaited call ends; the
// requests below hold it in their own coroutine frame.
template <typename Reply, typename Body>
Runtime::Task<std::optional<Network::HttpResponse<Reply>>> PostReply(std::string_view path,
                                                                     const Body& body) {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return std::nullopt;
    co_return co_await network->Post<Reply>(path, body);
}

} // namespace

// ---------------------------------------------------------------- consent tip

void PrivacyTipPanel::Init(std::function<void()> onAgreementClick) {
    auto* self = &GetObject();
    // Init runs each time the tip is shown. Without this clearing the listeners would pile up, and
    // one press on agree would also run the callbacks of earlier showings.
    for (auto* b : {showPrivacyAgreementBtn.Get(), closeBtn.Get(), agreeAndContinueBtn.Get()})
        if (b)
            b->onClick.RemoveAllListeners();
    if (auto* b = showPrivacyAgreementBtn.Get())
        b->onClick.AddListener([] {
            if (auto* page = LoginPageCtrl::Instance())
                page->ShowPrivacyAgreementPlane();
        });
    // The listeners hold the tip weakly, so a press after the object is gone finds null and does
    // nothing.
    auto weakSelf = self->Weak();
    if (auto* b = closeBtn.Get())
        b->onClick.AddListener([weakSelf] {
            if (auto* o = weakSelf.Get())
                o->SetActive(false);
        });
    if (auto* b = agreeAndContinueBtn.Get())
        b->onClick.AddListener([weakSelf, onAgreementClick] {
            // The callback runs before the tip is hidden and may itself tear the page down, which
            // is why the weak reference is resolved only afterwards.
            if (onAgreementClick)
                onAgreementClick();
            if (auto* o = weakSelf.Get())
                o->SetActive(false);
        });
}

// ---------------------------------------------------------------- page and navigation

LoginPageCtrl* LoginPageCtrl::Instance() {
    return g_instance;
}

void LoginPageCtrl::Awake() {
    g_instance = this;
    for (auto& ref : subPages) {
        if (auto* panel = ref.Get()) {
            // The controller is set before OnInitialize so that a panel can already use it there.
            panel->Controller = this;
            panel->OnInitialize();
            panel->Hide();
        }
    }
    // Hide returns early for a panel not marked visible, so the active state is set directly here.
    // The Login panel becomes active while its IsVisible stays false, and so the first Show in
    // OnEnable still runs its OnShow.
    for (auto& ref : subPages)
        if (auto* panel = ref.Get())
            panel->GetObject().SetActive(panel->pageType == SubPageType::Login);
    _initialized = true;
}

void LoginPageCtrl::OnEnable() {
    // Enabling the page starts at Login whatever was shown before. If Login is already visible it
    // is hidden and shown again, so its OnHide and OnShow both run.
    ShowSubPage(SubPageType::Login, false);
    RegisterBackEvent();
}

void LoginPageCtrl::OnDisable() {
    UnregisterBackEvent();
}

void LoginPageCtrl::OnDestroy() {
    // A newer page may have taken the pointer in its own Awake; the old page must not clear it
    // then.
    if (g_instance == this)
        g_instance = nullptr;
}

void LoginPageCtrl::RegisterBackEvent() {
    // Guard ties the action to this page's lifetime, since the UI manager can hold it longer than
    // the page lives.
    if (auto* ui = UIManager::Instance())
        ui->RegisterBackAction({Guard([this] { OnBackPressed(); }), "LoginPageCtrl.OnBackPressed"});
}

void LoginPageCtrl::UnregisterBackEvent() {
    if (auto* ui = UIManager::Instance())
        ui->ClearBackAction();
}

// Skips references that no longer resolve and returns the first panel of the type, or null, so
// callers have to test the result.
LoginSubPageBase* LoginPageCtrl::GetSubPage(SubPageType type) const {
    for (const auto& ref : subPages)
        if (auto* panel = ref.Get(); panel && panel->pageType == type)
            return panel;
    return nullptr;
}

void LoginPageCtrl::ShowSubPage(SubPageType type, bool recordHistory) {
    // A back press on the Login panel drops the back action. The next navigation restores it here,
    // or later back presses would not reach this page.
    if (auto* ui = UIManager::Instance(); ui && !ui->backAction)
        RegisterBackEvent();
    if (auto* current = GetSubPage(currentSubPage))
        current->Hide();
    // Going from Login to Register to VerificationCode with recording leaves Login, Register in
    // the history, the newest last. Showing the current page again records nothing, so a back
    // press does not lead to the same page.
    if (recordHistory && type != currentSubPage)
        pageHistory.push_back(currentSubPage);
    if (auto* next = GetSubPage(type))
        next->Show();
    // Updated last: during the next panel's OnShow this field still names the page being left.
    currentSubPage = type;
}

void LoginPageCtrl::GoBack() {
    // Used as it stands when the history is empty, so going back ends at Login. The step itself is
    // not recorded, otherwise two back presses would swing between the same two pages.
    SubPageType type = SubPageType::Login;
    if (!pageHistory.empty()) {
        type = pageHistory.back();
        pageHistory.pop_back();
    }
    ShowSubPage(type, false);
}

void LoginPageCtrl::ClearHistoryAndShow(SubPageType type) {
    // With the history gone, going back from the page shown next leads to Login and not to the
    // steps before it.
    pageHistory.clear();
    ShowSubPage(type, false);
}

void LoginPageCtrl::ShowPrivacyAgreementTip(std::function<void()> onAgreementClick) {
    auto* tip = PrivacyAgreementTip.Get();
    if (!tip)
        return;
    tip->SetActive(true);
    // The callback is handed over anew at each showing and replaces the one from the showing
    // before.
    if (auto* panel = tip->GetComponent<PrivacyTipPanel>())
        panel->Init(std::move(onAgreementClick));
}

void LoginPageCtrl::ShowPrivacyAgreementPlane() {
    auto* languages = Managers::LanguageManager::Instance();
    // The condition reads as "a manager exists and its type is 1". With no manager index 0 is
    // used, and if the list is too short for the index nothing opens.
    const size_t index = languages && static_cast<int>(languages->languageType) == 1 ? 1 : 0;
    if (index < PrivacyAgreementPlane.size())
        if (auto* plane = PrivacyAgreementPlane[index].Get())
            plane->SetActive(true);
}

void LoginPageCtrl::CloseAgreementPlanes() {
    for (auto& ref : PrivacyAgreementPlane)
        if (auto* plane = ref.Get())
            plane->SetActive(false);
}

void LoginPageCtrl::OnBackPressed() {
    // One press undoes one layer and then returns: first the consent tip, then an open agreement
    // text, then a step back through the sub-pages.
    if (auto* tip = PrivacyAgreementTip.Get(); tip && tip->ActiveSelf()) {
        tip->SetActive(false);
        return;
    }
    for (auto& ref : PrivacyAgreementPlane) {
        if (auto* plane = ref.Get(); plane && plane->ActiveSelf()) {
            plane->SetActive(false);
            return;
        }
    }
    if (currentSubPage != SubPageType::Login) {
        GoBack();
        return;
    }
    // On the Login panel nothing is left to undo, so the page gives up the back action;
    // ShowSubPage takes it again at the next navigation.
    UnregisterBackEvent();
}

void LoginPageCtrl::OpenHome() {
    if (auto* ui = UIManager::Instance())
        ui->OpenPage(UIManager::PageName::homePage, {}, true);
}

// ---------------------------------------------------------------- account requests

Runtime::Task<> LoginPageCtrl::LoginWithError(std::string email, std::string password,
                                              std::function<void(const LoginData&)> onSuccess,
                                              ErrorAction onError) {
    // The strings and callbacks are taken by value because the coroutine goes on after its caller
    // has returned. The loading scope is ended right after the reply, so the callbacks do not run
    // inside it.
    Busy busy;
    Managers::LoginRequest body{email, password};
    const auto reply = co_await PostReply<Models::LoginResponse>(Network::CloudApi::AUTH_LOGIN, body);
    busy.End();
    // The login judges its own reply: an expired session is only a refusal here.
    if (!reply || !reply->IsSuccess || !reply->Data) {
        // Code -1 marks a failure on this side, such as no client, a failed request or an
        // unreadable body. A refusal by the service is reported further down with its own code and
        // message.
        _log.Error("登录异常: {}", reply ? reply->ErrorMessage : "no network client");
        if (onError)
            onError(-1, "登录异常");
        co_return;
    }
    const auto& r = *reply->Data;
    const int code = Network::ReplyEnvelope::Code(reply->Data);
    if (code != Network::ReplyEnvelope::SUCCESS_CODE) {
        _log.Info("登录被拒绝: {}", code);
        if (onError)
            onError(code, r.message.value_or(""));
        co_return;
    }
    // A success code alone is not enough: token and user are dereferenced below, so each has to be
    // present.
    if (!r.data || !r.data->token || !r.data->user) {
        _log.Error("登录异常: {}", "reply without its data");
        if (onError)
            onError(-1, "登录异常");
        co_return;
    }
    // The session is stored before onSuccess runs, so the callback can already make requests that
    // depend on it.
    if (auto* data = DataManager::Instance())
        data->SetToken(*r.data->token, *r.data->user);
    _log.Info("登录成功");
    if (onSuccess)
        onSuccess(*r.data);
}

// Starts the request as a routine of this page and returns at once, for callers that are not
// coroutines themselves. The outcome arrives only through the callbacks.
void LoginPageCtrl::Login(std::string email, std::string password,
                          std::function<void(const LoginData&)> onSuccess, ErrorAction onError) {
    StartRoutine(
        LoginWithError(std::move(email), std::move(password), std::move(onSuccess), std::move(onError)));
}

Runtime::Task<> LoginPageCtrl::CheckEmailRegistered(std::string email, std::function<void(bool)> onSuccess,
                                                    ErrorAction onError) {
    Busy busy;
    Managers::EmailCodeRequest body{email};
    const auto reply = co_await PostReply<Models::BoolResponse>(Network::CloudApi::AUTH_EMAIL_CHECK, body);
    busy.End();
    // The lambdas capture this coroutine's locals by reference, so they are valid only while its
    // frame lives and must not be kept for later.
    ResponseCodeHandler::HandleResponse<Models::BoolResponse>(
        reply,
        [&](const Models::BoolResponse& r) {
            // Without data it is unknown whether the email is registered. That is reported as an
            // error, not as "not registered", which could send the user down the wrong path.
            if (!r.data) {
                _log.Error("{} 异常: {}", Network::CloudApi::AUTH_EMAIL_CHECK, "reply without its data");
                if (onError)
                    onError(-1, "reply without its data");
                return;
            }
            if (onSuccess)
                onSuccess(r.data->registered);
        },
        onError);
}

// Takes no error callback: a refused or failed request is left to ResponseCodeHandler, and the
// caller only notices that onSuccess did not run.
Runtime::Task<> LoginPageCtrl::SendCode(std::string email, std::function<void()> onSuccess) {
    Busy busy;
    Managers::EmailCodeRequest body{email};
    const auto reply = co_await PostReply<Models::NoDataResponse>(Network::CloudApi::AUTH_EMAIL_CODE, body);
    busy.End();
    // Logged for each finished attempt, before the reply is judged, so this entry does not prove
    // that a code was sent.
    _log.Info("发送验证码");
    ResponseCodeHandler::HandleResponse<Models::NoDataResponse>(reply, [&](const Models::NoDataResponse&) {
        if (onSuccess)
            onSuccess();
    });
}

Runtime::Task<> LoginPageCtrl::VerifyCode(std::string email, std::string code,
                                          std::function<void()> onSuccess, ErrorAction onError) {
    // Not a coroutine itself; it passes on the task of SendVerifyCode and gives it a copy of the
    // page's logger.
    return SendVerifyCode(std::move(email), std::move(code), std::move(onSuccess), std::move(onError), _log);
}

// Works on its parameters alone and touches no member, so once started it does not depend on the
// page. This is why the logger comes in by value; using _log here would break that.
Runtime::Task<> LoginPageCtrl::SendVerifyCode(std::string email, std::string code,
                                              std::function<void()> onSuccess, ErrorAction onError,
                                              Runtime::Logger log) {
    Busy busy;
    Managers::VerifyCodeRequest body{email, code};
    const auto reply = co_await PostReply<Models::NoDataResponse>(Network::CloudApi::AUTH_EMAIL_VERIFY, body);
    busy.End();
    log.Info("校验验证码");
    ResponseCodeHandler::HandleResponse<Models::NoDataResponse>(
        reply,
        [&](const Models::NoDataResponse&) {
            if (onSuccess)
                onSuccess();
        },
        onError);
}

namespace {

// A code-200 login reply without its token or user is a failure of the success step.
bool HasSession(const Models::LoginResponse& r) {
    // Register, FireBaseLogin and BindFireBase dereference all three values right after this test,
    // so a field they newly rely on has to be added here as well.
    return r.data && r.data->token && r.data->user;
}

} // namespace

// A successful registration also signs the user in: the reply has the same form as a login reply,
// and its token is stored before onSuccess runs.
Runtime::Task<> LoginPageCtrl::Register(std::string email, std::string password, int passwordType,
                                        std::function<void()> onSuccess, ErrorAction onError) {
    Busy busy;
    Managers::RegisterRequest body{email, password, passwordType};
    const auto reply = co_await PostReply<Models::LoginResponse>(Network::CloudApi::AUTH_REGISTER, body);
    busy.End();
    ResponseCodeHandler::HandleResponse<Models::LoginResponse>(
        reply,
        [&](const Models::LoginResponse& r) {
            if (!HasSession(r)) {
                _log.Error("注册异常: {}", "reply without its data");
                if (onError)
                    onError(-1, "reply without its data");
                return;
            }
            if (auto* data = DataManager::Instance())
                data->SetToken(*r.data->token, *r.data->user);
            _log.Info("注册成功");
            if (onSuccess)
                onSuccess();
        },
        onError);
}

// The reply carries no data and no token is stored, so a reset does not start a session.
Runtime::Task<> LoginPageCtrl::ResetPassword(std::string email, std::string password, int passwordType,
                                             std::function<void()> onSuccess, ErrorAction onError) {
    Busy busy;
    Managers::ResetPasswordRequest body{email, password, passwordType};
    const auto reply =
        co_await PostReply<Models::NoDataResponse>(Network::CloudApi::AUTH_PASSWORD_RESET, body);
    busy.End();
    ResponseCodeHandler::HandleResponse<Models::NoDataResponse>(
        reply,
        [&](const Models::NoDataResponse&) {
            _log.Info("重置密码成功");
            if (onSuccess)
                onSuccess();
        },
        onError);
}

// Works like CheckEmailRegistered but asks another endpoint, and passes on whether the account is
// bound to Firebase instead of whether the email is registered.
Runtime::Task<> LoginPageCtrl::CheckEmailRegisteredFireBase(std::string email,
                                                            std::function<void(bool)> onSuccess,
                                                            ErrorAction onError) {
    Busy busy;
    Managers::EmailCodeRequest body{email};
    const auto reply =
        co_await PostReply<Models::FirebaseBindResponse>(Network::CloudApi::AUTH_FIREBASE_CHECK, body);
    busy.End();
    ResponseCodeHandler::HandleResponse<Models::FirebaseBindResponse>(
        reply,
        [&](const Models::FirebaseBindResponse& r) {
            if (!r.data) {
                _log.Error("{} 异常: {}", Network::CloudApi::AUTH_FIREBASE_CHECK, "reply without its data");
                if (onError)
                    onError(-1, "reply without its data");
                return;
            }
            if (onSuccess)
                onSuccess(r.data->firebase_bind);
        },
        onError);
}

Runtime::Task<> LoginPageCtrl::FireBaseLogin(std::string idToken,
                                             std::function<void(const LoginData&)> onSuccess,
                                             ErrorAction onError) {
    Busy busy;
    Managers::FireBaseLoginRequest body{idToken};
    const auto reply =
        co_await PostReply<Models::LoginResponse>(Network::CloudApi::AUTH_FIREBASE_LOGIN, body);
    busy.End();
    ResponseCodeHandler::HandleResponse<Models::LoginResponse>(
        reply,
        [&](const Models::LoginResponse& r) {
            if (!HasSession(r)) {
                _log.Error("Firebase登录异常: {}", "reply without its data");
                if (onError)
                    onError(-1, "reply without its data");
                return;
            }
            // Here onSuccess runs before the token is stored, unlike in Register and BindFireBase.
            // A callback has to take the session from its argument and not from DataManager.
            if (onSuccess)
                onSuccess(*r.data);
            if (auto* data = DataManager::Instance())
                data->SetToken(*r.data->token, *r.data->user);
            _log.Info("Firebase登录成功");
            // This request opens the home page itself, so its callers do not navigate on success.
            OpenHome();
        },
        onError);
}

// The email argument is unnamed and unused; the address sent is currentEmail, kept from the
// outside sign-in so that it belongs to the same sign-in as the token.
Runtime::Task<> LoginPageCtrl::BindFireBase(std::string, std::function<void(const LoginData&)> onSuccess,
                                            ErrorAction onError, std::string password, int passwordType) {
    // Nothing to bind without an outside sign-in on this page.
    if (currentIdToken.empty()) {
        _log.Error("绑定Firebase异常: {}", "no outside sign-in");
        // Neither callback runs on this path; the toast is the only answer, so a caller must not
        // wait for onError here.
        Components::ToastUI::Show(THIRD_PARTY_FAILED_TOAST);
        co_return;
    }
    Busy busy;
    Managers::BindFireBaseRequest body;
    body.email = currentEmail;
    body.temp_token = currentIdToken;
    // The password and its type go out together or not at all, so a type given with an empty
    // password is not sent.
    if (!password.empty()) {
        body.password = password;
        body.password_type = passwordType;
    }
    const auto reply = co_await PostReply<Models::LoginResponse>(Network::CloudApi::AUTH_FIREBASE_BIND, body);
    busy.End();
    ResponseCodeHandler::HandleResponse<Models::LoginResponse>(
        reply,
        [&](const Models::LoginResponse& r) {
            if (!HasSession(r)) {
                _log.Error("绑定Firebase异常: {}", "reply without its data");
                if (onError)
                    onError(-1, "reply without its data");
                return;
            }
            if (auto* data = DataManager::Instance())
                data->SetToken(*r.data->token, *r.data->user);
            _log.Info("绑定Firebase成功");
            if (onSuccess)
                onSuccess(*r.data);
        },
        onError);
}

// ---------------------------------------------------------------- outside sign-in

void LoginPageCtrl::OnGoogleLogin() {
    // Each outcome hides this overlay once: the success callback does it directly, and the other
    // paths do it through ThirdPartyError.
    Components::LoadingUI::Show();
    auto* auth = Managers::FirebaseAuthManager::Instance();
    if (!auth) {
        ThirdPartyError("Firebase 未初始化");
        return;
    }
    auth->SignInWithGoogle(Guard([this](const Managers::GoogleLoginResult& result) {
                               Components::LoadingUI::Hide();
                               HandleThirdPartyLogin(&result);
                           }),
                           Guard([this](const std::string& error) { ThirdPartyError(error); }), 30.0f);
}

// Follows the same path as the Google sign-in and receives the same result type, so both end in
// HandleThirdPartyLogin.
void LoginPageCtrl::OnAppleLogin() {
    Components::LoadingUI::Show();
    auto* auth = Managers::FirebaseAuthManager::Instance();
    if (!auth) {
        ThirdPartyError("Firebase 未初始化");
        return;
    }
    auth->SignInWithApple(Guard([this](const Managers::GoogleLoginResult& result) {
                              Components::LoadingUI::Hide();
                              HandleThirdPartyLogin(&result);
                          }),
                          Guard([this](const std::string& error) { ThirdPartyError(error); }), 30.0f);
}

void LoginPageCtrl::ThirdPartyError(const std::string& text) {
    // Gives back the overlay shown by the sign-in call, so this method belongs only after such a
    // Show. HandleThirdPartyLogin reports its own failures without it, because the overlay is
    // already hidden by then.
    Components::LoadingUI::Hide();
    _log.Error("第三方登录失败: {}", text);
    Components::ToastUI::Show(THIRD_PARTY_FAILED_TOAST);
}

void LoginPageCtrl::HandleThirdPartyLogin(const Managers::GoogleLoginResult* result) {
    if (!result || result->FirebaseUserId.empty()) {
        Components::ToastUI::Show(THIRD_PARTY_FAILED_TOAST);
        return;
    }
    currentFireBaseId = result->FirebaseUserId;
    if (result->Email.empty()) {
        Components::ToastUI::Show(THIRD_PARTY_FAILED_TOAST);
        return;
    }
    // Only the provider's signed token proves the sign-in to the cloud.
    if (result->IdToken.empty()) {
        _log.Error("第三方登录失败: {}", "no ID token");
        Components::ToastUI::Show(THIRD_PARTY_FAILED_TOAST);
        return;
    }
    // Stored together once both are known to be filled, because BindFireBase later sends them as a
    // pair.
    currentEmail = result->Email;
    currentIdToken = result->IdToken;
    // The success callback is empty because FireBaseLogin stores the session and opens the home
    // page itself. The error callback ignores the code: whatever failure is reported leads to the
    // password panel in bind mode.
    StartRoutine(FireBaseLogin(
        currentIdToken, [](const LoginData&) {},
        [this](int, const std::string&) {
            // The mode is set before the panel is shown, so its OnShow already sees it.
            if (auto* panel = GetPanel<SetPasswordPanel>(SubPageType::SetPassword))
                panel->currentMode = SetPasswordPanel::SetPasswordMode::ThirdPartyBind;
            ClearHistoryAndShow(SubPageType::SetPassword);
        }));
}

// ---------------------------------------------------------------- panel base

void LoginSubPageBase::Initialize(LoginPageCtrl* controller) {
    // Performs the same two steps that the page's Awake does inline, in the same order.
    Controller = controller;
    OnInitialize();
}

void LoginSubPageBase::Show() {
    // A repeated Show does nothing, so OnShow runs once per appearance. The object is active and
    // marked visible before OnShow, which can therefore work on a live panel.
    if (IsVisible)
        return;
    GetObject().SetActive(true);
    IsVisible = true;
    OnShow();
}

void LoginSubPageBase::Hide() {
    if (!IsVisible)
        return;
    // Mirrors Show in reverse: OnHide runs while the object is still active, and the mark is
    // cleared last.
    OnHide();
    GetObject().SetActive(false);
    IsVisible = false;
}

void LoginSubPageBase::GoBack() {
    if (Controller)
        Controller->GoBack();
}

void LoginSubPageBase::ShowPage(SubPageType type) {
    // Navigation started by a panel is recorded, so the back button returns to that panel. Before
    // a controller is set, the call does nothing.
    if (Controller)
        Controller->ShowSubPage(type, true);
}

void LoginSubPageBase::ClearHistoryAndShow(SubPageType type) {
    if (Controller)
        Controller->ClearHistoryAndShow(type);
}

LoginSubPageBase* LoginSubPageBase::GetSubPage(SubPageType type) const {
    return Controller ? Controller->GetSubPage(type) : nullptr;
}

} // namespace Zove::UI::Pages
