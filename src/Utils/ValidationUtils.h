#pragma once

#include <string_view>

namespace Zove::Utils {

// Pure checks on text the user types (UTF-8); each returns true when the input is acceptable.
// Letters, digits and lower-casing follow the Unicode categories of the characters; lengths and
// positions count UTF-16 units. An absent text is passed as empty.
class ValidationUtils {
public:
    // ASCII local part of letters, digits and ._%+-, "@", a domain of letters, digits, dots and
    // hyphens, and a final dot with at least two ASCII letters.
    static bool IsValidEmailStrict(std::string_view email);

    // Exactly six decimal digits (any script's digits count).
    static bool IsValidSimplePassword(std::string_view password);

    // 6 to 16 units, with a digit, an ASCII letter and a special character (listed ASCII
    // symbols or any punctuation).
    static bool IsValidComplexPassword(std::string_view password);

    // No window of three letters or digits that repeats one character (letters ignoring case)
    // or runs up or down by one code at each step.
    static bool IsValidNoRepeatOrConsecutive(std::string_view password);

    // The lower-cased password holds no two adjacent characters of the lower-cased e-mail.
    static bool IsValidNotEmailPart(std::string_view password, std::string_view email);
};

} // namespace Zove::Utils
