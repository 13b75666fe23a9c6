#pragma once

#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/Lifetime.h"
#include "Runtime/UI/Events/UIEvent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Runtime {
class InputField;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {

// Entry of a short code shown one character per box. The boxes only display: one invisible
// input field over them holds the whole code, and every change of its text is filtered (decimal
// digits of any script when numericOnly), cut to codeLength code points and mirrored into the
// boxes. Completion is reported at the last character (autoSubmit) or when editing ends.
// The code never reaches the log.
class VerificationCodeInput : public Runtime::Component {
public:
    int codeLength = 6;
    bool autoSubmit = true;
    bool numericOnly = true;
    std::vector<Runtime::WeakRef<Runtime::Text>> digitTexts;
    Runtime::WeakRef<Runtime::InputField> inputField;
    std::string placeholderChar = "-";
    std::string displayChar;
    std::string currentCode;

    Runtime::Event<const std::string&> OnCodeChanged;
    Runtime::Event<const std::string&> OnCodeCompleted;

    void HandleInputChanged(const std::string& value);
    void HandleEndEdit(const std::string& value);
    static std::string FilterNumeric(const std::string& input);
    void RefreshDisplay();
    const std::string& GetCode() const { return currentCode; }
    bool IsComplete() const;
    // Raises OnCodeChanged once, and OnCodeCompleted once when the code is complete.
    void SetCode(const std::string& code);
    // Raises nothing itself; emptying a field that held text reports the empty code.
    void Clear();
    void Focus();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    void Initialize();
    void Report();

    uint64_t _changedListener = 0;
    uint64_t _endListener = 0;
    // Set while SetCode writes the field: the field's change is taken in, SetCode reports it.
    bool _settingCode = false;
};

} // namespace Zove::UI::Components
