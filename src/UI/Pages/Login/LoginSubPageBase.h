#pragma once

#include "Runtime/Component.h"

namespace Zove::UI::Pages {

class LoginPageCtrl;

enum class SubPageType : int {
    Login = 0,
    LoginPassword = 1,
    Register = 2,
    VerificationCode = 3,
    SetPassword = 4,
    ThirdPartyBind = 5
};

// One panel of the sign-in page. Panels bind their controls once (OnInitialize) and reset their
// inputs every time they are shown (OnShow).
class LoginSubPageBase : public Runtime::Component {
public:
    SubPageType pageType = SubPageType::Login;
    LoginPageCtrl* Controller = nullptr;
    bool IsVisible = false;

    void Initialize(LoginPageCtrl* controller);
    void Show();
    void Hide();
    void GoBack();
    void ShowPage(SubPageType type);
    void ClearHistoryAndShow(SubPageType type);
    LoginSubPageBase* GetSubPage(SubPageType type) const;

    virtual void OnInitialize() {}
    virtual void OnShow() {}
    virtual void OnHide() {}
};

} // namespace Zove::UI::Pages
