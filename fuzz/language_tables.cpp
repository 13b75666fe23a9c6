// The language and country tables of the language bundle, on arbitrary text.
#include "common.h"

#include "Managers/LanguageManager.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using Zove::Managers::LanguageManager;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Quiet();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)LanguageManager::ParseLanguages(text);
    (void)LanguageManager::ParseCountries(text);
    return 0;
}
