/*
 * Maps locale names to a fixed set of languages. Current picks one environment variable and hands
 * its value to FromLocale, which strips codeset and modifier, splits language from the rest, and
 * looks at the rest only for Chinese. What is not recognised becomes Unknown.
 */
#include "Platform/SystemLanguage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace Platform {

namespace {

// Goes through unsigned char because std::tolower is undefined for negative values other than EOF,
// which bytes above 127 can be where char is signed.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Matched against the whole language part, already in lower case, so entries must be lower case
// too.
constexpr std::array<std::pair<std::string_view, SystemLanguage::Kind>, 13> LANGUAGES{{
    {"en", SystemLanguage::Kind::English},
    {"ja", SystemLanguage::Kind::Japanese},
    {"ko", SystemLanguage::Kind::Korean},
    {"fr", SystemLanguage::Kind::French},
    {"de", SystemLanguage::Kind::German},
    {"es", SystemLanguage::Kind::Spanish},
    {"pt", SystemLanguage::Kind::Portuguese},
    {"it", SystemLanguage::Kind::Italian},
    {"ru", SystemLanguage::Kind::Russian},
    {"ar", SystemLanguage::Kind::Arabic},
    {"th", SystemLanguage::Kind::Thai},
    {"vi", SystemLanguage::Kind::Vietnamese},
    {"zh", SystemLanguage::Kind::Chinese},
}};

} // namespace

SystemLanguage::Kind SystemLanguage::Current() {
    // An empty variable counts as unset. The first non-empty one decides even if it is not
    // recognised: LC_ALL=C gives Unknown although LANG may name a language.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value)
            return FromLocale(value);
    return Kind::Unknown;
}

SystemLanguage::Kind SystemLanguage::FromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier], or a tag with '-' ("zh-Hant-TW").
    const std::string text = Lower(locale.substr(0, locale.find_first_of(".@")));
    const std::string language = text.substr(0, text.find_first_of("_-"));
    // The separator is skipped: "zh_TW.UTF-8" becomes "zh_tw", then "zh" and "tw", which gives
    // ChineseTraditional. Without a separator the rest is empty.
    const std::string rest = language.size() < text.size() ? text.substr(language.size() + 1) : "";
    if (language == "zh") {
        // A script may be followed by a territory, as in "hant-tw", hence the prefix test; a
        // territory must match exactly. The script comes first in the text, so "zh-Hant-CN" is
        // Traditional.
        if (rest.starts_with("hant") || rest == "tw" || rest == "hk" || rest == "mo")
            return Kind::ChineseTraditional;
        if (rest.starts_with("hans") || rest == "cn" || rest == "sg")
            return Kind::ChineseSimplified;
        // Plain "zh", or a rest not listed above, leaves the script open.
        return Kind::Chinese;
    }
    for (const auto& [code, kind] : LANGUAGES)
        if (language == code)
            return kind;
    return Kind::Unknown;
}

std::string_view SystemLanguage::Name(Kind kind) {
    switch (kind) {
    case Kind::Chinese:
        return "Chinese";
    case Kind::ChineseSimplified:
        return "ChineseSimplified";
    case Kind::ChineseTraditional:
        return "ChineseTraditional";
    case Kind::English:
        return "English";
    case Kind::Japanese:
        return "Japanese";
    case Kind::Korean:
        return "Korean";
    case Kind::French:
        return "French";
    case Kind::German:
        return "German";
    case Kind::Spanish:
        return "Spanish";
    case Kind::Portuguese:
        return "Portuguese";
    case Kind::Italian:
        return "Italian";
    case Kind::Russian:
        return "Russian";
    case Kind::Arabic:
        return "Arabic";
    case Kind::Thai:
        return "Thai";
    case Kind::Vietnamese:
        return "Vietnamese";
    case Kind::Unknown:
        // Leaves the switch for the shared return, which also serves values outside the
        // enumeration.
        break;
    }
    return "Unknown";
}

bool SystemLanguage::IsChinese(Kind kind) {
    return kind == Kind::Chinese || kind == Kind::ChineseSimplified || kind == Kind::ChineseTraditional;
}

} // namespace Platform
