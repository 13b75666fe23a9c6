/*
 * Checks how the app picks its language and how it looks up texts and countries in the loaded
 * tables. The first group sets a stored preference and locale variables, then creates a
 * LanguageManager and reads the choice it made on creation. The second group uses a fixture in
 * which LoadRes opens the language bundle and the manager on the same object then answers lookups.
 * Table files therefore have to be written before Load, and the environment has to be prepared
 * before a manager is created.
 */
#include "Managers/LanguageManager.h"
#include "Managers/LoadRes.h"
#include "Managers/MultiLanguageText.h"
#include "Platform/Preferences.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Text.h"
#include "UI/AppFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using Zove::Managers::LanguageManager;
using Zove::Managers::LoadRes;
using Type = LanguageManager::LanguageType;

namespace {

// The system language as the environment gives it, with nothing else set.
struct SystemLocale {
    ScopedEnv all;
    ScopedEnv messages;
    ScopedEnv lang;
    // All three variables are passed on each time, also when no value is given, so a locale set on
    // the machine running the tests cannot decide a case. In the initialiser list, std::move(lang)
    // takes the parameter, which hides the member of the same name.
    SystemLocale(std::optional<std::string> lcAll, std::optional<std::string> lcMessages,
                 std::optional<std::string> lang)
        : all("LC_ALL", std::move(lcAll)), messages("LC_MESSAGES", std::move(lcMessages)),
          lang("LANG", std::move(lang)) {}
};

// The language is already chosen when AddComponent returns, as callers read languageType without
// stepping a frame. Preferences, locale and driver must be in place before this call.
LanguageManager* NewManager() {
    return Runtime::Object::Create("Languages")->AddComponent<LanguageManager>();
}

} // namespace

TEST(LanguageChoice, StoredChoiceWinsElseTheSystemLanguage) {
    struct Case {
        const char* what;
        std::optional<int> stored;
        std::optional<std::string> lcAll, lcMessages, lang;
        Type expected;
        const char* logged; // nullptr: no line about the system language
    };
    // Stored 1 means Chinese and 2 means English, while 0 counts the same as nothing stored.
    // Without a choice the first set variable of LC_ALL, LC_MESSAGES and LANG decides: zh_HK in
    // LC_ALL beats en_GB in LANG and gives Chinese. Any locale that is not Chinese, or none, ends
    // in English.
    const Case cases[] = {
        {"stored Chinese on an English phone", 1, {}, {}, "en_US.UTF-8", Type::Chinese, nullptr},
        {"stored English on a Chinese phone", 2, {}, {}, "zh_CN.UTF-8", Type::English, nullptr},
        {"never chosen, Traditional Chinese",
         0,
         {},
         {},
         "zh_TW.UTF-8",
         Type::Chinese,
         "系统语言: ChineseTraditional"},
        {"absent, Simplified Chinese", {}, {}, {}, "zh_CN", Type::Chinese, "设置语言为: 中文"},
        {"plain Chinese", {}, {}, {}, "zh", Type::Chinese, "系统语言: Chinese"},
        {"Japanese", {}, {}, {}, "ja_JP.UTF-8", Type::English, "设置语言为: 英文"},
        {"no locale at all", {}, {}, {}, {}, Type::English, "系统语言: Unknown"},
        {"C locale", {}, {}, {}, "C", Type::English, "设置语言为: 英文"},
        {"LC_ALL before LANG", {}, "zh_HK.UTF-8", {}, "en_GB", Type::Chinese, "系统语言: ChineseTraditional"},
        {"LC_MESSAGES before LANG", {}, {}, "en_US", "zh_CN", Type::English, "系统语言: English"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own environment, so a preference stored by one row cannot leak into
        // the next.
        AppEnvironment env;
        if (c.stored)
            Platform::Preferences::Instance().SetInt("LanguageType", *c.stored);
        SystemLocale locale(c.lcAll, c.lcMessages, c.lang);
        Runtime::HeadlessDriver driver;
        auto* manager = NewManager();
        EXPECT_EQ(manager->languageType, c.expected);
        if (c.logged)
            EXPECT_TRUE(driver.Logs().Contains(std::string("[LanguageManager] ") + c.logged));
        else
            EXPECT_FALSE(driver.Logs().Contains("系统语言"));
        // A language taken from the system must not be written to the preferences, or it would
        // count as a manual choice at the next start. An absent entry reads as 0, the same as
        // value_or(0).
        EXPECT_EQ(Platform::Preferences::Instance().GetInt("LanguageType", 0), c.stored.value_or(0))
            << "not stored";
    }
}

TEST(LanguageChoice, ManualChoiceIsStoredAndWinsAtTheNextStart) {
    AppEnvironment env;
    SystemLocale locale({}, {}, "zh_CN.UTF-8");
    {
        Runtime::HeadlessDriver driver;
        auto* manager = NewManager();
        ASSERT_EQ(manager->languageType, Type::Chinese);
        manager->SetLanguage(Type::English);
        EXPECT_EQ(Platform::Preferences::Instance().GetInt("LanguageType", 0), 2);
        EXPECT_TRUE(driver.Logs().Contains("[LanguageManager] 手动设置语言为: English"));
    }
    // The first driver is gone by now, but the environment and the zh_CN locale still stand.
    // English can therefore only come from the stored 2.
    Runtime::HeadlessDriver nextStart;
    EXPECT_EQ(NewManager()->languageType, Type::English);
}

namespace {

// Members are built in this order and destroyed in reverse, so the environment and locale exist
// before the driver and outlast it.
struct Tables : ::testing::Test {
    AppEnvironment env;
    SystemLocale locale{{}, {}, "en_US"};
    Runtime::HeadlessDriver driver;
    LoadRes* res = nullptr;
    LanguageManager* languages = nullptr;

    void SetUp() override {
        auto* managers = Runtime::Object::Create("Managers");
        res = managers->AddComponent<LoadRes>();
        languages = managers->AddComponent<LanguageManager>();
        // Init opens the bundles named here, so this one name is enough to bring in the language
        // and country tables.
        res->commonList = {"language"};
    }
    void Load() {
        auto init = res->Init();
        ASSERT_TRUE(Settle(driver, [&] { return init.IsDone(); }));
        ASSERT_FALSE(init.HasError()) << "start-up goes on";
    }
};

} // namespace

TEST_F(Tables, KeysGiveTheirTextAndUnknownKeysTheFirstEntry) {
    // The first row doubles as the fallback for unknown keys, and the repeated 100037 shows that
    // the earlier row wins.
    env.WriteLanguages(env.ShippedFolder(),
                       {{{"key", "100000"}, {"zh", "提示"}, {"en", "Notice"}},
                        {{"key", "100037"}, {"zh", "再按一次退出"}, {"en", "Press again to exit"}},
                        {{"key", "100037"}, {"zh", "重复"}, {"en", "duplicate"}}});
    Load();
    EXPECT_EQ(languages->GetLanguage("100037"), "Press again to exit") << "the first match";
    EXPECT_EQ(languages->GetLanguage("999999"), "Notice");
    // Switching the language takes effect on the next lookup, with no reload of the tables.
    languages->SetLanguage(Type::Chinese);
    EXPECT_EQ(languages->GetLanguage("100037"), "再按一次退出");
    EXPECT_EQ(languages->GetLanguage("999999"), "提示");
    EXPECT_TRUE(driver.Logs().Contains("[LanguageManager] 第一个国家: 86 中国 China"));
}

TEST_F(Tables, CountriesByExactCode) {
    env.WriteLanguages(env.ShippedFolder(), nlohmann::json::array());
    Load();
    EXPECT_EQ(languages->GetCountryStr("86"), "China");
    EXPECT_EQ(languages->GetCountryStr("1"), std::nullopt) << "an entry without an English name";
    // 860 starts with a known code, so a prefix match would wrongly find China here.
    EXPECT_EQ(languages->GetCountryStr("860"), std::nullopt);
    // An unknown code gives an entry with all three fields unset rather than an error.
    const auto none = languages->GetCountry("44");
    EXPECT_FALSE(none.code || none.name_zh || none.name_en);
    EXPECT_EQ(languages->GetCountry("86").name_zh, "中国");
}

TEST_F(Tables, MissingOrBrokenTablesGiveTheKeyItselfAndStartUpGoesOn) {
    struct Case {
        const char* what;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"no language bundle", [] {}},
        {"an empty table", [&] { env.WriteLanguages(env.ShippedFolder(), nlohmann::json::array()); }},
        {"not a list",
         [&] {
             AppEnvironment::WriteBundle(
                 env.ShippedFolder(), "language",
                 {{"language.json", "text", "{\"key\": 1}"}, {"country.json", "text", "[oops"}});
         }},
    };
    // All cases share one driver and one manager, so the bundle file is removed before each to
    // keep one case's file out of the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(env.ShippedFolder() / "language.ab");
        c.write();
        Load();
        // With no usable rows there is no first entry to fall back on, so the key itself is
        // returned.
        EXPECT_EQ(languages->GetLanguage("100037"), "100037");
    }
    // Logs gather over the whole loop, so this asks only that the error was written at some point
    // in it.
    EXPECT_TRUE(driver.Logs().Contains(Runtime::LogLevel::Error, "[LanguageManager] 语言表读取失败"));
}

TEST_F(Tables, MultiLanguageTextAppliesItsKeyAtCreation) {
    env.WriteLanguages(env.ShippedFolder(), {{{"key", "100001"}, {"zh", "登录"}, {"en", "Sign in"}}});
    Load();
    struct Case {
        const char* key;
        const char* shown;
    };
    const Case cases[] = {{"100001", "Sign in"}, {"", "as designed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto* object = Runtime::Object::Create("Label");
        std::vector<std::string> called;
        {
            // The key and callback are set after AddComponent, so the component must not wake
            // until they are in place. Closing this scope lets it run, which is why the checks
            // stand outside the block.
            Runtime::AwakeBatch batch;
            object->AddComponent<Runtime::Text>()->text = "as designed";
            auto* multi = object->AddComponent<Zove::Managers::MultiLanguageText>();
            multi->textKey = c.key;
            multi->callback = [&](const std::string& s) { called.push_back(s); };
            multi->callbackStr = "done";
        }
        EXPECT_EQ(object->GetComponent<Runtime::Text>()->text, c.shown);
        EXPECT_EQ(called, std::vector<std::string>{"done"}) << "the callback runs also without a key";
    }
}
