#pragma once

#include "Managers/DataBase/AccountRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"
#include "UI/Pages/Login/SetPasswordPanel.h"

#include <functional>
#include <optional>
#include <string>

namespace Runtime {
class Button;
class Image;
class Mask;
class Object;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {
class VerificationCodeInput;
class WindowTipCtrl;
} // namespace Zove::UI::Components

namespace Zove::UI::Pages {

class SelfPage;

// The profile: avatar (changed through the crop widget of the template), nickname (through the
// rename dialog), country (through the country sheet), password change and sign-out.
class SelfInfoPage : public Runtime::Component {
public:
    Managers::UserInfo userInfo;
    Runtime::WeakRef<Runtime::Button> backButton;
    Runtime::WeakRef<Runtime::Button> resetPassword;
    Runtime::WeakRef<Runtime::Button> renameButton;
    Runtime::WeakRef<Runtime::Button> signoutButton;
    Runtime::WeakRef<Runtime::Button> selectCountryButton;
    Runtime::WeakRef<Runtime::Image> avatarImage;
    Runtime::WeakRef<Runtime::Mask> avatarMask;
    Runtime::WeakRef<Runtime::Text> nicknameText;
    Runtime::WeakRef<Runtime::Text> countryText;
    Runtime::WeakRef<Components::WindowTipCtrl> signoutTip;
    Runtime::WeakRef<Runtime::Object> renamePageTemplate;
    Runtime::WeakRef<Runtime::Object> selectCountryTemplate;
    Runtime::WeakRef<Runtime::Object> verificationCodePanelTemplate;
    Runtime::WeakRef<Runtime::Object> setPasswordPanelTemplate;
    Runtime::WeakRef<Runtime::Object> verificationCodePanel;
    Runtime::WeakRef<Runtime::Object> setPasswordPanel;

    // The user centre that opened this page; its back action comes back when this one closes.
    Runtime::WeakRef<SelfPage> owner;

    void Init(const Managers::UserInfo& info);
    void UpdateCountryDisplay(const std::optional<std::string>& code);
    void OnSelectCountry();
    void OpenRenamePage();
    void CloseRenamePage(const std::string& newNickname);
    void OnSetPassword();
    void OnSureVerificationCode();
    void OnSetPasswordSuccess();
    void ClickSignOut();
    void OnSignOut();
    void OnBack();
    // This page's back action in the slot again (after a child of it closed).
    void TakeBackAction();

    // The country's name in the app's language; the code itself when the list lacks it.
    static std::string CountryName(const std::optional<std::string>& code);

private:
    // A child (rename dialog, country sheet, password panel) open over this page.
    bool ChildOpen() const;

    Runtime::WeakRef<Runtime::Object> _rename;
    Runtime::WeakRef<Runtime::Object> _country;
    Runtime::Task<> _avatarLoad;
    Runtime::Logger _log{"SelfInfoPage"};
};

// The first step of a password change: a code sent to the account's address, checked.
class SelfVerificationCodePanel : public Runtime::Component {
public:
    Runtime::WeakRef<Runtime::Text> countdownText;
    Runtime::WeakRef<Runtime::Text> emailText;
    Runtime::WeakRef<Runtime::Text> errorText;
    int countdownSeconds = 60;
    Runtime::WeakRef<Components::VerificationCodeInput> codeInput;
    Runtime::WeakRef<Runtime::Button> resendBtn;
    std::string countdownTip;
    Runtime::WeakRef<Runtime::Button> backButton;
    std::function<void()> onSuccessCallback;
    // The profile page whose back action comes back on close.
    Runtime::WeakRef<SelfInfoPage> owner;
    int remainingSeconds = 0;

    void Init(std::function<void()> onSuccess);
    void OnResend();
    void OnCodeCompleted(const std::string& code);
    void OnConfirm();
    Runtime::Task<> VerifyCode(std::string email, std::string code, std::function<void()> onSuccess,
                               std::function<void(int, const std::string&)> onError);
    void StartCountdown(int seconds);
    void OnBack();

private:
    Runtime::Task<> SendCode(std::string email);
    Runtime::Task<> Countdown(int seconds);
    void SetCountdownText(int seconds);
    void StopCountdown();

    Runtime::Task<> _countdown;
    bool _counting = false;
    Runtime::Task<> _request;
    Runtime::Logger _log{"SelfVerificationCodePanel"};
};

// The second step: the new password of either kind, checked by the shared rules; on success the
// user is signed out so that the next sign-in uses it.
class SelfSetPasswordPanel : public Runtime::Component, public PasswordRuleView {
public:
    Runtime::WeakRef<Runtime::Button> backBtn;
    std::function<void()> callback;
    Runtime::WeakRef<SelfInfoPage> owner;

    void Init(std::function<void()> onChanged);
    void ChangePasswordType(int type);
    void OnPasswordValueChanged(const std::string& text);
    void CheckPasswordRules();
    void OnConfirm();
    Runtime::Task<> ResetPassword(std::string email, std::string password, int passwordType,
                                  std::function<void()> onSuccess,
                                  std::function<void(int, const std::string&)> onError);
    void OnBack();

private:
    Runtime::Task<> _request;
    Runtime::Logger _log{"SelfSetPasswordPanel"};
};

} // namespace Zove::UI::Pages
