#pragma once

#include "Managers/DataBase/AccountRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"

#include <string>

namespace Runtime {
class InputField;
class Object;
class Text;
} // namespace Runtime

namespace Zove::UI::Pages {

// The panel on the home page's idle-lock plane: the account password, confirmed by the cloud,
// lifts the plane and the app lock. The password is never logged and never left in the field.
class CheckPasswordPage : public Runtime::Component {
public:
    static constexpr const char* FAILED_KEY = "home_password_check_failed";

    Runtime::WeakRef<Runtime::InputField> passwordInput;
    Runtime::WeakRef<Runtime::Text> errorText;
    Runtime::WeakRef<Runtime::Object> plane;

    using PasswordRequest = Managers::PasswordRequest;

    Runtime::Task<> OnConfirm();

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    void SetError(bool failed);
    void ClearInput();
    int _busy = 0;
    Runtime::Logger _log{"CheckPasswordPage"};
};

} // namespace Zove::UI::Pages
