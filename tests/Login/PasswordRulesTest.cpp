#include "Utils/PasswordRules.h"

#include <gtest/gtest.h>

#include <string>

using Zove::Utils::PasswordRules;

namespace {

struct SimpleCase {
    const char* password;
    bool valid;
};

const SimpleCase kSimple[] = {
    {"135790", true},  {"000000", true},   {"٣٤٥٦٧٨", true}, // Arabic-Indic digits are decimal digits
    {"13579", false},  {"1357901", false}, {"13579a", false},
    {" 13579", false}, {"", false},        {"135790\n", false},
};

struct ComplexCase {
    const char* password;
    const char* email;
    bool length, classes, runs, email_;
};

// Rule by rule: 1 length and no space, 2 three classes, 3 no repeats or runs, 4 no piece of the address.
const ComplexCase kComplex[] = {
    {"Zove#2468", "ann@zove.test", true, true, true, false}, // "zo", "ov", "ve" are pieces of the address
    {"Qwer#2468", "ann@zove.test", true, true, true, true},
    {"Qw#2468", "", false, true, true, true},                // seven characters
    {"Qwer 2468#", "", false, true, true, true},             // a space
    {"Qwer#2468Qwer#24", "", true, true, true, true},        // sixteen
    {"Qwer#2468Qwer#246", "", false, true, true, true},      // seventeen
    {"qwer2468", "", true, false, true, true},               // two classes
    {"QWER#246", "", true, true, true, true},                // upper, digit, special
    {"qwer`2468", "", true, false, true, true},              // the backtick is no special character
    {"qwer~2468", "", true, false, true, true},              // nor the tilde
    {"qwer，2468", "", true, true, true, true},              // a full-width comma is
    {"qwer。2468", "", true, true, true, true},              // so is an ideographic full stop
    {"qwer€2468", "", true, false, true, true},              // a currency sign is not
    {"qweR$2468", "", true, true, true, true},               // ASCII symbols all count
    {"Qwéé#2468", "", true, true, true, true},               // é is no ASCII letter, repeats only twice
    {"Qw#aAa2468", "", true, true, false, true},             // the same letter three times, cases mixed
    {"Qw#abc2468", "", true, true, false, true},             // a run of letters
    {"Qw#CbA2468", "", true, true, false, true},             // backwards, cases mixed
    {"Qw#2345", "", false, true, false, true},               // a run of digits
    {"Qw#9872x", "", true, true, false, true},               // counting down
    {"Qw#1114x", "", true, true, false, true},               // one digit three times
    {"Qw#12.3ab", "", true, true, true, true},               // punctuation breaks the run
    {"Qw#١٢٣x5", "", true, true, false, true},               // runs of other scripts' digits too
    {"Pass#n@z1", "ann@zove.test", true, true, true, false}, // "n@" joins the name to the at sign
    {"Pass#NN1x", "ANN@zove.test", true, true, true, false}, // pieces compare ignoring case
    {"Qwer#2468", "a", true, true, true, true},              // an address of one character passes
};

} // namespace

TEST(PasswordRules, SimpleKindIsExactlySixDecimalDigits) {
    for (const auto& c : kSimple) {
        SCOPED_TRACE(c.password);
        EXPECT_EQ(PasswordRules::Simple(c.password), c.valid);
        EXPECT_EQ(PasswordRules::Valid(PasswordRules::SIMPLE, c.password, ""), c.valid);
    }
}

TEST(PasswordRules, ComplexKindMarksEachRuleOnItsOwn) {
    for (const auto& c : kComplex) {
        SCOPED_TRACE(std::string(c.password) + " / " + c.email);
        const auto r = PasswordRules::CheckComplex(c.password, c.email);
        EXPECT_EQ(r.lengthAndNoSpace, c.length);
        EXPECT_EQ(r.characterClasses, c.classes);
        EXPECT_EQ(r.noRepeatOrRun, c.runs);
        EXPECT_EQ(r.noPieceOfEmail, c.email_);
        EXPECT_EQ(PasswordRules::Valid(PasswordRules::COMPLEX, c.password, c.email),
                  c.length && c.classes && c.runs && c.email_);
    }
}

TEST(PasswordRules, LengthCountsUtf16UnitsAndVeryLongInputIsRefusedQuickly) {
    // An emoji outside the BMP is two units: 7 + 2 = 9.
    EXPECT_TRUE(PasswordRules::LengthAndNoSpace("Qw#2468\U0001F600"));
    EXPECT_FALSE(PasswordRules::LengthAndNoSpace("Qw#24\U0001F600")); // 5 + 2 = 7
    std::string huge(1 << 20, 'x');
    huge += "A1#";
    const auto r = PasswordRules::CheckComplex(huge, "ann@zove.test");
    EXPECT_FALSE(r.lengthAndNoSpace);
    EXPECT_FALSE(r.noRepeatOrRun);
    EXPECT_FALSE(r.AllMet());
}
