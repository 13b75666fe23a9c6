/*
 * Walks the login page through its panels and states in each language, checking for overflowing
 * content and taking a screenshot of each state. It sets fields, texts and panels directly through
 * the page controller instead of signing in, so the pictures do not depend on a cloud reply. Each
 * state builds on the one before, so the order of the steps matters.
 */
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/Text.h"
#include "Support/PageDriver.h"
#include "UI/Components/ToastUI.h"
#include "UI/Pages/Login/LoginPageComponents.h"
#include "UI/Pages/Login/LoginPageCtrl.h"
#include "UI/Pages/Login/LoginPanels.h"
#include "UI/Pages/Login/SetPasswordPanel.h"

#include <gtest/gtest.h>

using Zove::Testing::PageDriver;
using Zove::UI::Pages::LoginPageCtrl;
using Zove::UI::Pages::SubPageType;

namespace {

class SignInScreens : public ::testing::TestWithParam<PageDriver::Language> {
protected:
    // Called from the initializer of page, so the login components are registered before the
    // driver is constructed.
    static PageDriver::Options With(PageDriver::Language l) {
        Zove::UI::Pages::LoginPageComponents::RegisterAll(Runtime::ComponentRegistry::Default());
        return {.language = l};
    }
    // Waits for layout, then removes any toast so it neither hides content nor counts as overflow.
    // An overflow is reported without stopping the test, so the picture is still taken. The state
    // names the image and should be unique within the test.
    void Shot(const char* state) {
        page.WaitFrames(2);
        Zove::UI::Components::ToastUI::Hide();
        page.WaitFrames(40); // the toast's fade
        EXPECT_TRUE(page.Overflowing().empty())
            << state << ": " << ::testing::PrintToString(page.Overflowing());
        page.Screenshot("signin", state);
    }
    void Field(const std::string& path, const std::string& text) {
        page.Get<Runtime::InputField>("loginPage/" + path)->SetText(text);
    }

    PageDriver page{With(GetParam())};
};

} // namespace

TEST_P(SignInScreens, EveryPanelDrawsInBothLanguagesWithoutOverflow) {
    ASSERT_NE(page.Open("login", "loginPage"), nullptr);
    auto& p = *LoginPageCtrl::Instance();
    page.WaitFrames(2);
    EXPECT_FALSE(page.IsShown("loginPage/Login/Content/Apple"));
    Shot("email");
    Field("Login/Content/Email", "ann@zove.test");
    // Puts the message in place directly, since no request is made that could fail.
    page.Get<Runtime::Text>("loginPage/Login/Content/Error")->text = Zove::UI::Pages::LoginText("100035");
    Shot("email-error");

    p.ShowPrivacyAgreementTip(nullptr);
    Shot("consent-tip");
    // Back closes the tip, and later the agreement, so neither covers the next picture.
    p.OnBackPressed();
    p.ShowPrivacyAgreementPlane();
    Shot("agreement");
    p.OnBackPressed();

    p.ShowSubPage(SubPageType::LoginPassword, true);
    Field("LoginPassword/Content/Password", "Qwer#2468");
    Shot("password");
    p.ShowSubPage(SubPageType::Register, true);
    Shot("register");
    // Set before the code panel opens, which displays this address.
    p.SetCurrentEmail("ann@zove.test");
    p.ShowSubPage(SubPageType::VerificationCode, true);
    auto* code = p.GetPanel<Zove::UI::Pages::VerificationCodePanel>(SubPageType::VerificationCode);
    // No code was really sent, so the countdown is started and the two objects switched by hand to
    // match that state.
    code->StartCountdown(60);
    page.Find("loginPage/VerificationCode/Content/Countdown")->SetActive(true);
    page.Find("loginPage/VerificationCode/Content/Resend")->SetActive(false);
    page.WaitSeconds(1.5);
    Shot("code");
    p.ShowSubPage(SubPageType::SetPassword, false);
    Shot("set-simple");
    auto* set = p.GetPanel<Zove::UI::Pages::SetPasswordPanel>(SubPageType::SetPassword);
    // Type 1 is the complex kind; two equal, valid entries then make Submit appear.
    set->ChangePasswordType(1);
    Field("SetPassword/Content/New", "Qwer#2468");
    Field("SetPassword/Content/Confirm", "Qwer#2468");
    EXPECT_TRUE(page.IsShown("loginPage/SetPassword/Content/Submit"));
    Shot("set-complex");
    p.ShowSubPage(SubPageType::ThirdPartyBind, true);
    Shot("bind");
}

// The last argument names the cases by language; gtest needs these names to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Languages, SignInScreens,
                         ::testing::Values(PageDriver::Language::Chinese, PageDriver::Language::English),
                         [](const auto& info) { return std::string(PageDriver::LanguageName(info.param)); });
