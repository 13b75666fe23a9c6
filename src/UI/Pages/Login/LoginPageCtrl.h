#pragma once

#include "Managers/DataBase/AccountRecords.h"
#include "Managers/FirebaseAuthManager.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"
#include "UI/Pages/Login/LoginSubPageBase.h"

#include <functional>
#include <string>
#include <vector>

namespace Runtime {
class Button;
class Object;
} // namespace Runtime

namespace Zove::UI::Pages {

// The consent tip shared by the e-mail and registration panels: each opening replaces the
// actions of the one before.
class PrivacyTipPanel : public Runtime::Component {
public:
    Runtime::WeakRef<Runtime::Button> showPrivacyAgreementBtn;
    Runtime::WeakRef<Runtime::Button> closeBtn;
    Runtime::WeakRef<Runtime::Button> agreeAndContinueBtn;

    void Init(std::function<void()> onAgreementClick);
};

// The sign-in page: six panels with their own history for the back key, the e-mail address and
// outside account the panels share, every account request of the flow and the outside sign-in.
class LoginPageCtrl : public Runtime::Component {
public:
    using ErrorAction = std::function<void(int code, const std::string& message)>;

    static LoginPageCtrl* Instance();

    // ---- template members ----
    std::vector<Runtime::WeakRef<LoginSubPageBase>> subPages;
    Runtime::WeakRef<Runtime::Object> PrivacyAgreementTip;
    std::vector<Runtime::WeakRef<Runtime::Object>> PrivacyAgreementPlane; // 0 Chinese, 1 English

    // ---- state ----
    SubPageType currentSubPage = SubPageType::Login;
    std::vector<SubPageType> pageHistory;

    const std::string& GetCurrentEmail() const { return currentEmail; }
    void SetCurrentEmail(std::string email) { currentEmail = std::move(email); }
    const std::string& GetCurrentFireBaseId() const { return currentFireBaseId; }
    void SetCurrentFireBaseId(std::string id) { currentFireBaseId = std::move(id); }
    SubPageType GetCurrentPageType() const { return currentSubPage; }
    const std::vector<SubPageType>& History() const { return pageHistory; }

    // ---- navigation ----
    void ShowSubPage(SubPageType type, bool recordHistory);
    void GoBack();
    void ClearHistoryAndShow(SubPageType type);
    LoginSubPageBase* GetSubPage(SubPageType type) const;
    template <typename T> T* GetPanel(SubPageType type) const { return dynamic_cast<T*>(GetSubPage(type)); }
    void ShowPrivacyAgreementTip(std::function<void()> onAgreementClick);
    void ShowPrivacyAgreementPlane();
    void CloseAgreementPlanes();
    void OnBackPressed();
    void RegisterBackEvent();
    void UnregisterBackEvent();

    // ---- account requests (each shows the busy overlay and hides it once) ----
    Runtime::Task<> LoginWithError(std::string email, std::string password,
                                   std::function<void(const Managers::LoginData&)> onSuccess,
                                   ErrorAction onError);
    void Login(std::string email, std::string password,
               std::function<void(const Managers::LoginData&)> onSuccess, ErrorAction onError);
    Runtime::Task<> CheckEmailRegistered(std::string email, std::function<void(bool)> onSuccess,
                                         ErrorAction onError);
    Runtime::Task<> SendCode(std::string email, std::function<void()> onSuccess);
    Runtime::Task<> VerifyCode(std::string email, std::string code, std::function<void()> onSuccess,
                               ErrorAction onError);
    // The code check as both the sign-in flow and the user centre send it: the busy overlay for its
    // time, then `onSuccess` or `onError` by the reply's code, logged under the caller's tag.
    static Runtime::Task<> SendVerifyCode(std::string email, std::string code,
                                          std::function<void()> onSuccess, ErrorAction onError,
                                          Runtime::Logger log);
    Runtime::Task<> Register(std::string email, std::string password, int passwordType,
                             std::function<void()> onSuccess, ErrorAction onError);
    Runtime::Task<> ResetPassword(std::string email, std::string password, int passwordType,
                                  std::function<void()> onSuccess, ErrorAction onError);
    Runtime::Task<> CheckEmailRegisteredFireBase(std::string email, std::function<void(bool)> onSuccess,
                                                 ErrorAction onError);
    // `idToken` is the provider's signed ID token of the sign-in.
    Runtime::Task<> FireBaseLogin(std::string idToken,
                                  std::function<void(const Managers::LoginData&)> onSuccess,
                                  ErrorAction onError);
    Runtime::Task<> BindFireBase(std::string code, std::function<void(const Managers::LoginData&)> onSuccess,
                                 ErrorAction onError, std::string password = "", int passwordType = 0);

    // ---- outside sign-in ----
    void OnGoogleLogin();
    void OnAppleLogin();
    void HandleThirdPartyLogin(const Managers::GoogleLoginResult* result);

    static constexpr const char* THIRD_PARTY_FAILED_TOAST = "100042";

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void ThirdPartyError(const std::string& text);
    static void OpenHome();

    std::string currentEmail;
    std::string currentFireBaseId;
    // The provider's signed ID token of the last outside sign-in: what the cloud checks.
    std::string currentIdToken;
    bool _initialized = false;
    Runtime::Logger _log{"LoginPageCtrl"};
};

} // namespace Zove::UI::Pages
