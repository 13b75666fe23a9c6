/*
 * Checks typed e-mail addresses and passwords after decoding them from UTF-8. Three checks use
 * regular expressions, compiled on first use and kept for later calls; the other two walk the
 * UTF-16 units looking for runs or for pairs shared with the e-mail. The pattern checks refuse
 * empty text, while the walking checks accept it because there is nothing to find.
 */
#include "Utils/ValidationUtils.h"

#include "Runtime/Log.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace Zove::Utils {

namespace {

const Runtime::Logger log("ValidationUtils");

// Compiled once; ICU patterns are immutable and may be shared between threads.
class Pattern {
public:
    explicit Pattern(const char16_t* source) {
        UErrorCode status = U_ZERO_ERROR;
        _pattern.reset(icu::RegexPattern::compile(icu::UnicodeString(source), 0, status));
        if (U_FAILURE(status)) {
            // A null pattern is what Run tests for, so a pattern that failed to compile matches
            // nothing and its check refuses the input.
            _pattern.reset();
            log.Error("pattern failed to compile: {}", u_errorName(status));
        }
    }

    // The whole text matches (no "$ before a final line break" loophole).
    bool Matches(const icu::UnicodeString& text) const { return Run(text, true); }
    // Some part of the text matches.
    bool Finds(const icu::UnicodeString& text) const { return Run(text, false); }

private:
    bool Run(const icu::UnicodeString& text, bool whole) const {
        if (!_pattern) {
            return false;
        }
        UErrorCode status = U_ZERO_ERROR;
        // A matcher holds the state of one search, so each call makes its own and the shared
        // pattern stays unchanged. It refers to the text without copying it, so the text must
        // outlive it.
        std::unique_ptr<icu::RegexMatcher> matcher(_pattern->matcher(text, status));
        if (U_FAILURE(status)) {
            return false;
        }
        const bool result = whole ? matcher->matches(status) : matcher->find(status);
        // An error during matching also counts as no match.
        return U_SUCCESS(status) && result;
    }

    std::unique_ptr<icu::RegexPattern> _pattern;
};

icu::UnicodeString FromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

bool IsLetter(char16_t unit) {
    return u_isalpha(unit);
}

bool IsDigit(char16_t unit) {
    return u_charType(unit) == U_DECIMAL_DIGIT_NUMBER;
}

char16_t Lower(char16_t unit) {
    return static_cast<char16_t>(u_tolower(unit));
}

bool StepsByOne(int a, int b, int c) {
    // Both steps must go the same way: 1,2,3 and 3,2,1 count, 1,2,1 does not. The int parameters
    // keep the arithmetic from wrapping at 16 bits.
    return (b == a + 1 && c == b + 1) || (b == a - 1 && c == b - 1);
}

} // namespace

bool ValidationUtils::IsValidEmailStrict(std::string_view email) {
    static const Pattern pattern(u"^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$");
    return !email.empty() && pattern.Matches(FromUtf8(email));
}

bool ValidationUtils::IsValidSimplePassword(std::string_view password) {
    static const Pattern pattern(u"^\\d{6}$");
    return !password.empty() && pattern.Matches(FromUtf8(password));
}

bool ValidationUtils::IsValidComplexPassword(std::string_view password) {
    static const Pattern digit(u"\\d");
    static const Pattern letter(u"[a-zA-Z]");
    static const Pattern special(u"[!@#$%^&*()_+\\-=\\[\\]{};':\"\\\\|,.<>\\/?]|\\p{P}");
    if (password.empty()) {
        return false;
    }
    const icu::UnicodeString text = FromUtf8(password);
    if (text.length() < 6 || text.length() > 16) {
        return false;
    }
    return digit.Finds(text) && letter.Finds(text) && special.Finds(text);
}

bool ValidationUtils::IsValidNoRepeatOrConsecutive(std::string_view password) {
    const icu::UnicodeString text = FromUtf8(password);
    // Text shorter than three units never enters the loop and passes.
    for (int32_t i = 0; i + 2 < text.length(); ++i) {
        const char16_t a = text.charAt(i);
        const char16_t b = text.charAt(i + 1);
        const char16_t c = text.charAt(i + 2);
        const auto letterOrDigit = [](char16_t u) { return IsLetter(u) || IsDigit(u); };
        // Any other character breaks a run, so "12-3" passes. Surrogate halves are neither letters
        // nor digits and break it as well.
        if (!letterOrDigit(a) || !letterOrDigit(b) || !letterOrDigit(c)) {
            continue;
        }
        // Letters compare in lower case, so "aAa" is refused; in the other branch the first unit
        // is a digit and compares as it is.
        if (IsLetter(a)) {
            if (Lower(a) == Lower(b) && Lower(b) == Lower(c)) {
                return false;
            }
        } else if (a == b && b == c) {
            return false;
        }
        if (IsDigit(a) && IsDigit(b) && IsDigit(c)) {
            // Works on character codes, so "789" is refused but "890" passes, since the code of 0
            // lies below that of 9.
            if (StepsByOne(a, b, c)) {
                return false;
            }
        } else if (IsLetter(a) && StepsByOne(Lower(a), Lower(b), Lower(c))) {
            return false;
        }
    }
    return true;
}

bool ValidationUtils::IsValidNotEmailPart(std::string_view password, std::string_view email) {
    const icu::UnicodeString mail = FromUtf8(email);
    // A single unit forms no pair, so there is nothing to compare.
    if (mail.length() < 2) {
        return true;
    }
    icu::UnicodeString lowered = FromUtf8(password);
    // Lowered unit by unit with the same function as the e-mail pairs below, so both sides compare
    // alike and the length cannot change.
    for (int32_t i = 0; i < lowered.length(); ++i) {
        lowered.setCharAt(i, Lower(lowered.charAt(i)));
    }
    for (int32_t i = 0; i + 1 < mail.length(); ++i) {
        // "Ann@x" gives the pairs "an", "nn", "n@" and "@x"; the password "Hannah1" holds "an" and
        // is refused.
        const char16_t pair[2] = {Lower(mail.charAt(i)), Lower(mail.charAt(i + 1))};
        if (lowered.indexOf(pair, 2, 0) >= 0) {
            return false;
        }
    }
    return true;
}

} // namespace Zove::Utils
