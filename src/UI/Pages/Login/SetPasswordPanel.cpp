/*
 * Drives the entry of a new password: two inputs, the marks of its rules and a confirm button that
 * takes turns with a disabled look. Either entry's edit has both entries judged again, which
 * leaves its verdict in isConfirmEnabled; UpdateSubmitButton shows that verdict and OnConfirm
 * obeys it. The kind in passwordType selects the rules, the marks and the input limits, so it has
 * to be set before the rest is refreshed. Confirming hands the password to the page controller,
 * with currentMode choosing between registering, resetting and binding.
 */
#include "UI/Pages/Login/SetPasswordPanel.h"

#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/InputField.h"
#include "UI/Components/ToastUI.h"
#include "UI/Pages/Login/LoginPageCtrl.h"
#include "UI/UIManager.h"
#include "Utils/PasswordRules.h"

#include <utility>

namespace Zove::UI::Pages {

namespace {

void SetShown(const Runtime::WeakRef<Runtime::Object>& object, bool shown) {
    if (auto* o = object.Get())
        o->SetActive(shown);
}

std::string TextOf(const Runtime::WeakRef<Runtime::InputField>& input) {
    auto* field = input.Get();
    return field ? field->GetText() : std::string();
}

} // namespace

// ---------------------------------------------------------------- rule marks

void PasswordRuleView::Mark(Runtime::Image* mark, bool right) const {
    if (!mark)
        return;
    // Without a sprite for this state the image keeps the one it has, and the colour alone tells
    // the result.
    if (auto& sprite = right ? correctIconSprite : incorrectIconSprite)
        mark->sprite = sprite;
    mark->color = right ? correctColor : incorrectColor;
}

std::string PasswordRuleView::Password() const {
    return TextOf(newPasswordInput);
}

void PasswordRuleView::CheckPasswordRules(const std::string& email) {
    const std::string password = TextOf(newPasswordInput);
    // Two empty entries would compare equal further down and earn the equality mark, so an empty
    // password clears the marks and ends here.
    if (password.empty()) {
        ResetRulesDisplay();
        isConfirmEnabled = false;
        return;
    }
    bool valid = false;
    if (passwordType == Utils::PasswordRules::COMPLEX) {
        const auto rules = Utils::PasswordRules::CheckComplex(password, email);
        // The marks are painted only when there is an image for all four rules; the verdict comes
        // from the rules themselves and holds without images.
        if (complexPasswordRules.size() >= 4) {
            const auto marks = rules.Marks();
            for (size_t i = 0; i < 4; ++i)
                Mark(complexPasswordRules[i].Get(), marks[i]);
        }
        valid = rules.AllMet();
    } else {
        valid = Utils::PasswordRules::Simple(password);
        if (!simplePasswordRules.empty())
            Mark(simplePasswordRules[0].Get(), valid);
    }
    // With the simple kind, 123456 above and 12345 below give valid but not equal, so confirming
    // stays off until the last digit is repeated.
    const bool equal = password == TextOf(confirmPasswordInput);
    Mark((passwordType == Utils::PasswordRules::COMPLEX ? complexConfirmMatchRule : simpleConfirmMatchRule)
             .Get(),
         equal);
    isConfirmEnabled = valid && equal;
}

void PasswordRuleView::UpdateSubmitButton() {
    if (auto* b = confirmBtn.Get())
        b->GetObject().SetActive(isConfirmEnabled);
    SetShown(confirmBtnDisabled, !isConfirmEnabled);
}

// Compares with both kinds by name, so a value that is neither hides both containers.
void PasswordRuleView::UpdateRulesContainerVisibility() {
    SetShown(simpleRulesContainer, passwordType == Utils::PasswordRules::SIMPLE);
    SetShown(complexRulesContainer, passwordType == Utils::PasswordRules::COMPLEX);
}

// Touches the marks of the current kind only and leaves isConfirmEnabled alone, so passwordType
// must already hold the new kind.
void PasswordRuleView::ResetRulesDisplay() {
    const bool complex = passwordType == Utils::PasswordRules::COMPLEX;
    for (auto& mark : complex ? complexPasswordRules : simplePasswordRules)
        Mark(mark.Get(), false);
    Mark((complex ? complexConfirmMatchRule : simpleConfirmMatchRule).Get(), false);
}

// The kind is stored before the entries are emptied, so a listener that reacts to the emptying
// already judges by the new rules.
void PasswordRuleView::ApplyType(int type) {
    passwordType = type;
    const bool complex = type == Utils::PasswordRules::COMPLEX;
    for (auto* input : {newPasswordInput.Get(), confirmPasswordInput.Get()}) {
        if (!input)
            continue;
        // A text typed for one kind can be too long for the other or hold characters it does not
        // take, so nothing is carried over.
        input->SetText("");
        input->characterLimit =
            complex ? Utils::PasswordRules::COMPLEX_LIMIT : Utils::PasswordRules::SIMPLE_LIMIT;
        // Both kinds are masked; the PIN takes digits only.
        input->contentType =
            complex ? Runtime::InputField::ContentType::Password : Runtime::InputField::ContentType::Pin;
    }
    // Objects 0 and 3 show for the simple kind, 1 and 2 for the complex one. The clicks sit on 1
    // and 3, so the visible pair has one button, the one leading to the other kind. With a count
    // other than four nothing is switched.
    if (changeTypeBtns.size() == 4) {
        SetShown(changeTypeBtns[0], !complex);
        SetShown(changeTypeBtns[3], !complex);
        SetShown(changeTypeBtns[1], complex);
        SetShown(changeTypeBtns[2], complex);
    }
}

void PasswordRuleView::BindEntryEvents(std::function<void(int)> changeType,
                                       std::function<void(const std::string&)> changed) {
    if (changeTypeBtns.size() == 4) {
        // The second and fourth buttons switch to the simple and complex kinds.
        const std::pair<size_t, int> switches[] = {{1, 0}, {3, 1}};
        for (const auto& s : switches) {
            // Copied into a local for the listener to capture by value, since the listener
            // outlives the table of switches.
            const int type = s.second;
            if (auto* o = changeTypeBtns[s.first].Get())
                if (auto* b = o->GetComponent<Runtime::Button>())
                    b->onClick.AddListener([changeType, type] { changeType(type); });
        }
    }
    for (auto* input : {newPasswordInput.Get(), confirmPasswordInput.Get()})
        if (input)
            input->onValueChanged.AddListener(changed);
}

// ---------------------------------------------------------------- sign-in page's password panel

void SetPasswordPanel::OnInitialize() {
    // Listeners are added without removing earlier ones, so a second run would make one click
    // confirm twice.
    if (auto* b = confirmBtn.Get())
        b->onClick.AddListener(Guard([this] { OnConfirm(); }));
    BindEntryEvents(Guard([this](int type) { ChangePasswordType(type); }),
                    Guard([this](const std::string& text) { OnPasswordValueChanged(text); }));
}

void SetPasswordPanel::OnShow() {
    for (auto* input : {newPasswordInput.Get(), confirmPasswordInput.Get()})
        if (input)
            input->SetText("");
    // Each showing starts with kind 0, whichever was chosen last. currentMode is not reset, so a
    // mode set before the panel shows still counts.
    ChangePasswordType(0);
}

// ApplyType comes first because the three refreshes at the end read passwordType. The tip whose
// index equals the kind is the one shown.
void SetPasswordPanel::ChangePasswordType(int type) {
    ApplyType(type);
    for (size_t i = 0; i < passwordTypeTips.size(); ++i)
        SetShown(passwordTypeTips[i], static_cast<int>(i) == type);
    UpdateRulesContainerVisibility();
    ResetRulesDisplay();
    UpdateSubmitButton();
}

// The text passed in is ignored: it may come from either entry, and the check reads both afresh.
void SetPasswordPanel::OnPasswordValueChanged(const std::string&) {
    CheckPasswordRules();
    UpdateSubmitButton();
}

void SetPasswordPanel::CheckPasswordRules() {
    // The qualified name is required, as this class's own CheckPasswordRules hides the inherited
    // one. Without a controller the complex rules are checked against an empty address.
    PasswordRuleView::CheckPasswordRules(Controller ? Controller->GetCurrentEmail() : std::string());
}

void SetPasswordPanel::OnConfirm() {
    if (!isConfirmEnabled || !Controller)
        return;
    const std::string password = Password();
    // Shows the numeric code as the toast's text and drops the message that comes with it.
    auto refused =
        Guard([](int code, const std::string&) { Components::ToastUI::ShowText(std::to_string(code)); });
    // Captures nothing of the panel, so unlike the other callbacks it is passed on without Guard.
    auto home = [] {
        if (auto* ui = UIManager::Instance())
            ui->OpenPage(UIManager::PageName::homePage, {}, true);
    };
    switch (currentMode) {
    case SetPasswordMode::Register:
        Controller->StartRoutine(
            Controller->Register(Controller->GetCurrentEmail(), password, passwordType, home, refused));
        break;
    // Success leads back to the login panel here, where the other two modes open the home page.
    case SetPasswordMode::ResetPassword:
        Controller->StartRoutine(
            Controller->ResetPassword(Controller->GetCurrentEmail(), password, passwordType,
                                      Guard([this] { ClearHistoryAndShow(SubPageType::Login); }), refused));
        break;
    case SetPasswordMode::ThirdPartyBind:
        Controller->StartRoutine(Controller->BindFireBase(
            "", [home](const Managers::LoginData&) { home(); }, refused, password, passwordType));
        break;
    }
}

} // namespace Zove::UI::Pages
