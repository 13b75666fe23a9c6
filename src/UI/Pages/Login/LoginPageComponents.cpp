/*
 * Registers the sign-in page, its consent tip and its panels as template types, together with two
 * methods a template can bind by name. The panels go through a shared helper that adds their page
 * type, the value by which the page controller later finds them. The toggle type is added only if
 * the registry lacks it. The two bound methods look up the live page controller when they are
 * called, so they can be registered before a page exists.
 */
#include "UI/Pages/Login/LoginPageComponents.h"

#include "Runtime/Object.h"
#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Graphic.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/Text.h"
#include "Runtime/UI/Toggle.h"
#include "UI/Components/VerificationCodeInput.h"
#include "UI/Pages/Login/LoginPageCtrl.h"
#include "UI/Pages/Login/LoginPanels.h"
#include "UI/Pages/Login/SetPasswordPanel.h"

#include <nlohmann/json.hpp>

namespace Zove::UI::Pages {

namespace {

// Enum is given these names without values, so their order is what ties them to SubPageType.
// Adding or moving a name here has to go together with the same change in that enum.
const std::vector<std::string> PAGE_TYPES{"Login",       "LoginPassword", "Register", "VerificationCode",
                                          "SetPassword", "ThirdPartyBind"};

// Starts the field table of a sub-page with the member inherited from LoginSubPageBase, so T must
// derive from that class. LoginPageCtrl and PrivacyTipPanel are not sub-pages and use
// ComponentFields directly.
template <typename T> Runtime::ComponentFields<T> Panel() {
    Runtime::ComponentFields<T> fields;
    fields.Enum("pageType", &LoginSubPageBase::pageType, PAGE_TYPES);
    return fields;
}

} // namespace

// The controller's name stands for the whole group, since all of these types are registered in one
// pass.
void LoginPageComponents::RegisterAll(Runtime::ComponentRegistry& r) {
    if (r.Find("LoginPageCtrl"))
        return;
    // The consent check box.
    if (!r.Find("Toggle")) {
        // Both fields go through setters instead of member pointers, which is why they need custom
        // readers.
        Runtime::ComponentFields<Runtime::Toggle>()
            .Custom("graphic",
                    [](Runtime::Toggle& t, const nlohmann::json& v, const Runtime::ObjectMap& m) {
                        // The reference is first resolved through the object map into a local,
                        // then handed to the setter as a plain pointer; an unresolved one arrives
                        // there as null.
                        Runtime::WeakRef<Runtime::Graphic> g;
                        Runtime::FieldCodec<Runtime::WeakRef<Runtime::Graphic>>::Read(v, m, g);
                        t.SetCheckGraphic(g.Get());
                    })
            .Custom("isOn",
                    [](Runtime::Toggle& t, const nlohmann::json& v, const Runtime::ObjectMap&) {
                        // The type test comes first because get<bool> throws on a value that is
                        // not a boolean. A number 1 or a string "true" therefore leaves the box
                        // unchecked. Setting it without notification keeps loading a template from
                        // looking like a user's tap.
                        t.SetIsOnWithoutNotify(v.is_boolean() && v.get<bool>());
                    })
            .RegisterIn(r, "Toggle");
    }
    // Order matters in PrivacyAgreementPlane: the controller opens entry 1 for language type 1 and
    // entry 0 otherwise. In subPages it matters only if two panels share a page type, as the first
    // one found wins.
    Runtime::ComponentFields<LoginPageCtrl>()
        .Field("subPages", &LoginPageCtrl::subPages)
        .Field("PrivacyAgreementTip", &LoginPageCtrl::PrivacyAgreementTip)
        .Field("PrivacyAgreementPlane", &LoginPageCtrl::PrivacyAgreementPlane)
        .RegisterIn(r, "LoginPageCtrl");
    Runtime::ComponentFields<PrivacyTipPanel>()
        .Field("showPrivacyAgreementBtn", &PrivacyTipPanel::showPrivacyAgreementBtn)
        .Field("closeBtn", &PrivacyTipPanel::closeBtn)
        .Field("agreeAndContinueBtn", &PrivacyTipPanel::agreeAndContinueBtn)
        .RegisterIn(r, "PrivacyTipPanel");
    Panel<LoginPanel>()
        .Field("emailInput", &LoginPanel::emailInput)
        .Field("privacyToggle", &LoginPanel::privacyToggle)
        .Field("errorText", &LoginPanel::errorText)
        .Field("loginBtn", &LoginPanel::loginBtn)
        .Field("toRegisterBtn", &LoginPanel::toRegisterBtn)
        .Field("googleLoginBtn", &LoginPanel::googleLoginBtn)
        .Field("appleLoginBtn", &LoginPanel::appleLoginBtn)
        .Field("privacyLinkBtn", &LoginPanel::privacyLinkBtn)
        .RegisterIn(r, "LoginPanel");
    Panel<LoginPasswordPanel>()
        .Field("passwordInput", &LoginPasswordPanel::passwordInput)
        .Field("errorText", &LoginPasswordPanel::errorText)
        .Field("loginBtn", &LoginPasswordPanel::loginBtn)
        .Field("forgotPasswordBtn", &LoginPasswordPanel::forgotPasswordBtn)
        .Field("toRegisterBtn", &LoginPasswordPanel::toRegisterBtn)
        .RegisterIn(r, "LoginPasswordPanel");
    Panel<RegisterPanel>()
        .Field("emailInput", &RegisterPanel::emailInput)
        .Field("privacyToggle", &RegisterPanel::privacyToggle)
        .Field("errorText", &RegisterPanel::errorText)
        .Field("nextBtn", &RegisterPanel::nextBtn)
        .Field("toLoginBtn", &RegisterPanel::toLoginBtn)
        .Field("privacyLinkBtn", &RegisterPanel::privacyLinkBtn)
        .RegisterIn(r, "RegisterPanel");
    // This panel's page type is separate from the ThirdPartyBind mode of SetPasswordPanel; the
    // controller's outside sign-in opens the latter.
    Panel<ThirdPartyBindPanel>()
        .Field("emailInput", &ThirdPartyBindPanel::emailInput)
        .Field("errorText", &ThirdPartyBindPanel::errorText)
        .Field("nextBtn", &ThirdPartyBindPanel::nextBtn)
        .RegisterIn(r, "ThirdPartyBindPanel");
    Panel<VerificationCodePanel>()
        .Field("countdownText", &VerificationCodePanel::countdownText)
        .Field("emailText", &VerificationCodePanel::emailText)
        .Field("errorText", &VerificationCodePanel::errorText)
        .Field("codeInput", &VerificationCodePanel::codeInput)
        .Field("resendBtn", &VerificationCodePanel::resendBtn)
        .Field("countdownSeconds", &VerificationCodePanel::countdownSeconds)
        .RegisterIn(r, "VerificationCodePanel");
    // The panel's currentMode is not bound here, because the controller sets it at run time before
    // it shows the panel for an outside sign-in.
    Panel<SetPasswordPanel>()
        .Field("newPasswordInput", &SetPasswordPanel::newPasswordInput)
        .Field("confirmPasswordInput", &SetPasswordPanel::confirmPasswordInput)
        .Field("passwordTypeTips", &SetPasswordPanel::passwordTypeTips)
        .Field("confirmBtn", &SetPasswordPanel::confirmBtn)
        .Field("confirmBtnDisabled", &SetPasswordPanel::confirmBtnDisabled)
        .Field("changeTypeBtns", &SetPasswordPanel::changeTypeBtns)
        .Field("correctIconSprite", &SetPasswordPanel::correctIconSprite)
        .Field("incorrectIconSprite", &SetPasswordPanel::incorrectIconSprite)
        .Field("correctColor", &SetPasswordPanel::correctColor)
        .Field("incorrectColor", &SetPasswordPanel::incorrectColor)
        .Field("simplePasswordRules", &SetPasswordPanel::simplePasswordRules)
        .Field("complexPasswordRules", &SetPasswordPanel::complexPasswordRules)
        .Field("simpleConfirmMatchRule", &SetPasswordPanel::simpleConfirmMatchRule)
        .Field("complexConfirmMatchRule", &SetPasswordPanel::complexConfirmMatchRule)
        .Field("simpleRulesContainer", &SetPasswordPanel::simpleRulesContainer)
        .Field("complexRulesContainer", &SetPasswordPanel::complexRulesContainer)
        .RegisterIn(r, "SetPasswordPanel");

    // A panel's back chevron walks the page's history; the agreement text closes itself.
    r.RegisterMethod("LoginSubPageBase.GoBack", [](Runtime::Object& target, const nlohmann::json&) {
        // The call goes to the page controller, not to the object that was clicked, so it works
        // the same from whichever panel binds it. With an empty history the controller falls back
        // to the Login panel.
        if (auto* page = LoginPageCtrl::Instance())
            page->GoBack();
        (void)target;
    });
    r.RegisterMethod("LoginPageCtrl.CloseAgreement", [](Runtime::Object&, const nlohmann::json&) {
        // Closes all agreement texts, so the template need not say which language's text is open.
        if (auto* page = LoginPageCtrl::Instance())
            page->CloseAgreementPlanes();
    });
}

} // namespace Zove::UI::Pages
