/*
 * Plays whole sign-in sessions on the login page: password, registration, reset, back key, consent
 * and Google. Each test starts on the e-mail panel with one seeded account, acts through taps and
 * typed text, and then checks the panel, its texts, the history and the cloud's own account data.
 * Typed text is added to a field's content, so tests clear a field before entering a different
 * value. Several tests end by checking that the passwords, codes or tokens they used stayed out of
 * the log.
 */
#include "Login/LoginRig.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Pages/Login/LoginPanels.h"
#include "UI/Pages/Login/SetPasswordPanel.h"

#include <gtest/gtest.h>

namespace {

// Paths start below the page's own object, which is where Find begins.
const char* EMAIL = "Login/Content/Email";
const char* NEXT = "Login/Content/Next";
const char* LOGIN_ERROR = "Login/Content/Error";
const char* PASSWORD = "LoginPassword/Content/Password";
const char* CODE_ERROR = "VerificationCode/Content/Error";
const char* NEW = "SetPassword/Content/New";
const char* CONFIRM = "SetPassword/Content/Confirm";
const char* SUBMIT = "SetPassword/Content/Submit";

// The seeded account has both a PIN and a complex password, so either can be tried against it.
class SignInFlow : public LoginRig {
protected:
    void SetUp() override {
        LoginRig::SetUp();
        if (HasFatalFailure())
            return;
        ZoveCloud::UserSeed seed;
        seed.email = "ann@zove.test";
        seed.pin = "246810";
        seed.password = "Qwer#2468";
        // The account exists before the app opens, and its id lets tests check which account was
        // signed in or changed.
        annId = server.State().AddUser(seed);
        ASSERT_TRUE(OpenLogin());
    }
    // The field must be empty beforehand, or the address is joined to the old text.
    void EnterEmail(const std::string& email) {
        TypeInto(EMAIL, email);
        Tap(NEXT);
    }
    std::string annId;
};

} // namespace

TEST_F(SignInFlow, KnownAndUnknownAddressesAndSigningInWithThePinOrThePassword) {
    EXPECT_EQ(P().GetCurrentPageType(), SubPageType::Login);
    EnterEmail("not an address");
    EXPECT_EQ(TextOf(LOGIN_ERROR), Lang("100006"));
    Tap(EMAIL);
    // Twenty presses are more than the 14 characters of "not an address"; the surplus falls on an
    // empty field.
    for (int i = 0; i < 20; ++i)
        driver.PressKey(Runtime::Key::Backspace);
    Step();
    EnterEmail("nobody@zove.test");
    // A well-formed but unknown address gets its own message, different from the malformed one,
    // and does not move on to the password panel.
    EXPECT_EQ(TextOf(LOGIN_ERROR), Lang("100035"));
    EXPECT_EQ(P().GetCurrentPageType(), SubPageType::Login);

    P().ShowSubPage(SubPageType::Login, false); // a fresh panel
    Step();
    EnterEmail("ann@zove.test");
    ASSERT_EQ(P().GetCurrentPageType(), SubPageType::LoginPassword);
    // A wrong PIN: the error line, the typed text stays.
    TypeInto(PASSWORD, "111111");
    Tap("LoginPassword/Content/Login");
    EXPECT_EQ(TextOf("LoginPassword/Content/Error"), Lang("100040"));
    EXPECT_EQ(Find(PASSWORD)->GetComponent<Runtime::InputField>()->GetText(), "111111");
    // A refused sign-in must also take the loading overlay down, or the page would stay covered
    // for the next try.
    EXPECT_FALSE(Zove::UI::Components::LoadingUI::IsShowing());
    // The complex password signs in.
    Find(PASSWORD)->GetComponent<Runtime::InputField>()->SetText("");
    TypeInto(PASSWORD, "Qwer#2468");
    Tap("LoginPassword/Content/Login");
    ASSERT_TRUE(OnHome());
    EXPECT_EQ(Zove::Managers::DataManager::Instance()->UserId(), annId);
    // An empty token would also spoil the log check below, since an empty string is found in any
    // text.
    EXPECT_FALSE(Zove::Managers::DataManager::Instance()->token.empty());
    ExpectNoneLogged({"Qwer#2468", "111111", Zove::Managers::DataManager::Instance()->token});
}

TEST_F(SignInFlow, ThePinSignsInToo) {
    EnterEmail("ann@zove.test");
    // The PIN goes into the same field that took the complex password in the test above.
    TypeInto(PASSWORD, "246810");
    Tap("LoginPassword/Content/Login");
    ASSERT_TRUE(OnHome());
    ExpectNoneLogged({"246810"});
}

TEST_F(SignInFlow, RegistrationWithAWrongThenARightCode) {
    // Fixing the code lets the test type one known to be wrong and then the right one.
    server.State().SetVerificationCode("424242");
    Tap("Login/Content/ToRegister");
    ASSERT_EQ(P().GetCurrentPageType(), SubPageType::Register);
    TypeInto("Register/Content/Email", "ann@zove.test");
    Tap("Register/Content/Next");
    // The seeded address already has an account, so registration stops on this panel.
    EXPECT_EQ(TextOf("Register/Content/Error"), Lang("100007"));

    // SetText replaces the content, where typing would append to the old address.
    Find("Register/Content/Email")->GetComponent<Runtime::InputField>()->SetText("new@zove.test");
    Tap("Register/Content/Next");
    ASSERT_EQ(P().GetCurrentPageType(), SubPageType::VerificationCode);
    // Exactly one: the refused attempt was for the other address, and moving to the code panel
    // must not send twice.
    EXPECT_EQ(server.State().CodesSent("new@zove.test"), 1);
    EXPECT_EQ(TextOf("VerificationCode/Content/Email"), "new@zove.test");
    // Right after a code is sent the countdown stands in place of the resend button.
    EXPECT_TRUE(Shown("VerificationCode/Content/Countdown"));
    EXPECT_FALSE(Shown("VerificationCode/Content/Resend"));

    Type("000000"); // the sixth digit confirms
    EXPECT_EQ(TextOf(CODE_ERROR), Lang("100017"));
    EXPECT_EQ(P().GetCurrentPageType(), SubPageType::VerificationCode);
    // The wrong code stays in the entry, so its six digits are deleted before the right one is
    // typed. The entry still has the focus, so no tap is needed.
    for (int i = 0; i < 6; ++i)
        driver.PressKey(Runtime::Key::Backspace);
    Step();
    Type("424242");
    ASSERT_EQ(P().GetCurrentPageType(), SubPageType::SetPassword);
    // With no history, going back from here cannot return to the code that was just used.
    EXPECT_TRUE(P().History().empty());

    // Simple kind: five digits do not allow confirming, six equal ones do.
    TypeInto(NEW, "13579");
    TypeInto(CONFIRM, "13579");
    EXPECT_FALSE(Shown(SUBMIT));
    // Submit and its disabled look are two objects, and exactly one of them should show.
    EXPECT_TRUE(Shown("SetPassword/Content/SubmitDisabled"));
    // Typing appends, so "13579" and "0" make "135790", the PIN checked on the cloud below.
    TypeInto(NEW, "0");
    TypeInto(CONFIRM, "0");
    ASSERT_TRUE(Shown(SUBMIT));
    Tap(SUBMIT);
    ASSERT_TRUE(OnHome());
    auto account = server.State().UserByEmail("new@zove.test");
    ASSERT_TRUE(account);
    // A password of the simple kind is stored as the account's PIN.
    EXPECT_EQ(account->pin, "135790");
    ExpectNoneLogged({"424242", "135790"});
}

TEST_F(SignInFlow, ResetWithAComplexPasswordEndsOnTheEmailPanelWithAnEmptyHistory) {
    EnterEmail("ann@zove.test");
    // The address entered before carries over, so the reset goes straight to the code panel
    // without asking for it again.
    Tap("LoginPassword/Content/Forgot");
    ASSERT_EQ(P().GetCurrentPageType(), SubPageType::VerificationCode);
    // No code was set in this test; the cloud takes "123456" as it stands.
    Type("123456");
    ASSERT_EQ(P().GetCurrentPageType(), SubPageType::SetPassword);
    Tap("SetPassword/Content/Kind/ComplexButton");
    EXPECT_TRUE(Shown("SetPassword/Content/Rules/Complex"));
    EXPECT_FALSE(Shown("SetPassword/Content/Rules/Simple"));
    // One letter away from the seeded "Qwer#2468", so the check on the cloud can tell the new
    // password from the old.
    TypeInto(NEW, "Qwdr#2468");
    TypeInto(CONFIRM, "qwdr#2468"); // differs in case only
    EXPECT_FALSE(Shown(SUBMIT));
    // Without clearing, the field would hold "qwdr#2468Qwdr#2468" and still not match.
    Find(CONFIRM)->GetComponent<Runtime::InputField>()->SetText("");
    TypeInto(CONFIRM, "Qwdr#2468");
    ASSERT_TRUE(Shown(SUBMIT));
    Tap(SUBMIT);
    // A reset does not sign the user in; it returns to the e-mail panel.
    EXPECT_EQ(P().GetCurrentPageType(), SubPageType::Login);
    EXPECT_TRUE(P().History().empty());
    EXPECT_EQ(server.State().User(annId)->password, "Qwdr#2468");
    ExpectNoneLogged({"Qwdr#2468", "123456"});
}

TEST_F(SignInFlow, TheBackKeyWalksTheHistoryAndOnTheEmailPanelGivesTheSlotUp) {
    Tap("Login/Content/ToRegister");
    Tap("Register/Content/ToLogin");
    Tap("Login/Content/ToRegister");
    // Each switch records the panel being left, so three switches give three entries and the
    // current Register panel is not among them.
    EXPECT_EQ(P().History(),
              (std::vector<SubPageType>{SubPageType::Login, SubPageType::Register, SubPageType::Login}));
    // Takes the last entry, Login, and leaves two, the count checked further down.
    Back();
    EXPECT_EQ(P().GetCurrentPageType(), SubPageType::Login);
    // The consent tip and the agreement text close first, whatever the panel.
    Tap("Login/Content/Consent/PrivacyLink");
    // Either language's text counts, so the test does not depend on the app's language.
    EXPECT_TRUE(Shown("AgreementZh") || Shown("AgreementEn"));
    Back();
    EXPECT_FALSE(Shown("AgreementZh") || Shown("AgreementEn"));
    EXPECT_EQ(P().GetCurrentPageType(), SubPageType::Login);
    // On the e-mail panel the history is never popped: the slot is given up, then the app's own handling.
    Back();
    // Still two entries, so this press changed the slot and not the history.
    EXPECT_EQ(P().History().size(), 2u);
    EXPECT_FALSE(Zove::UI::UIManager::Instance()->backAction);
    Back();
    // Exactly one toast shows that the press before, which emptied the slot, did not raise one
    // too.
    EXPECT_EQ(ToastCount(Lang("100037")), 1);
}

TEST_F(SignInFlow, ConsentOffOpensTheTipAndAgreeingGoesOnWithTheSameAddress) {
    TypeInto(EMAIL, "ann@zove.test");
    // Consent starts on, so one tap turns it off.
    Tap("Login/Content/Consent/Toggle");
    Tap(NEXT);
    ASSERT_TRUE(Shown("PrivacyTip"));
    EXPECT_EQ(P().GetCurrentPageType(), SubPageType::Login);
    Tap("PrivacyTip/Dialog/Agree");
    EXPECT_FALSE(Shown("PrivacyTip"));
    // Agreeing carries on with the interrupted step, without a second tap on Next.
    EXPECT_EQ(P().GetCurrentPageType(), SubPageType::LoginPassword);
}

TEST_F(SignInFlow, GoogleSignInKnownAccountGoesHomeUnknownOneSetsAPasswordAndBinds) {
    const ZoveIdp::IdentityProvider::Account garden{"G-9", "garden@zove.test", "Garden", ""};
    // The sign-in result is scripted, but the token is really issued by the provider the cloud
    // trusts, because the cloud checks it when the account is bound.
    const std::string idToken = idp.IssueIdToken(garden, 600);
    identity->Script(
        {Platform::ScriptedIdentityService::Success({"G-9", "garden@zove.test", "Garden", {}}, idToken)});
    Tap("Login/Content/Google");
    // Settle only watches HTTP requests, so the panel change is waited for explicitly.
    ASSERT_TRUE(StepUntil([&] { return P().GetCurrentPageType() == SubPageType::SetPassword; }));
    EXPECT_TRUE(P().History().empty());
    auto* panel = P().GetPanel<Zove::UI::Pages::SetPasswordPanel>(SubPageType::SetPassword);
    // The SetPassword panel also serves registration and reset; its mode is what makes submitting
    // bind the Google user here.
    EXPECT_EQ(panel->currentMode, Zove::UI::Pages::SetPasswordPanel::SetPasswordMode::ThirdPartyBind);
    // Type 0 is the simple kind, which is why six digits are accepted below.
    EXPECT_EQ(panel->passwordType, 0);
    TypeInto(NEW, "135790");
    TypeInto(CONFIRM, "135790");
    Tap(SUBMIT);
    ASSERT_TRUE(OnHome());
    auto account = server.State().UserByEmail("garden@zove.test");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->firebaseId, "G-9");
    ExpectNoneLogged({idToken, "135790"});
}

TEST_F(SignInFlow, GoogleSignInThatFailsOrIsCancelledToastsAndStays) {
    const std::string failed = Lang("100042");
    identity->Script({Platform::ScriptedIdentityService::Cancel()});
    Tap("Login/Content/Google");
    // ToastCount adds up over the test, so 1, 2 and 3 mean one new toast per attempt. Cancelling
    // shows the same text as failing.
    ASSERT_TRUE(StepUntil([&] { return ToastCount(failed) == 1; }));
    identity->Script({Platform::ScriptedIdentityService::Failure("boom")});
    Tap("Login/Content/Google");
    ASSERT_TRUE(StepUntil([&] { return ToastCount(failed) == 2; }));
    // A user without an address.
    identity->Script({Platform::ScriptedIdentityService::Success({"G-1", "", "", {}}, "x.y.z")});
    Tap("Login/Content/Google");
    ASSERT_TRUE(StepUntil([&] { return ToastCount(failed) == 3; }));
    EXPECT_EQ(P().GetCurrentPageType(), SubPageType::Login);
    // After three failed attempts the overlay must be gone and the panel unchanged, so that
    // another try is possible.
    EXPECT_FALSE(Zove::UI::Components::LoadingUI::IsShowing());
}
