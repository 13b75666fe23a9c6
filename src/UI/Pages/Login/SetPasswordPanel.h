#pragma once

#include "Runtime/Lifetime.h"
#include "Runtime/UI/Color.h"
#include "UI/Pages/Login/LoginSubPageBase.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Runtime {
class Button;
class Image;
class InputField;
class Object;
class Sprite;
} // namespace Runtime

namespace Zove::UI::Pages {

// The rule marks of a password entry pair (simple: six digits; complex: four rules), the
// equality mark and the confirm button that shows only when both are met. Used by the sign-in
// page's password panel and by the user centre's.
class PasswordRuleView {
public:
    Runtime::WeakRef<Runtime::InputField> newPasswordInput;
    Runtime::WeakRef<Runtime::InputField> confirmPasswordInput;
    Runtime::WeakRef<Runtime::Button> confirmBtn;
    Runtime::WeakRef<Runtime::Object> confirmBtnDisabled;
    std::vector<Runtime::WeakRef<Runtime::Object>> changeTypeBtns;
    std::shared_ptr<Runtime::Sprite> correctIconSprite;
    std::shared_ptr<Runtime::Sprite> incorrectIconSprite;
    Runtime::Color correctColor = Runtime::Color(0.18f, 0.62f, 0.36f, 1.f);
    Runtime::Color incorrectColor = Runtime::Color(0.66f, 0.69f, 0.73f, 1.f);
    std::vector<Runtime::WeakRef<Runtime::Image>> simplePasswordRules;
    std::vector<Runtime::WeakRef<Runtime::Image>> complexPasswordRules;
    Runtime::WeakRef<Runtime::Image> simpleConfirmMatchRule;
    Runtime::WeakRef<Runtime::Image> complexConfirmMatchRule;
    Runtime::WeakRef<Runtime::Object> simpleRulesContainer;
    Runtime::WeakRef<Runtime::Object> complexRulesContainer;
    int passwordType = 0;
    bool isConfirmEnabled = false;

    void CheckPasswordRules(const std::string& email);
    void UpdateSubmitButton();
    void UpdateRulesContainerVisibility();
    void ResetRulesDisplay();
    // Empties the entries and sets their limit and look for the kind.
    void ApplyType(int type);
    std::string Password() const;
    // The "PIN" and "password" type buttons call `changeType` with the kind; either entry's edits
    // call `changed`. Both come guarded by the panel that owns the view.
    void BindEntryEvents(std::function<void(int)> changeType,
                         std::function<void(const std::string&)> changed);

private:
    void Mark(Runtime::Image* mark, bool right) const;
};

class SetPasswordPanel : public LoginSubPageBase, public PasswordRuleView {
public:
    enum class SetPasswordMode { Register = 0, ResetPassword = 1, ThirdPartyBind = 2 };

    std::vector<Runtime::WeakRef<Runtime::Object>> passwordTypeTips;
    SetPasswordMode currentMode = SetPasswordMode::Register;

    void OnInitialize() override;
    void OnShow() override;
    void ChangePasswordType(int type);
    void OnPasswordValueChanged(const std::string& text);
    void CheckPasswordRules();
    void OnConfirm();
    void SetMode(SetPasswordMode mode, const std::string&) { currentMode = mode; }
};

} // namespace Zove::UI::Pages
