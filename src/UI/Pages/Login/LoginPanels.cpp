/*
 * Runs the panels of the sign-in flow, from the typed address to the home page or the password
 * form. A click checks the input locally, the page controller sends the request, and the answer
 * either opens the next panel or fills the error line. Panels hand data on through the controller:
 * the address is stored there before the next panel opens, and the code panel's scene type is set
 * before it is shown. That scene then decides what follows an accepted code: choosing a password
 * for registration or reset, or binding an outside account.
 */
#include "UI/Pages/Login/LoginPanels.h"

#include "Managers/LanguageManager.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/Text.h"
#include "Runtime/UI/Toggle.h"
#include "UI/Components/VerificationCodeInput.h"
#include "UI/Pages/Login/LoginPageCtrl.h"
#include "UI/Pages/Login/SetPasswordPanel.h"
#include "UI/UIManager.h"
#include "Utils/ValidationUtils.h"

namespace Zove::UI::Pages {

namespace {

// A reference that no longer resolves, or was never set, leaves that action unbound instead of
// failing.
template <typename F> void Bind(const Runtime::WeakRef<Runtime::Button>& button, F action) {
    if (auto* b = button.Get())
        b->onClick.AddListener(std::move(action));
}

// A missing field reads as an empty string, so the callers' checks treat it like a field left
// blank.
std::string TextOf(const Runtime::WeakRef<Runtime::InputField>& input) {
    auto* field = input.Get();
    return field ? field->GetText() : std::string();
}

void Empty(const Runtime::WeakRef<Runtime::InputField>& input) {
    if (auto* field = input.Get())
        field->SetText("");
}

void SetToggle(const Runtime::WeakRef<Runtime::Toggle>& toggle, bool on) {
    if (auto* t = toggle.Get())
        t->SetIsOn(on);
}

// The address passes the strict check; otherwise the error line says so.
bool CheckEmail(const std::string& email, const Runtime::WeakRef<Runtime::Text>& errorText) {
    // An empty address is refused here without asking the validator.
    if (email.empty() || !Utils::ValidationUtils::IsValidEmailStrict(email)) {
        ShowError(errorText, LoginText(LoginTips::INVALID_EMAIL));
        return false;
    }
    return true;
}

// With the consent off nothing is sent: the tip opens, and agreeing turns it on and goes on.
bool CheckConsent(const Runtime::WeakRef<Runtime::Toggle>& toggle, LoginPageCtrl* page,
                  std::function<void()> again) {
    // A true result lets the caller go on at once. False means this attempt ends here, and any
    // continuation comes from the tip through `again`.
    auto* t = toggle.Get();
    if (!t || t->IsOn())
        return true;
    if (page)
        page->ShowPrivacyAgreementTip([toggle, again] {
            // The toggle has to be on before `again` runs, because `again` passes through this
            // same check and would otherwise open the tip a second time.
            SetToggle(toggle, true);
            again();
        });
    return false;
}

// The field's address, checked and agreed to, asked about at the cloud: `registered` hears the
// answer, a refusal goes to the error line. Without consent the tip opens and `again` runs after it.
void AskWhetherRegistered(LoginPageCtrl* page, const Runtime::WeakRef<Runtime::InputField>& emailInput,
                          const Runtime::WeakRef<Runtime::Toggle>& privacyToggle,
                          const Runtime::WeakRef<Runtime::Text>& errorText, std::function<void()> again,
                          std::function<void(bool)> registered) {
    // Read afresh on each run, so when `again` repeats the click after the tip, the address in the
    // field at that moment is checked and used.
    const std::string email = TextOf(emailInput);
    if (!CheckEmail(email, errorText))
        return;
    if (!CheckConsent(privacyToggle, page, std::move(again)) || !page)
        return;
    // Stored before the request goes out, because the password and code panels take the address
    // from the page and may open as soon as the answer arrives.
    page->SetCurrentEmail(email);
    page->StartRoutine(page->CheckEmailRegistered(
        email, std::move(registered),
        [errorText](int, const std::string& message) { ShowError(errorText, message); }));
}

// Shared last step of a password sign-in and of a successful outside-account binding.
void OpenHome() {
    if (auto* ui = UIManager::Instance())
        ui->OpenPage(UIManager::PageName::homePage, {}, true);
}

} // namespace

// Without a language manager the key itself comes back, so a label shows the key rather than
// staying blank.
std::string LoginText(const std::string& key) {
    auto* languages = Managers::LanguageManager::Instance();
    return languages ? languages->GetLanguage(key) : key;
}

// An empty text clears the line, which is how the panels reset it when shown.
void ShowError(const Runtime::WeakRef<Runtime::Text>& line, const std::string& text) {
    if (auto* t = line.Get())
        t->text = text;
}

// ---------------------------------------------------------------- e-mail panel

void LoginPanel::OnInitialize() {
    Bind(loginBtn, Guard([this] { OnLoginClick(); }));
    Bind(toRegisterBtn, Guard([this] { ShowPage(SubPageType::Register); }));
    // Captures nothing and looks the page up at click time, so a click without a page does
    // nothing.
    Bind(googleLoginBtn, [] {
        if (auto* page = LoginPageCtrl::Instance())
            page->OnGoogleLogin();
    });
    Bind(appleLoginBtn, [] {
        if (auto* page = LoginPageCtrl::Instance())
            page->OnAppleLogin();
    });
    // Apple sign-in is not offered on this platform.
    if (auto* apple = appleLoginBtn.Get())
        apple->GetObject().SetActive(false);
    Bind(privacyLinkBtn, [] {
        if (auto* page = LoginPageCtrl::Instance())
            page->ShowPrivacyAgreementPlane();
    });
}

void LoginPanel::OnShow() {
    SetToggle(privacyToggle, true);
    ShowError(errorText, "");
    Empty(emailInput);
}

void LoginPanel::OnLoginClick() {
    // The retry passed in is this same method, so agreeing to the tip repeats the whole click:
    // read, check, consent, request.
    AskWhetherRegistered(Controller, emailInput, privacyToggle, errorText, Guard([this] { OnLoginClick(); }),
                         [this](bool registered) {
                             if (registered)
                                 ShowPage(SubPageType::LoginPassword);
                             else
                                 ShowError(errorText, LoginText(LoginTips::NOT_REGISTERED));
                         });
}

// ---------------------------------------------------------------- password panel

void LoginPasswordPanel::OnInitialize() {
    Bind(loginBtn, Guard([this] { OnLoginClick(); }));
    Bind(forgotPasswordBtn, Guard([this] { OnForgotPassword(); }));
    Bind(toRegisterBtn, Guard([this] { ShowPage(SubPageType::Register); }));
}

void LoginPasswordPanel::OnShow() {
    Empty(passwordInput);
    ShowError(errorText, "");
}

// The address comes from the page, where the e-mail panel left it; this panel asks for the
// password alone.
void LoginPasswordPanel::OnLoginClick() {
    const std::string password = TextOf(passwordInput);
    if (password.empty()) {
        // The same text serves an empty password and a failed request, so the user is not told
        // which of the two it was.
        ShowError(errorText, LoginText(LoginTips::PASSWORD_REFUSED));
        return;
    }
    if (!Controller)
        return;
    Controller->Login(
        Controller->GetCurrentEmail(), password, [](const Managers::LoginData&) { OpenHome(); },
        Guard([this](int, const std::string&) {
            ShowError(errorText, LoginText(LoginTips::PASSWORD_REFUSED));
        }));
}

// Sends nothing itself: the code panel requests a code for the stored address when it is shown.
// The scene is set first so that an accepted code leads to a password reset.
void LoginPasswordPanel::OnForgotPassword() {
    if (auto* code =
            Controller ? Controller->GetPanel<VerificationCodePanel>(SubPageType::VerificationCode) : nullptr)
        code->SetSceneType(VerificationCodePanel::CodeSceneType::ResetPassword);
    ShowPage(SubPageType::VerificationCode);
}

// ---------------------------------------------------------------- registration panel

void RegisterPanel::OnInitialize() {
    Bind(nextBtn, Guard([this] { OnGetCodeAsync(); }));
    Bind(toLoginBtn, Guard([this] { ShowPage(SubPageType::Login); }));
    Bind(privacyLinkBtn, [] {
        if (auto* page = LoginPageCtrl::Instance())
            page->ShowPrivacyAgreementPlane();
    });
}

void RegisterPanel::OnShow() {
    Empty(emailInput);
    SetToggle(privacyToggle, true);
    ShowError(errorText, "");
}

void RegisterPanel::OnGetCodeAsync() {
    AskWhetherRegistered(
        Controller, emailInput, privacyToggle, errorText, Guard([this] { OnGetCodeAsync(); }),
        [this](bool registered) {
            // The reverse of the e-mail panel: here a known address stops the flow and an unknown
            // one goes on to the code.
            if (registered) {
                ShowError(errorText, LoginText(LoginTips::ALREADY_REGISTERED));
                return;
            }
            if (auto* code = Controller->GetPanel<VerificationCodePanel>(SubPageType::VerificationCode))
                code->SetSceneType(VerificationCodePanel::CodeSceneType::Register);
            ShowPage(SubPageType::VerificationCode);
        });
}

// ---------------------------------------------------------------- outside-account binding panel

void ThirdPartyBindPanel::OnInitialize() {
    Bind(nextBtn, Guard([this] { OnGetCodeAsync(); }));
}

void ThirdPartyBindPanel::OnShow() {
    ShowError(errorText, "");
    Empty(emailInput);
}

// Unlike the other two address forms, this one has no consent step, and it stores the address on
// the page only once the answer says it is not bound yet.
void ThirdPartyBindPanel::OnGetCodeAsync() {
    const std::string email = TextOf(emailInput);
    if (!CheckEmail(email, errorText) || !Controller)
        return;
    Controller->StartRoutine(Controller->CheckEmailRegisteredFireBase(
        email,
        [this, email](bool bound) {
            if (bound) {
                ShowError(errorText, LoginText(LoginTips::ALREADY_BOUND));
                return;
            }
            Controller->SetCurrentEmail(email);
            if (auto* code = Controller->GetPanel<VerificationCodePanel>(SubPageType::VerificationCode))
                code->SetSceneType(VerificationCodePanel::CodeSceneType::bindThirdParty);
            ShowPage(SubPageType::VerificationCode);
        },
        [this](int, const std::string& message) { ShowError(errorText, message); }));
}

// ---------------------------------------------------------------- code panel

void VerificationCodePanel::OnInitialize() {
    // The template is read here and kept, so a later language change does not reach the countdown
    // until this runs again.
    countdownTip = LoginText(LoginTips::COUNTDOWN);
    if (auto* input = codeInput.Get())
        Listen(input->OnCodeCompleted, [this](const std::string& code) { OnCodeCompleted(code); });
    Bind(resendBtn, Guard([this] { OnResend(); }));
}

// Fills a copy of the template, so the placeholder is still there for the next tick. With "Wait
// {0}s" and 45 the label reads "Wait 45s"; a template without the placeholder is shown unchanged.
void VerificationCodePanel::SetCountdownText(int seconds) {
    if (auto* t = countdownText.Get()) {
        std::string text = countdownTip;
        if (auto at = text.find("{0}"); at != std::string::npos)
            text.replace(at, 3, std::to_string(seconds));
        t->text = text;
    }
}

void VerificationCodePanel::OnShow() {
    if (auto* input = codeInput.Get()) {
        input->Clear();
        input->Focus();
    }
    // Hiding the panel stops the countdown midway without restoring these two, so a new visit puts
    // the button back and hides the label itself.
    if (auto* b = resendBtn.Get())
        b->GetObject().SetActive(true);
    if (auto* t = countdownText.Get())
        t->GetObject().SetActive(false);
    ShowError(errorText, "");
    // Must come before the OnResend call below, which takes the address from this label.
    if (auto* t = emailText.Get())
        t->text = Controller ? Controller->GetCurrentEmail() : "";
    SetCountdownText(countdownSeconds);
    OnResend();
}

void VerificationCodePanel::OnHide() {
    StopCountdown();
}

// Serves both the first code on opening and later clicks. The button gives way to the countdown
// only in the success callback, so until then another request can still be made.
void VerificationCodePanel::OnResend() {
    if (!Controller)
        return;
    const std::string email = emailText.Get() ? emailText.Get()->text : Controller->GetCurrentEmail();
    Controller->StartRoutine(Controller->SendCode(email, Guard([this] {
                                                      if (auto* b = resendBtn.Get())
                                                          b->GetObject().SetActive(false);
                                                      if (auto* t = countdownText.Get())
                                                          t->GetObject().SetActive(true);
                                                      StartCountdown(countdownSeconds);
                                                  })));
}

void VerificationCodePanel::StopCountdown() {
    // A countdown that ran out has cleared the flag itself, so its old handle is not stopped
    // again.
    if (_counting)
        StopRoutine(_countdown);
    _counting = false;
    remainingSeconds = 0;
}

void VerificationCodePanel::StartCountdown(int seconds) {
    StopCountdown();
    // Set before the routine starts, so that if the routine ends during that call, its own reset
    // of the flag is the last write.
    _counting = true;
    _countdown = StartRoutine(Countdown(seconds));
}

// Shows each value for about a second and never shows zero: from 3 the label reads 3, 2, 1, then
// the resend button returns in its place. A start value of zero or less goes straight to that
// swap.
Runtime::Task<> VerificationCodePanel::Countdown(int seconds) {
    int remaining = seconds;
    while (remaining > 0) {
        remainingSeconds = remaining;
        SetCountdownText(remaining);
        co_await Runtime::WaitSeconds(1.0);
        --remaining;
    }
    remainingSeconds = 0;
    if (auto* b = resendBtn.Get())
        b->GetObject().SetActive(true);
    if (auto* t = countdownText.Get())
        t->GetObject().SetActive(false);
    _counting = false;
}

// Completing the code submits it with no further click. The argument is unused because OnConfirm
// reads the code from the input itself.
void VerificationCodePanel::OnCodeCompleted(const std::string&) {
    OnConfirm();
}

void VerificationCodePanel::OnConfirm() {
    if (!Controller)
        return;
    const std::string code = codeInput.Get() ? codeInput.Get()->currentCode : std::string();
    const std::string email = emailText.Get() ? emailText.Get()->text : Controller->GetCurrentEmail();
    // Shared by the code check and the binding request, so a failure of either shows the same text
    // and drops the code and message it came with.
    auto refused =
        Guard([this](int, const std::string&) { ShowError(errorText, LoginText(LoginTips::CODE_REFUSED)); });
    // Binding takes two requests in a row: the code is verified first, and only that success sends
    // it again to bind the account. No password is passed, so the defaults apply, an empty one
    // with type 0.
    if (currentSceneType == CodeSceneType::bindThirdParty) {
        Controller->StartRoutine(
            Controller->VerifyCode(email, code, Guard([this, code, refused] {
                                       Controller->StartRoutine(Controller->BindFireBase(
                                           code, [](const Managers::LoginData&) { OpenHome(); }, refused));
                                   }),
                                   refused));
        return;
    }
    const bool registering = currentSceneType == CodeSceneType::Register;
    Controller->StartRoutine(Controller->VerifyCode(
        email, code, Guard([this, registering] {
            // The mode is set before the password panel is shown, so it already knows whether it
            // is registering or resetting. Any scene other than Register that gets this far means
            // a reset.
            if (auto* panel = Controller->GetPanel<SetPasswordPanel>(SubPageType::SetPassword))
                panel->currentMode = registering ? SetPasswordPanel::SetPasswordMode::Register
                                                 : SetPasswordPanel::SetPasswordMode::ResetPassword;
            ClearHistoryAndShow(SubPageType::SetPassword);
        }),
        refused));
}

} // namespace Zove::UI::Pages
