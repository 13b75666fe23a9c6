#pragma once

#include <string>
#include <string_view>

namespace Platform {

// The language the user runs the system in. On Linux it is the messages locale: the first set
// of LC_ALL, LC_MESSAGES and LANG ("zh_TW.UTF-8", "ja_JP", ...). Read on every call.
class SystemLanguage {
public:
    enum class Kind {
        Unknown,
        Chinese,
        ChineseSimplified,
        ChineseTraditional,
        English,
        Japanese,
        Korean,
        French,
        German,
        Spanish,
        Portuguese,
        Italian,
        Russian,
        Arabic,
        Thai,
        Vietnamese,
    };

    static Kind Current();
    // A locale name such as "zh_CN.UTF-8" or "zh-Hant"; "C", "POSIX" and "" are Unknown.
    static Kind FromLocale(std::string_view locale);
    static std::string_view Name(Kind kind);
    static bool IsChinese(Kind kind);
};

} // namespace Platform
