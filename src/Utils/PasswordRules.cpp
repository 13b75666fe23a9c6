/*
 * Judges a password by its kind: Valid sends the simple kind to one check and other kinds to
 * CheckComplex, where four marks must hold. Length and character classes are worked out here on
 * text decoded from UTF-8; the digit pattern, repeats and e-mail pieces are left to
 * ValidationUtils.
 */
#include "Utils/PasswordRules.h"

#include "Utils/ValidationUtils.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace Zove::Utils {

namespace {

icu::UnicodeString FromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

bool IsPunctuation(char32_t c) {
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
        return true;
    default:
        return false;
    }
}

} // namespace

bool PasswordRules::Simple(std::string_view password) {
    return ValidationUtils::IsValidSimplePassword(password);
}

bool PasswordRules::LengthAndNoSpace(std::string_view password) {
    const icu::UnicodeString text = FromUtf8(password);
    // A character outside the basic plane takes two units and so counts twice towards the length.
    return text.length() >= COMPLEX_MIN && text.length() <= COMPLEX_LIMIT && text.indexOf(char16_t(0x20)) < 0;
}

bool PasswordRules::IsSpecial(char32_t c) {
    // ASCII is decided by range, because Unicode files characters such as $ and + under symbols,
    // not punctuation.
    if (c > 0x20 && c < 0x7F) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        return !letterOrDigit && c != '`' && c != '~';
    }
    return c >= 0x80 && IsPunctuation(c);
}

bool PasswordRules::CharacterClasses(std::string_view password) {
    const icu::UnicodeString text = FromUtf8(password);
    bool upper = false, lower = false, digit = false, special = false;
    // Steps by code point, so a surrogate pair is classified as one character and not as two
    // halves.
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        upper |= c >= 'A' && c <= 'Z';
        lower |= c >= 'a' && c <= 'z';
        digit |= u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
        special |= IsSpecial(static_cast<char32_t>(c));
    }
    // "Abcdef12" has upper, lower and digit and passes; "abcdef12" has two classes and fails.
    return int(upper) + int(lower) + int(digit) + int(special) >= 3;
}

PasswordRules::Complex PasswordRules::CheckComplex(std::string_view password, std::string_view email) {
    // The four checks run even after one fails, so each mark can be shown on its own.
    Complex r;
    r.lengthAndNoSpace = LengthAndNoSpace(password);
    r.characterClasses = CharacterClasses(password);
    r.noRepeatOrRun = ValidationUtils::IsValidNoRepeatOrConsecutive(password);
    r.noPieceOfEmail = ValidationUtils::IsValidNotEmailPart(password, email);
    return r;
}

bool PasswordRules::Valid(int kind, std::string_view password, std::string_view email) {
    return kind == SIMPLE ? Simple(password) : CheckComplex(password, email).AllMet();
}

} // namespace Zove::Utils
