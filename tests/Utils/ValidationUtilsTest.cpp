#include "Utils/ValidationUtils.h"

#include <gtest/gtest.h>

using Zove::Utils::ValidationUtils;

struct TextCase {
    const char* text;
    bool accepted;
};

TEST(ValidationUtils, EmailStrict) {
    const TextCase cases[] = {
        {"a.b+tag@mail.example.cn", true},
        {"user_1%x-y@sub-domain.example.com", true},
        {"a@b.co", true},
        {"a@b.c", false},           // one-letter ending
        {"a@localhost", false},     // domain without a dot
        {"a b@example.com", false}, // space
        {"ab@example.com ", false},
        {"jé@example.com", false}, // non-ASCII letter before the at sign
        {"a@example.c0m", false},
        {"@example.com", false},
        {"a@@example.com", false},
        {"a@example.com\n", false}, // a final line break is no loophole
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ValidationUtils::IsValidEmailStrict(c.text), c.accepted);
    }
}

TEST(ValidationUtils, SimplePasswordIsSixDigits) {
    const TextCase cases[] = {
        {"135790", true},    {"٠١٢٣٤٥", true}, // Arabic-Indic digits are decimal digits
        {"13579", false},    {"1357902", false}, {"13579a", false},
        {"123456\n", false}, {"12 456", false},  {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ValidationUtils::IsValidSimplePassword(c.text), c.accepted);
    }
}

TEST(ValidationUtils, ComplexPasswordNeedsDigitLetterAndSpecialWithinSixToSixteenUnits) {
    const TextCase cases[] = {
        {"ab12c!", true},
        {"Zq8-wx", true},
        {"Zq8wx，", true}, // full-width comma is punctuation
        {"Zq8wx\\", true},
        {"a1!a1!a1!a1!a1!a", true},   // 16 units
        {"a1!a1!a1!a1!a1!ab", false}, // 17 units, whatever they hold
        {"a1!a1", false},             // 5 units
        {"abc123", false},            // letters and digits only
        {"abc!@#", false},            // no digit
        {"123!@#", false},            // no ASCII letter
        {"éé12!!", false},            // non-ASCII letters are not [a-zA-Z]
        {"ab12c~", false},            // ~ is neither listed nor punctuation
        {"ab12c€", false},            // a currency sign is a symbol, not punctuation
        {"ab12c ", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ValidationUtils::IsValidComplexPassword(c.text), c.accepted);
    }
}

TEST(ValidationUtils, NoRepeatOrConsecutive) {
    const TextCase cases[] = {
        {"a1b2c3d4", true},                   // alternating
        {"aaa", false},     {"xAaA", false},  // repeat in mixed case
        {"x111y", false},   {"x123y", false}, // rising digits
        {"x321y", false},                     // falling digits
        {"xabcq", false},   {"qCbA", false},  // falling letters, mixed case
        {"aBc", false},     {"ab1cd", true},  // a digit breaks a letter run
        {"1a2", true},      {"a-a-a", true},  // punctuation makes every window skip
        {"1.2.3", true},    {"12", true},     // fewer than three
        {"", true},         {"٣٤٥", false},   // rising Arabic-Indic digits
        {"ééé", false},                       // non-ASCII letters repeat too
        {"z{|", true},                        // codes rise but { and | are not letters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ValidationUtils::IsValidNoRepeatOrConsecutive(c.text), c.accepted);
    }
}

struct EmailPartCase {
    const char* password;
    const char* email;
    bool accepted;
};

TEST(ValidationUtils, NotEmailPart) {
    const EmailPartCase cases[] = {
        {"xJoq9!", "john@mail.com", false}, // "jo" of the user name, ignoring case
        {"q9AIz!", "john@mail.com", false}, // "ai" of the domain
        {"q9n@z!", "john@mail.com", false}, // "n@" counts
        {"q9.cz!", "john@mail.com", false}, // ".c" counts
        {"zq91!x", "john@mail.com", true},
        {"anything", "a", true}, // one-character address
        {"anything", "", true},  // no address
        {"", "john@mail.com", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.password) + " / " + c.email);
        EXPECT_EQ(ValidationUtils::IsValidNotEmailPart(c.password, c.email), c.accepted);
    }
}
