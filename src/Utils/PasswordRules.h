#pragma once

#include <array>
#include <string_view>

namespace Zove::Utils {

// The rules of an account password, as the password panels show them one mark each. Lengths
// count UTF-16 units, as the entries' character limits do.
class PasswordRules {
public:
    static constexpr int SIMPLE = 0;
    static constexpr int COMPLEX = 1;
    static constexpr int SIMPLE_LIMIT = 6;
    static constexpr int COMPLEX_MIN = 8;
    static constexpr int COMPLEX_LIMIT = 16;

    // The four marks of the complex kind, in rule order.
    struct Complex {
        bool lengthAndNoSpace = false;
        bool characterClasses = false;
        bool noRepeatOrRun = false;
        bool noPieceOfEmail = false;

        bool AllMet() const {
            return lengthAndNoSpace && characterClasses && noRepeatOrRun && noPieceOfEmail;
        }
        std::array<bool, 4> Marks() const {
            return {lengthAndNoSpace, characterClasses, noRepeatOrRun, noPieceOfEmail};
        }
    };

    static bool Simple(std::string_view password);
    static Complex CheckComplex(std::string_view password, std::string_view email);
    // Rule 1: 8 to 16 units and no U+0020.
    static bool LengthAndNoSpace(std::string_view password);
    // Rule 2: three of ASCII upper case, ASCII lower case, a decimal digit and a special character.
    static bool CharacterClasses(std::string_view password);
    // Printable ASCII other than letters, digits, space, backtick and tilde, or any Unicode punctuation.
    static bool IsSpecial(char32_t codePoint);
    // Every rule of the kind is met.
    static bool Valid(int kind, std::string_view password, std::string_view email);
};

} // namespace Zove::Utils
