/*
 * Keeps a field's UTF-8 text, its display and its focus. Typed, pasted and set text passes through
 * Filter, which judges each code point, and then through Replace, where _text changes, the display
 * is refreshed and listeners are told. The caret is always at the end, so editing means appending
 * or removing the last code point. ActivateInputField gives the focus that Update needs before it
 * reads keys, and DeactivateInputField ends it and reports the final value.
 */
#include "Runtime/UI/InputField.h"

#include "Runtime/Input.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Clipboard.h"
#include "Runtime/UI/Events/EventSystem.h"
#include "Runtime/UI/ScreenKeyboard.h"
#include "Runtime/UI/Text.h"

#include <optional>

namespace Runtime {

namespace {

// Reads one UTF-8 code point at `i` and moves past it; none (and one byte on) for a bad sequence.
std::optional<char32_t> NextCodePoint(std::string_view s, size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80)
        return lead;
    // The lead byte's high bits tell how many bytes follow and its low bits begin the value: 0xC3
    // 0xA9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    int extra = 0;
    char32_t cp = 0;
    if ((lead & 0xE0) == 0xC0)
        extra = 1, cp = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        extra = 2, cp = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        extra = 3, cp = lead & 0x07;
    else
        return std::nullopt;
    if (i + static_cast<size_t>(extra) > s.size())
        return std::nullopt;
    for (int k = 0; k < extra; ++k) {
        const auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((c & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Moves on only after every continuation byte has passed, so a broken sequence costs just its
    // lead byte and reading resumes right behind it.
    i += static_cast<size_t>(extra);
    // Overlong forms, surrogates and values beyond Unicode are refused.
    static constexpr char32_t MIN[] = {0, 0x80, 0x800, 0x10000};
    // MIN is indexed by the number of extra bytes: 0xC0 0x80 decodes to 0, which is below 0x80 and
    // so refused.
    if (cp < MIN[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    return cp;
}

// Does not check cp, so it relies on the caller to pass a valid code point, as NextCodePoint
// returns.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Counts the bytes that are not continuation bytes, which equals the code points as long as the
// text is well formed.
int CountCodePoints(std::string_view s) {
    int n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

bool IsDigit(char32_t c) {
    return c >= '0' && c <= '9';
}
bool IsAsciiLetter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// The text argument is what has been accepted so far, which is how a sign is held to the first
// place and the point to one: after "-1." both are refused.
bool InputField::Accepts(ContentType type, const std::string& text, char32_t c) {
    // One line: no control characters whatever the type.
    if (c < 0x20 || c == 0x7F)
        return false;
    switch (type) {
    case ContentType::Standard:
    case ContentType::Password:
        return true;
    case ContentType::Pin:
        return IsDigit(c);
    case ContentType::Alphanumeric:
        return IsDigit(c) || IsAsciiLetter(c);
    case ContentType::IntegerNumber:
        return IsDigit(c) || (c == '-' && text.empty());
    case ContentType::DecimalNumber:
        return IsDigit(c) || (c == '-' && text.empty()) || (c == '.' && text.find('.') == std::string::npos);
    }
    return false;
}

// Appends to base what may enter from incoming and skips the rest. Each code point is judged
// against base as grown so far, so a paste obeys the same rules as single keys.
std::string InputField::Filter(std::string_view incoming, std::string base) const {
    int count = CountCodePoints(base);
    size_t i = 0;
    while (i < incoming.size()) {
        // The limit is in code points, not bytes, and 0 or less means no limit.
        if (characterLimit > 0 && count >= characterLimit)
            break;
        const auto cp = NextCodePoint(incoming, i);
        // A line break has to go round Accepts, which refuses control characters.
        const bool lineBreak = multiLine && cp && *cp == U'\n';
        if (!cp || (!lineBreak && !Accepts(contentType, base, *cp)))
            continue;
        AppendUtf8(base, *cp);
        ++count;
    }
    return base;
}

void InputField::SetText(std::string_view text) {
    Replace(Filter(text, {}), true);
}
void InputField::SetTextWithoutNotify(std::string_view text) {
    Replace(Filter(text, {}), false);
}

int InputField::CaretPosition() const {
    return CountCodePoints(_text);
}

void InputField::Replace(std::string text, bool notify) {
    // Setting equal text tells nobody, which also stops a listener that sets the same value from
    // recursing.
    if (text == _text)
        return;
    _text = std::move(text);
    Show();
    if (notify) {
        // A copy: a listener may set the text again while it runs.
        const std::string value = _text;
        onValueChanged.Invoke(value);
    }
}

void InputField::Append(std::string_view utf8) {
    Replace(Filter(utf8, _text), true);
}

void InputField::Backspace() {
    if (_text.empty())
        return;
    // Steps back to the lead byte so that a whole code point goes: "é" after "a" takes end from 2
    // to 1 and leaves "a".
    size_t end = _text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(_text[end]) & 0xC0) == 0x80)
        --end;
    Replace(_text.substr(0, end), true);
}

void InputField::Paste() {
    Append(Clipboard::GetText());
}

void InputField::SetTextComponent(Text* text) {
    _textComponent = text ? text->WeakAs<Text>() : WeakRef<Text>{};
    Show();
}

void InputField::SetPlaceholder(Graphic* placeholder) {
    _placeholder = placeholder ? placeholder->WeakAs<Graphic>() : WeakRef<Graphic>{};
    Show();
}

void InputField::Show() {
    if (auto* text = _textComponent.Get()) {
        const bool masked = contentType == ContentType::Password || contentType == ContentType::Pin;
        // One star for each code point, so a two-byte letter shows as one.
        text->text = masked ? std::string(static_cast<size_t>(CaretPosition()), '*') : _text;
    }
    if (auto* placeholder = _placeholder.Get())
        placeholder->SetEnabled(_text.empty());
}

void InputField::ActivateInputField() {
    if (!IsInteractable())
        return;
    if (auto* events = EventSystem::Current())
        events->SetSelectedObject(&GetObject());
    if (_focused)
        return;
    _focused = true;
    ScreenKeyboard::Show();
}

// The focus check makes onEndEdit fire once per focus, whether Return or disabling ends it.
void InputField::DeactivateInputField() {
    if (!_focused)
        return;
    // Cleared before the listeners run, so one that deactivates the field again returns at once.
    _focused = false;
    ScreenKeyboard::Hide();
    const std::string value = _text;
    onEndEdit.Invoke(value);
}

void InputField::OnPointerClick(PointerEventData&) {
    ActivateInputField();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    // Ends a running edit, so the keyboard is hidden and onEndEdit is still sent.
    DeactivateInputField();
}

void InputField::Update() {
    if (!_focused)
        return;
    // Typed text is taken first, so characters from the same frame are in the value when Return
    // ends the edit.
    if (const auto& typed = Input::TypedText(); !typed.empty())
        Append(typed);
    if (Input::GetKeyDown(Key::Backspace))
        Backspace();
    if (Input::GetKeyDown(Key::Return)) {
        if (multiLine)
            Append("\n");
        else
            DeactivateInputField();
    }
}

} // namespace Runtime
