/*
 * Tells the component registry how templates fill the user centre's components and which of its
 * methods they can call by name. Field chains tie the names used in templates to members, while
 * the named methods find the SelfPage on the target object and call into it. RegisterAll does both
 * in one pass and skips a registry that already knows "SelfPage". The names are plain strings
 * matched at run time, so a member can be renamed freely in code, but changing a string means
 * changing the templates that use it.
 */
#include "UI/Pages/SelfPage/SelfPageComponents.h"

#include "Runtime/Object.h"
#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/Mask.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/QRCodeGenerator.h"
#include "UI/Components/VerificationCodeInput.h"
#include "UI/Components/WindowTipCtrl.h"
#include "UI/Pages/SelfPage/SelfInfoPage.h"
#include "UI/Pages/SelfPage/SelfPage.h"

#include <nlohmann/json.hpp>

namespace Zove::UI::Pages {

namespace {

// The member pointer is a template argument, so the lambda captures nothing and each method gets
// its own instantiation. The JSON argument is ignored, and a target without a SelfPage makes the
// call do nothing.
template <void (SelfPage::*Call)()> void CallOnPage(Runtime::ComponentRegistry& r, const char* name) {
    r.RegisterMethod(name, [](Runtime::Object& target, const nlohmann::json&) {
        if (auto* page = target.GetComponent<SelfPage>())
            (page->*Call)();
    });
}

} // namespace

void SelfPageComponents::RegisterAll(Runtime::ComponentRegistry& r) {
    // One name stands for the whole set, which makes a repeated call harmless. It also means that
    // a registry where "SelfPage" is already present gets none of the registrations below.
    if (r.Find("SelfPage"))
        return;
    // Only what the template supplies is bound. userInfo is left out because RefreshAsync fills it
    // at run time.
    Runtime::ComponentFields<SelfPage>()
        .Field("backButton", &SelfPage::backButton)
        .Field("showQrCodeButton", &SelfPage::showQrCodeButton)
        .Field("showInfoButton", &SelfPage::showInfoButton)
        .Field("safetyTestButton", &SelfPage::safetyTestButton)
        .Field("languageSettingButton", &SelfPage::languageSettingButton)
        .Field("avatarImage", &SelfPage::avatarImage)
        .Field("avatarMask", &SelfPage::avatarMask)
        .Field("nicknameText", &SelfPage::nicknameText)
        .Field("emailText", &SelfPage::emailText)
        .Field("selfInfoPageTemplate", &SelfPage::selfInfoPageTemplate)
        .Field("changeLanguagePageTemplate", &SelfPage::changeLanguagePageTemplate)
        .Field("qrCodePanelTemplate", &SelfPage::qrCodePanelTemplate)
        .Field("safeHighlightPageTemplate", &SelfPage::safeHighlightPageTemplate)
        .Field("statusPageTemplate", &SelfPage::statusPageTemplate)
        .RegisterIn(r, "SelfPage");
    // OnShowQrCode gives the cloned object this same name, but it finds the component by type, so
    // the two strings do not depend on each other.
    Runtime::ComponentFields<SelfQrcodePage>()
        .Field("backButton", &SelfQrcodePage::backButton)
        .Field("usernameText", &SelfQrcodePage::usernameText)
        .Field("emailText", &SelfQrcodePage::emailText)
        .Field("userIdText", &SelfQrcodePage::userIdText)
        .Field("qrCodeGenerator", &SelfQrcodePage::qrCodeGenerator)
        .Field("avatarImage", &SelfQrcodePage::avatarImage)
        .Field("avatarMask", &SelfQrcodePage::avatarMask)
        .RegisterIn(r, "SelfQrcodePage");
    // The order of languageButtons in the template matters: a button's index is cast to
    // LanguageType on confirm, so the third button selects value 2. languageType is not bound, as
    // Start sets it.
    Runtime::ComponentFields<ChangeLanguagePage>()
        .Field("languageButtons", &ChangeLanguagePage::languageButtons)
        .Field("confirmButton", &ChangeLanguagePage::confirmButton)
        .Field("backButton", &ChangeLanguagePage::backButton)
        .RegisterIn(r, "ChangeLanguagePage");
    // Of the two password panels only the templates are bound; verificationCodePanel and
    // setPasswordPanel are run-time references and stay out. So does owner, which
    // SelfPage::OnShowInfo sets on the fresh copy.
    Runtime::ComponentFields<SelfInfoPage>()
        .Field("backButton", &SelfInfoPage::backButton)
        .Field("resetPassword", &SelfInfoPage::resetPassword)
        .Field("renameButton", &SelfInfoPage::renameButton)
        .Field("signoutButton", &SelfInfoPage::signoutButton)
        .Field("selectCountryButton", &SelfInfoPage::selectCountryButton)
        .Field("avatarImage", &SelfInfoPage::avatarImage)
        .Field("avatarMask", &SelfInfoPage::avatarMask)
        .Field("nicknameText", &SelfInfoPage::nicknameText)
        .Field("countryText", &SelfInfoPage::countryText)
        .Field("signoutTip", &SelfInfoPage::signoutTip)
        .Field("renamePageTemplate", &SelfInfoPage::renamePageTemplate)
        .Field("selectCountryTemplate", &SelfInfoPage::selectCountryTemplate)
        .Field("verificationCodePanelTemplate", &SelfInfoPage::verificationCodePanelTemplate)
        .Field("setPasswordPanelTemplate", &SelfInfoPage::setPasswordPanelTemplate)
        .RegisterIn(r, "SelfInfoPage");
    // countdownSeconds is a plain number here, so a template can replace the default of 60.
    // countdownTip is not bound because Init takes it from the login texts.
    Runtime::ComponentFields<SelfVerificationCodePanel>()
        .Field("countdownText", &SelfVerificationCodePanel::countdownText)
        .Field("emailText", &SelfVerificationCodePanel::emailText)
        .Field("errorText", &SelfVerificationCodePanel::errorText)
        .Field("countdownSeconds", &SelfVerificationCodePanel::countdownSeconds)
        .Field("codeInput", &SelfVerificationCodePanel::codeInput)
        .Field("resendBtn", &SelfVerificationCodePanel::resendBtn)
        .Field("backButton", &SelfVerificationCodePanel::backButton)
        .RegisterIn(r, "SelfVerificationCodePanel");
    // Of these members SelfSetPasswordPanel declares only backBtn itself; the others are
    // inherited. A pointer such as &SelfSetPasswordPanel::newPasswordInput has the base class's
    // member type, so Field has to accept pointers to base members.
    Runtime::ComponentFields<SelfSetPasswordPanel>()
        .Field("newPasswordInput", &SelfSetPasswordPanel::newPasswordInput)
        .Field("confirmPasswordInput", &SelfSetPasswordPanel::confirmPasswordInput)
        .Field("confirmBtn", &SelfSetPasswordPanel::confirmBtn)
        .Field("confirmBtnDisabled", &SelfSetPasswordPanel::confirmBtnDisabled)
        .Field("backBtn", &SelfSetPasswordPanel::backBtn)
        .Field("changeTypeBtns", &SelfSetPasswordPanel::changeTypeBtns)
        .Field("correctIconSprite", &SelfSetPasswordPanel::correctIconSprite)
        .Field("incorrectIconSprite", &SelfSetPasswordPanel::incorrectIconSprite)
        .Field("correctColor", &SelfSetPasswordPanel::correctColor)
        .Field("incorrectColor", &SelfSetPasswordPanel::incorrectColor)
        .Field("simplePasswordRules", &SelfSetPasswordPanel::simplePasswordRules)
        .Field("complexPasswordRules", &SelfSetPasswordPanel::complexPasswordRules)
        .Field("simpleConfirmMatchRule", &SelfSetPasswordPanel::simpleConfirmMatchRule)
        .Field("complexConfirmMatchRule", &SelfSetPasswordPanel::complexConfirmMatchRule)
        .Field("simpleRulesContainer", &SelfSetPasswordPanel::simpleRulesContainer)
        .Field("complexRulesContainer", &SelfSetPasswordPanel::complexRulesContainer)
        .RegisterIn(r, "SelfSetPasswordPanel");
    // The rows of the help card call these by name.
    CallOnPage<&SelfPage::EnterSafePage>(r, "SelfPage.EnterSafePage");
    // Opens through the shared _subPage slot, so a call that comes while another sub-page is open
    // has no effect.
    CallOnPage<&SelfPage::EnterStatusPage>(r, "SelfPage.EnterStatusPage");
    // This entry and the next go through EnterHelpPage, which is why SelfPage has no template
    // field for them.
    CallOnPage<&SelfPage::EnterFaqPage>(r, "SelfPage.EnterFaqPage");
    CallOnPage<&SelfPage::EnterDeviceTeachingPage>(r, "SelfPage.EnterDeviceTeachingPage");
}

} // namespace Zove::UI::Pages
