/*
 * Keeps the text and country tables in memory and answers lookups in the current display language.
 * Awake settles the language without needing the tables; Init later fetches both through LoadRes,
 * parses them and remembers which text and bundle they came from, so that unchanged data is not
 * parsed again. Every row carries both languages, so switching needs no reload. Lookups scan the
 * tables in order, and the first match wins.
 */
#include "Managers/LanguageManager.h"

#include "Managers/LoadRes.h"
#include "Platform/Json.h"
#include "Platform/Preferences.h"
#include "Platform/SystemLanguage.h"
#include "Runtime/Log.h"

#include <nlohmann/json.hpp>

namespace Zove::Managers {

namespace {

const Runtime::Logger log("LanguageManager");

// A missing field and one that is not a string, such as a number, both give nullopt; the parsers
// below decide what that means.
std::optional<std::string> TextField(const nlohmann::json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// A JSON array of objects; nothing when the text is no such array.
template <typename Record, typename Read>
std::optional<std::vector<Record>> ParseTable(std::string_view json, Read read) {
    auto parsed = Platform::Json::Parse(json);
    if (!parsed || !parsed->is_array())
        return std::nullopt;
    std::vector<Record> records;
    records.reserve(parsed->size());
    for (const auto& entry : *parsed) {
        // One entry that is not an object rejects the whole text, so a half-read table never
        // replaces a good one. An empty array is valid and gives an empty table.
        if (!entry.is_object())
            return std::nullopt;
        records.push_back(read(entry));
    }
    return records;
}

// Reads `text` into `table` unless it is the text the table came from; false when unreadable.
template <typename Record, typename Parse>
bool Refresh(const std::string& text, std::optional<std::string>& readFrom, std::vector<Record>& table,
             Parse parse) {
    // An empty readFrom equals no text, not even an empty one, so the first load is always parsed.
    if (readFrom == text)
        return true;
    auto parsed = parse(text);
    // Table and remembered text are both left alone, so the same unreadable text is parsed and
    // reported again next time.
    if (!parsed)
        return false;
    table = std::move(*parsed);
    readFrom = text;
    return true;
}

} // namespace

void LanguageManager::Awake() {
    RegisterInstance(this);
    SetLanguageBySystem();
}

void LanguageManager::SetLanguageBySystem() {
    // Stored values are shifted by one: 1 is Chinese (0), 2 is English (1), and 0 is left to mean
    // that nothing was chosen.
    const int stored = Platform::Preferences::Instance().GetInt(PREFERENCE, 0);
    if (stored != 0) {
        languageType = static_cast<LanguageType>(stored - 1);
        return;
    }
    // The system's language is not stored, so the next creation follows the system again until
    // SetLanguage is called.
    const auto system = Platform::SystemLanguage::Current();
    log.Info("系统语言: {}", Platform::SystemLanguage::Name(system));
    if (Platform::SystemLanguage::IsChinese(system)) {
        languageType = LanguageType::Chinese;
        log.Info("设置语言为: 中文");
    } else {
        languageType = LanguageType::English;
        log.Info("设置语言为: 英文");
    }
}

// Takes effect for lookups from now on; English (1) is stored as 2.
void LanguageManager::SetLanguage(LanguageType type) {
    languageType = type;
    log.Info("手动设置语言为: {}", TypeName(type));
    Platform::Preferences::Instance().SetInt(PREFERENCE, static_cast<int>(type) + 1);
}

std::string_view LanguageManager::TypeName(LanguageType type) {
    switch (type) {
    case LanguageType::Chinese:
        return "Chinese";
    case LanguageType::English:
        return "English";
    }
    // Reached only by a value outside the two enumerators.
    return "Unknown";
}

// Each table succeeds or fails by itself, and a failure is logged rather than passed to the
// caller.
Runtime::Task<> LanguageManager::Init() {
    auto* res = LoadRes::Instance();
    if (!res) {
        log.Error("没有资源管理器，语言表未加载");
        co_return;
    }
    // Tables read from the bundle that is still open are as it holds them.
    const auto held = res->loadedBundles.find(BUNDLE);
    // Once the remembered bundle is gone, lock() gives null, which matches no bundle let in by
    // Admit, so the tables are read again. Refresh may still find the text unchanged and skip the
    // parsing.
    if (held != res->loadedBundles.end() && held->second == _tablesBundle.lock())
        co_return;
    // Both tables load side by side; they are read in order.
    auto languagesLoad = res->LoadAssetAsync<LoadRes::TextAsset>(BUNDLE, LANGUAGE_FILE);
    auto countriesLoad = res->LoadAssetAsync<LoadRes::TextAsset>(BUNDLE, COUNTRY_FILE);
    auto languages = co_await languagesLoad;
    // A failed load gives null and skips Refresh, which leaves the earlier table in place.
    const bool languagesRead =
        languages && Refresh(languages->text, _languageText, languageList, ParseLanguages);
    if (!languagesRead)
        log.Error("语言表读取失败: {}/{}", BUNDLE, LANGUAGE_FILE);

    auto countries = co_await countriesLoad;
    const bool countriesRead =
        countries && Refresh(countries->text, _countryText, countryList, ParseCountries);
    if (!countriesRead)
        log.Error("国家表读取失败: {}/{}", BUNDLE, COUNTRY_FILE);
    // The manager may have gone meanwhile; the bundle read is the one it holds now.
    _tablesBundle.reset();
    // The instance is fetched again because res may have been destroyed during the waits. The
    // bundle is remembered only when both tables were read; otherwise the mark stays empty and the
    // next Init tries both again.
    if (auto* now = LoadRes::Instance(); now && languagesRead && countriesRead) {
        if (const auto read = now->loadedBundles.find(BUNDLE); read != now->loadedBundles.end())
            _tablesBundle = read->second;
    }

    if (!countryList.empty()) {
        const auto& first = countryList.front();
        log.Info("第一个国家: {} {} {}", first.code.value_or(""), first.name_zh.value_or(""),
                 first.name_en.value_or(""));
    }
}

std::string LanguageManager::GetLanguage(std::string_view key) const {
    if (languageList.empty())
        return std::string(key);
    // Starting at the first entry makes it the fallback for an unknown key; front() relies on the
    // empty check above.
    const Language* found = &languageList.front();
    for (const auto& entry : languageList)
        if (entry.key == key) {
            found = &entry;
            break;
        }
    return languageType == LanguageType::Chinese ? found->zh : found->en;
}

// Returns a copy. Unlike GetLanguage there is no fallback entry: an unknown code gives a Country
// with all fields absent, and rows without a code are passed over.
LanguageManager::Country LanguageManager::GetCountry(std::string_view code) const {
    for (const auto& entry : countryList)
        if (entry.code && *entry.code == code)
            return entry;
    return {};
}

// Gives nullopt for an unknown code and also for a known one that lacks a name in the current
// language; the other language is not tried.
std::optional<std::string> LanguageManager::GetCountryStr(std::string_view code) const {
    for (const auto& entry : countryList)
        if (entry.code && *entry.code == code)
            return languageType == LanguageType::Chinese ? entry.name_zh : entry.name_en;
    return std::nullopt;
}

// Missing fields become empty strings, so a row without a key matches only a lookup of the empty
// key.
std::optional<std::vector<LanguageManager::Language>> LanguageManager::ParseLanguages(std::string_view json) {
    return ParseTable<Language>(json, [](const nlohmann::json& e) {
        return Language{TextField(e, "key").value_or(""), TextField(e, "zh").value_or(""),
                        TextField(e, "en").value_or("")};
    });
}

// Missing fields stay absent, which lets the lookups tell a row without a code from one whose code
// is empty.
std::optional<std::vector<LanguageManager::Country>> LanguageManager::ParseCountries(std::string_view json) {
    return ParseTable<Country>(json, [](const nlohmann::json& e) {
        return Country{TextField(e, "code"), TextField(e, "name_zh"), TextField(e, "name_en")};
    });
}

} // namespace Zove::Managers
