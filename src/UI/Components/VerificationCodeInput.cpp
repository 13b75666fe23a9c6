/*
 * Keeps currentCode, the hidden field and the boxes in step. Typing enters through
 * HandleInputChanged, which may write a corrected text back to the field and leave storing and
 * reporting to the nested call that follows. SetCode takes the same path with _settingCode raised,
 * so that the events come from SetCode itself. Lengths and positions are counted in code points,
 * since one digit may take several bytes. Initialize has to run first, as it settles codeLength
 * and the references.
 */
#include "UI/Components/VerificationCodeInput.h"

#include "Platform/UnicodeText.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/Text.h"

#include <algorithm>

namespace Zove::UI::Components {

namespace {

const Runtime::Logger log("VerificationCodeInput");

} // namespace

void VerificationCodeInput::Awake() {
    Initialize();
}

void VerificationCodeInput::Initialize() {
    if (!inputField)
        if (auto* field = GetObject().GetComponentInChildren<Runtime::InputField>(true))
            inputField = field->WeakAs<Runtime::InputField>();
    auto* field = inputField.Get();
    // Boxes assigned beforehand are kept; otherwise the order in which the texts are found is the
    // order of the characters.
    if (digitTexts.empty()) {
        // The field's own text and placeholder are not boxes.
        const Runtime::Graphic* own = field ? field->TextComponent() : nullptr;
        const Runtime::Graphic* placeholder = field ? field->Placeholder() : nullptr;
        for (auto* text : GetObject().GetComponentsInChildren<Runtime::Text>(true))
            if (text != own && text != placeholder)
                digitTexts.push_back(text->WeakAs<Runtime::Text>());
    }
    // A length of six with four boxes becomes four. Without boxes the configured length stays.
    if (!digitTexts.empty())
        codeLength = std::min(codeLength, static_cast<int>(digitTexts.size()));
    // A negative length would turn into a huge limit in the casts to size_t.
    codeLength = std::max(codeLength, 0);
    if (field) {
        field->characterLimit = codeLength;
        field->contentType = numericOnly ? Runtime::InputField::ContentType::IntegerNumber
                                         : Runtime::InputField::ContentType::Alphanumeric;
        const Runtime::Color invisible{1.f, 1.f, 1.f, 0.f};
        if (auto* text = field->TextComponent())
            text->color = invisible;
        if (auto* placeholder = field->Placeholder())
            placeholder->color = invisible;
    }
}

void VerificationCodeInput::OnEnable() {
    auto* field = inputField.Get();
    if (!field)
        return;
    // The ids are kept so that OnDisable can remove exactly these listeners.
    _changedListener =
        field->onValueChanged.AddListener(Guard([this](const std::string& v) { HandleInputChanged(v); }));
    _endListener = field->onEndEdit.AddListener(Guard([this](const std::string& v) { HandleEndEdit(v); }));
}

void VerificationCodeInput::OnDisable() {
    auto* field = inputField.Get();
    if (!field)
        return;
    field->onValueChanged.RemoveListener(_changedListener);
    field->onEndEdit.RemoveListener(_endListener);
    _changedListener = _endListener = 0;
}

void VerificationCodeInput::Start() {
    RefreshDisplay();
}

std::string VerificationCodeInput::FilterNumeric(const std::string& input) {
    return Platform::UnicodeText::DecimalDigits(input);
}

bool VerificationCodeInput::IsComplete() const {
    return Platform::UnicodeText::CodePointCount(currentCode) == static_cast<size_t>(codeLength);
}

void VerificationCodeInput::HandleInputChanged(const std::string& incoming) {
    std::string value = incoming;
    auto* field = inputField.Get();
    if (numericOnly) {
        value = FilterNumeric(value);
        // Writing the field runs this handler again with the filtered text.
        if (field && field->GetText() != value) {
            // "12a3" is written back as "123"; the nested run finds nothing left to filter and
            // goes on to store it.
            field->SetText(value);
            return;
        }
    }
    if (Platform::UnicodeText::CodePointCount(value) > static_cast<size_t>(codeLength)) {
        // With a length of 6, "1234567" is cut to "123456".
        value = Platform::UnicodeText::Prefix(value, static_cast<size_t>(codeLength));
        if (field) {
            field->SetText(value);
            return;
        }
    }
    currentCode = value;
    RefreshDisplay();
    if (_settingCode)
        return;
    OnCodeChanged.Raise(currentCode);
    if (autoSubmit && IsComplete()) {
        log.Info("自动提交");
        OnCodeCompleted.Raise(currentCode);
    }
}

void VerificationCodeInput::HandleEndEdit(const std::string&) {
    // In this mode HandleInputChanged has already reported the full code; doing it here would
    // repeat it.
    if (autoSubmit)
        return;
    if (IsComplete())
        OnCodeCompleted.Raise(currentCode);
}

void VerificationCodeInput::RefreshDisplay() {
    const size_t length = Platform::UnicodeText::CodePointCount(currentCode);
    for (size_t i = 0; i < digitTexts.size(); ++i) {
        auto* box = digitTexts[i].Get();
        // A box that is gone keeps its index, so the others still show their own characters.
        if (!box)
            continue;
        // Code "12" in four boxes gives 1, 2 and two placeholders. A non-empty displayChar masks
        // the typed characters.
        if (i < length)
            box->text =
                displayChar.empty() ? Platform::UnicodeText::CodePointAt(currentCode, i) : displayChar;
        else
            box->text = placeholderChar;
    }
}

void VerificationCodeInput::SetCode(const std::string& code) {
    // This only cuts. With numericOnly the digit filter is applied by the field's handler, which
    // then replaces currentCode before the events below.
    currentCode = Platform::UnicodeText::Prefix(code, static_cast<size_t>(codeLength));
    if (auto* field = inputField.Get()) {
        // The field's change handler takes the code in without reporting; this reports once.
        _settingCode = true;
        field->SetText(currentCode);
        _settingCode = false;
    }
    RefreshDisplay();
    OnCodeChanged.Raise(currentCode);
    if (IsComplete())
        OnCodeCompleted.Raise(currentCode);
}

void VerificationCodeInput::Clear() {
    // Cleared directly, so that it also works without a field.
    currentCode.clear();
    if (auto* field = inputField.Get())
        field->SetText("");
    RefreshDisplay();
}

void VerificationCodeInput::Focus() {
    if (auto* field = inputField.Get())
        field->ActivateInputField();
}

} // namespace Zove::UI::Components
