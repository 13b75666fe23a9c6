#pragma once

#include "Runtime/Lifetime.h"
#include "Runtime/UI/Events/UIEvent.h"
#include "Runtime/UI/Selectable.h"

#include <string>
#include <string_view>

namespace Runtime {

class Graphic;
class Text;

// A one-line text entry. A tap (or ActivateInputField) focuses it and opens the on-screen
// keyboard; typed text and pastes go through the content type's filter and the character
// limit (counted in code points) and are appended at the end, where the caret always is;
// backspace removes the last character; Return, a press elsewhere or disabling it ends the edit.
// onValueChanged fires, synchronously, only when the text really changes, also for a set by
// code; onEndEdit fires when an edit ends.
class InputField : public Selectable, public IPointerClickHandler, public IDeselectHandler {
public:
    enum class ContentType {
        Standard,
        // ASCII digits, '-' only first.
        IntegerNumber,
        // Also one '.'.
        DecimalNumber,
        // ASCII letters and digits.
        Alphanumeric,
        // Anything, shown as '*'.
        Password,
        // Digits, shown as '*'.
        Pin,
    };

    ContentType contentType = ContentType::Standard;
    // 0: no limit.
    int characterLimit = 0;
    // Line breaks are kept (typed with Return, pasted or set) instead of ending the edit.
    bool multiLine = false;
    UIEvent<const std::string&> onValueChanged;
    UIEvent<const std::string&> onEndEdit;

    const std::string& GetText() const { return _text; }
    // Filtered and limited like typing.
    void SetText(std::string_view text);
    void SetTextWithoutNotify(std::string_view text);
    // In code points; the caret is always at the end.
    int CaretPosition() const;

    void SetTextComponent(Text* text);
    void SetPlaceholder(Graphic* placeholder);
    Text* TextComponent() const { return _textComponent.Get(); }
    Graphic* Placeholder() const { return _placeholder.Get(); }

    bool IsFocused() const { return _focused; }
    void ActivateInputField();
    void DeactivateInputField();

    // Editing as the keyboard does it.
    void Append(std::string_view utf8);
    void Backspace();
    void Paste();

    void OnPointerClick(PointerEventData& data) override;
    void OnDeselect() override { DeactivateInputField(); }

    // Whether `codePoint` may be appended to `text` under `type`.
    static bool Accepts(ContentType type, const std::string& text, char32_t codePoint);

protected:
    void Update() override;
    void OnDisable() override;

private:
    std::string Filter(std::string_view incoming, std::string base) const;
    void Replace(std::string text, bool notify);
    void Show();

    std::string _text;
    bool _focused = false;
    WeakRef<Text> _textComponent;
    WeakRef<Graphic> _placeholder;
};

} // namespace Runtime
