/*
 * Carries out a password change in two steps: the first panel has a code sent to the account's
 * address and checks it, the second sends the new password. Each panel goes forward through the
 * callback given to Init and back through owner, whose back action is restored before the panel
 * destroys itself. Requests run as coroutines kept in _request, and the account's address is read
 * anew from the session data for each. Init binds buttons and inputs, so the template's fields
 * must be filled before it is called.
 */
#include "Managers/DataBase/AccountRecords.h"
#include "Managers/DataBase/JsonRecord.h"
#include "Managers/DataBase/ReplyRecords.h"
#include "Managers/LanguageManager.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "UI/Components/VerificationCodeInput.h"
#include "UI/Pages/Login/LoginPageCtrl.h"
#include "UI/Pages/Login/LoginPanels.h"
#include "UI/Pages/SelfPage/SelfInfoPage.h"
#include "UI/UIManager.h"
#include "Utils/PasswordRules.h"

namespace Zove::UI::Pages {

namespace Models = Managers::ResponseModels;
using Network::ResponseCodeHandler;

namespace {

constexpr const char* PASSWORD_CHANGED = "100319";

using Busy = Components::LoadingScope;

// The body is held by value in the coroutine frame and so lasts through the await; path is only a
// view, and its text must outlive the request. Without a network controller the result is nullopt,
// which callers pass to HandleResponse like any other reply.
template <typename Body>
Runtime::Task<std::optional<Network::HttpResponse<Models::NoDataResponse>>> Post(std::string_view path,
                                                                                 Body body) {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return std::nullopt;
    co_return co_await network->Post<Models::NoDataResponse>(path, body);
}

// Gives an empty string both when there is no session data and when the user has no address.
std::string AccountEmail() {
    auto* data = Managers::DataManager::Instance();
    return data ? data->userInfo.email.value_or("") : std::string();
}

void Rebind(const Runtime::WeakRef<Runtime::Button>& button, std::function<void()> action) {
    if (auto* b = button.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(std::move(action));
    }
}

// Takes a pointer so that callers can pass null for a button or text that is no longer there.
void SetShown(Runtime::Object* object, bool shown) {
    if (object)
        object->SetActive(shown);
}

} // namespace

// ---------------------------------------------------------------- code step

void SelfVerificationCodePanel::Init(std::function<void()> onSuccess) {
    onSuccessCallback = std::move(onSuccess);
    if (auto* ui = UIManager::Instance())
        ui->backAction =
            UIManager::BackAction(Guard([this] { OnBack(); }), "SelfVerificationCodePanel.OnBack");
    Rebind(backButton, Guard([this] { OnBack(); }));
    if (auto* input = codeInput.Get())
        Listen(input->OnCodeCompleted, [this](const std::string& code) { OnCodeCompleted(code); });
    Rebind(resendBtn, Guard([this] { OnResend(); }));
    countdownTip = LoginText(LoginTips::COUNTDOWN);
    if (auto* input = codeInput.Get()) {
        input->Clear();
        input->Focus();
    }
    // The resend button and the countdown take turns: the countdown stays hidden until a code has
    // been accepted for sending.
    SetShown(resendBtn.Get() ? &resendBtn->GetObject() : nullptr, true);
    SetShown(countdownText.Get() ? &countdownText->GetObject() : nullptr, false);
    ShowError(errorText, "");
    if (auto* t = emailText.Get())
        t->text = AccountEmail();
    SetCountdownText(countdownSeconds);
    // Opening the panel sends the first code by itself, through the same path as a press on
    // resend.
    OnResend();
}

// Replaces the first "{0}", 3 characters long: "Wait {0} s" with 60 becomes "Wait 60 s". A tip
// without the placeholder is shown unchanged.
void SelfVerificationCodePanel::SetCountdownText(int seconds) {
    if (auto* t = countdownText.Get()) {
        std::string text = countdownTip;
        if (auto at = text.find("{0}"); at != std::string::npos)
            text.replace(at, 3, std::to_string(seconds));
        t->text = text;
    }
}

void SelfVerificationCodePanel::OnResend() {
    _request = StartRoutine(SendCode(AccountEmail()));
}

Runtime::Task<> SelfVerificationCodePanel::SendCode(std::string email) {
    Busy busy;
    const Managers::EmailCodeRequest body{email};
    const auto reply = co_await Post(Network::CloudApi::AUTH_EMAIL_CODE, body);
    // Ended before the reply is handled, so the loading state does not last into the message or
    // the countdown.
    busy.End();
    _log.Info("发送验证码");
    // A refusal shows the reply's message; the resend button stays.
    ResponseCodeHandler::HandleResponse<Models::NoDataResponse>(reply, [this](const Models::NoDataResponse&) {
        SetShown(resendBtn.Get() ? &resendBtn->GetObject() : nullptr, false);
        SetShown(countdownText.Get() ? &countdownText->GetObject() : nullptr, true);
        StartCountdown(countdownSeconds);
    });
}

// _counting tells whether _countdown is still running. Countdown clears it at its end, so
// StopRoutine is not called for a routine that has finished or was never started.
void SelfVerificationCodePanel::StopCountdown() {
    if (_counting)
        StopRoutine(_countdown);
    _counting = false;
    remainingSeconds = 0;
}

void SelfVerificationCodePanel::StartCountdown(int seconds) {
    StopCountdown();
    // Set before the routine starts: with 0 seconds Countdown has nothing to wait for and clears
    // the flag itself, and setting it afterwards could leave it true with nothing running.
    _counting = true;
    _countdown = StartRoutine(Countdown(seconds));
}

// Starting from 60 it shows 60 down to 1, a second each, and then swaps the resend button back in;
// 0 is not displayed. Zero or a negative start skips the loop and swaps at once.
Runtime::Task<> SelfVerificationCodePanel::Countdown(int seconds) {
    for (int remaining = seconds; remaining > 0; --remaining) {
        remainingSeconds = remaining;
        SetCountdownText(remaining);
        co_await Runtime::WaitSeconds(1.0);
    }
    remainingSeconds = 0;
    SetShown(resendBtn.Get() ? &resendBtn->GetObject() : nullptr, true);
    SetShown(countdownText.Get() ? &countdownText->GetObject() : nullptr, false);
    _counting = false;
}

// The passed code is ignored because OnConfirm reads currentCode from the input, which keeps one
// source for the value sent.
void SelfVerificationCodePanel::OnCodeCompleted(const std::string&) {
    OnConfirm();
}

void SelfVerificationCodePanel::OnConfirm() {
    const std::string code = codeInput.Get() ? codeInput.Get()->currentCode : std::string();
    _request = StartRoutine(VerifyCode(AccountEmail(), code, Guard([this] {
                                           // Copied before the call, so the function being run
                                           // stays alive even if it destroys this panel or
                                           // replaces onSuccessCallback.
                                           if (auto done = onSuccessCallback)
                                               done();
                                       }),
                                       Guard([this](int, const std::string&) {
                                           // The code and message of the failure are dropped;
                                           // whatever the reason, the panel shows the same text.
                                           ShowError(errorText, LoginText(LoginTips::CODE_REFUSED));
                                       })));
}

// Not a coroutine itself: it hands back the task of the login page's check, so both flows share
// one implementation.
Runtime::Task<> SelfVerificationCodePanel::VerifyCode(std::string email, std::string code,
                                                      std::function<void()> onSuccess,
                                                      std::function<void(int, const std::string&)> onError) {
    return LoginPageCtrl::SendVerifyCode(std::move(email), std::move(code), std::move(onSuccess),
                                         std::move(onError), _log);
}

// Leaves without calling onSuccessCallback, so the second step is not reached this way. The
// profile takes the back action first, while this panel still exists.
void SelfVerificationCodePanel::OnBack() {
    if (auto* info = owner.Get())
        info->TakeBackAction();
    if (!GetObject().IsDestroying())
        Runtime::Object::Destroy(&GetObject());
}

// ---------------------------------------------------------------- new password step

void SelfSetPasswordPanel::Init(std::function<void()> onChanged) {
    callback = std::move(onChanged);
    passwordType = Utils::PasswordRules::SIMPLE;
    Rebind(confirmBtn, Guard([this] { OnConfirm(); }));
    Rebind(backBtn, Guard([this] { OnBack(); }));
    BindEntryEvents(Guard([this](int type) { ChangePasswordType(type); }),
                    Guard([this](const std::string& text) { OnPasswordValueChanged(text); }));
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard([this] { OnBack(); }), "SelfSetPasswordPanel.OnBack");
    // Comes last because it draws the rules and leaves confirm disabled, so the panel starts in
    // the same state as after a change of type.
    ChangePasswordType(Utils::PasswordRules::SIMPLE);
}

// The type is applied first because the visible rules depend on it. An earlier pass was judged by
// the other type's rules, so confirm is switched off, and the button is updated last to show that.
void SelfSetPasswordPanel::ChangePasswordType(int type) {
    ApplyType(type);
    UpdateRulesContainerVisibility();
    ResetRulesDisplay();
    isConfirmEnabled = false;
    UpdateSubmitButton();
}

void SelfSetPasswordPanel::OnPasswordValueChanged(const std::string&) {
    // The check has to precede the button update, which displays its outcome.
    CheckPasswordRules();
    UpdateSubmitButton();
}

void SelfSetPasswordPanel::CheckPasswordRules() {
    // The qualifier is required: this class's own CheckPasswordRules hides the base one, which
    // takes the account's address as an argument.
    PasswordRuleView::CheckPasswordRules(AccountEmail());
}

void SelfSetPasswordPanel::OnConfirm() {
    // Checked here as well as on the button, so a call that arrives while the entry is not
    // accepted sends nothing.
    if (!isConfirmEnabled)
        return;
    // Success shows a toast and then runs a copy of callback, since that call may remove this
    // panel. The failure handler captures nothing and so needs no Guard; it shows just the number,
    // such as "401" for code 401.
    _request = StartRoutine(ResetPassword(
        AccountEmail(), Password(), passwordType, Guard([this] {
            Components::ToastUI::Show(PASSWORD_CHANGED);
            if (auto done = callback)
                done();
        }),
        [](int code, const std::string&) { Components::ToastUI::ShowText(std::to_string(code)); }));
}

Runtime::Task<> SelfSetPasswordPanel::ResetPassword(std::string email, std::string password, int kind,
                                                    std::function<void()> onSuccess,
                                                    std::function<void(int, const std::string&)> onError) {
    Busy busy;
    const Managers::ResetPasswordRequest body{email, password, kind};
    const auto reply = co_await Post(Network::CloudApi::AUTH_PASSWORD_RESET, body);
    busy.End();
    // The success handler captures by reference, reaching into this coroutine's frame, so it has
    // to be run before HandleResponse returns and must not be stored for later.
    ResponseCodeHandler::HandleResponse<Models::NoDataResponse>(
        reply,
        [&](const Models::NoDataResponse&) {
            _log.Info("修改密码成功");
            if (onSuccess)
                onSuccess();
        },
        onError);
}

// Closing this way does not run callback, which is called only after an accepted reset.
void SelfSetPasswordPanel::OnBack() {
    if (auto* info = owner.Get())
        info->TakeBackAction();
    if (!GetObject().IsDestroying())
        Runtime::Object::Destroy(&GetObject());
}

} // namespace Zove::UI::Pages
