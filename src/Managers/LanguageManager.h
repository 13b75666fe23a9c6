#pragma once

#include "Runtime/Component.h"
#include "Runtime/SingleInstance.h"
#include "Runtime/Task.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {
class AssetBundle;
}

namespace Zove::Managers {

// The two localisation tables and the display language. Every user-visible text is a numeric
// key looked up here. The language is fixed at creation (the stored choice, else the system's)
// and changes only through SetLanguage; texts already on screen keep theirs.
class LanguageManager : public Runtime::Component, public Runtime::SingleInstance<LanguageManager> {
public:
    enum class LanguageType : int32_t { Chinese = 0, English = 1 };

    struct Language {
        std::string key;
        std::string zh;
        std::string en;
    };
    // A field the table leaves out (or an unknown code) is absent.
    struct Country {
        std::optional<std::string> code;
        std::optional<std::string> name_zh;
        std::optional<std::string> name_en;
    };

    static constexpr const char* BUNDLE = "language";
    static constexpr const char* LANGUAGE_FILE = "language.json";
    static constexpr const char* COUNTRY_FILE = "country.json";
    // The user's choice plus 1; 0 or absent: never chosen.
    static constexpr const char* PREFERENCE = "LanguageType";

    std::vector<Language> languageList;
    std::vector<Country> countryList;
    LanguageType languageType = LanguageType::English;

    // Loads both tables from the "language" bundle. A table that is missing or unreadable is
    // logged and leaves the one held before, so start-up goes on; one whose text has not changed
    // is kept as it is, and while the bundle both were read from stays open they are not read
    // again.
    Runtime::Task<> Init();

    // The first entry with that key; a key not in the table gives the first entry's text, and
    // with no table at all the key itself.
    std::string GetLanguage(std::string_view key) const;
    Country GetCountry(std::string_view code) const;
    std::optional<std::string> GetCountryStr(std::string_view code) const;

    void SetLanguage(LanguageType type);
    void SetLanguageBySystem();

    static std::string_view TypeName(LanguageType type);
    static std::optional<std::vector<Language>> ParseLanguages(std::string_view json);
    static std::optional<std::vector<Country>> ParseCountries(std::string_view json);

protected:
    void Awake() override;

private:
    // The texts the tables were read from: a table whose text is the same is not read again.
    std::optional<std::string> _languageText;
    std::optional<std::string> _countryText;
    // The open bundle both tables were last read from.
    std::weak_ptr<Runtime::AssetBundle> _tablesBundle;
};

} // namespace Zove::Managers
