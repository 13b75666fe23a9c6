#pragma once

#include "Managers/LanguageManager.h"

#include <optional>
#include <string>

namespace Zove::UI::Pages {

// Content in two languages: the Chinese field in Chinese, the English one otherwise.
inline bool IsEnglish() {
    auto* language = Managers::LanguageManager::Instance();
    return !language || language->languageType != Managers::LanguageManager::LanguageType::Chinese;
}

inline std::string InLanguage(const std::optional<std::string>& zh, const std::optional<std::string>& en,
                              bool english) {
    return (english ? en : zh).value_or("");
}

} // namespace Zove::UI::Pages
