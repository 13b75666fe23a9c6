#pragma once

#include "Runtime/Lifetime.h"
#include "Runtime/Task.h"
#include "UI/Pages/Login/LoginSubPageBase.h"

#include <string>

namespace Runtime {
class Button;
class InputField;
class Object;
class Text;
class Toggle;
} // namespace Runtime

namespace Zove::UI::Components {
class VerificationCodeInput;
}

namespace Zove::UI::Pages {

// Texts of the error lines (language keys).
struct LoginTips {
    static constexpr const char* INVALID_EMAIL = "100006";
    static constexpr const char* ALREADY_REGISTERED = "100007";
    static constexpr const char* COUNTDOWN = "100014";
    static constexpr const char* CODE_REFUSED = "100017";
    static constexpr const char* NOT_REGISTERED = "100035";
    static constexpr const char* PASSWORD_REFUSED = "100040";
    static constexpr const char* ALREADY_BOUND = "100041";
};

// The e-mail panel: the address, the consent, then the password panel for a known address.
class LoginPanel : public LoginSubPageBase {
public:
    Runtime::WeakRef<Runtime::InputField> emailInput;
    Runtime::WeakRef<Runtime::Toggle> privacyToggle;
    Runtime::WeakRef<Runtime::Text> errorText;
    Runtime::WeakRef<Runtime::Button> loginBtn;
    Runtime::WeakRef<Runtime::Button> toRegisterBtn;
    Runtime::WeakRef<Runtime::Button> googleLoginBtn;
    Runtime::WeakRef<Runtime::Button> appleLoginBtn;
    Runtime::WeakRef<Runtime::Button> privacyLinkBtn;

    void OnInitialize() override;
    void OnShow() override;
    void OnLoginClick();
};

class LoginPasswordPanel : public LoginSubPageBase {
public:
    Runtime::WeakRef<Runtime::InputField> passwordInput;
    Runtime::WeakRef<Runtime::Text> errorText;
    Runtime::WeakRef<Runtime::Button> loginBtn;
    Runtime::WeakRef<Runtime::Button> forgotPasswordBtn;
    Runtime::WeakRef<Runtime::Button> toRegisterBtn;

    void OnInitialize() override;
    void OnShow() override;
    void OnLoginClick();
    void OnForgotPassword();
};

class RegisterPanel : public LoginSubPageBase {
public:
    Runtime::WeakRef<Runtime::InputField> emailInput;
    Runtime::WeakRef<Runtime::Toggle> privacyToggle;
    Runtime::WeakRef<Runtime::Text> errorText;
    Runtime::WeakRef<Runtime::Button> nextBtn;
    Runtime::WeakRef<Runtime::Button> toLoginBtn;
    Runtime::WeakRef<Runtime::Button> privacyLinkBtn;

    void OnInitialize() override;
    void OnShow() override;
    void OnGetCodeAsync();
};

class ThirdPartyBindPanel : public LoginSubPageBase {
public:
    Runtime::WeakRef<Runtime::InputField> emailInput;
    Runtime::WeakRef<Runtime::Text> errorText;
    Runtime::WeakRef<Runtime::Button> nextBtn;

    void OnInitialize() override;
    void OnShow() override;
    void OnGetCodeAsync();
};

// The e-mail code: sent each time the panel shows, confirmed by typing the sixth digit.
class VerificationCodePanel : public LoginSubPageBase {
public:
    enum class CodeSceneType { Register = 0, ResetPassword = 1, bindThirdParty = 2 };

    Runtime::WeakRef<Runtime::Text> countdownText;
    Runtime::WeakRef<Runtime::Text> emailText;
    Runtime::WeakRef<Runtime::Text> errorText;
    Runtime::WeakRef<Components::VerificationCodeInput> codeInput;
    Runtime::WeakRef<Runtime::Button> resendBtn;
    int countdownSeconds = 60;
    std::string countdownTip;
    CodeSceneType currentSceneType = CodeSceneType::Register;
    // Seconds left of the running countdown (0 when none runs).
    int remainingSeconds = 0;

    void OnInitialize() override;
    void OnShow() override;
    void OnHide() override;
    void SetSceneType(CodeSceneType type) { currentSceneType = type; }
    void OnResend();
    void StartCountdown(int seconds);
    void StopCountdown();
    void OnCodeCompleted(const std::string& code);
    void OnConfirm();

private:
    Runtime::Task<> Countdown(int seconds);
    void SetCountdownText(int seconds);
    Runtime::Task<> _countdown;
    bool _counting = false;
};

// Shared by the panels: the text of a language key.
std::string LoginText(const std::string& key);
// The error line shows the text (nothing when the template has no error line).
void ShowError(const Runtime::WeakRef<Runtime::Text>& line, const std::string& text);

} // namespace Zove::UI::Pages
