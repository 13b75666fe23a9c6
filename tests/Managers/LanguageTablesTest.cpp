// Checks the shipped localisation tables in bundles/language against what the app looks up.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Three steps up lead from the source file through tests/Managers and tests to the project root.
// The path comes from __FILE__, so the tables are read from the source tree the test was compiled
// in.
fs::path TableDir() {
    return fs::path(__FILE__).parent_path().parent_path().parent_path() / "bundles" / "language";
}

// A missing file and malformed JSON both come back as a discarded value, because the parse is told
// not to throw. Callers therefore need a single is_discarded check before touching the result.
json ReadTable(const std::string& name) {
    std::ifstream in(TableDir() / name, std::ios::binary);
    if (!in)
        return json(json::value_t::discarded);
    std::ostringstream text;
    text << in.rdbuf();
    return json::parse(text.str(), nullptr, false);
}

// Keys whose text the app fills in: each must carry exactly these placeholders in both languages.
const std::map<std::string, std::set<std::string>> kFilledKeys = {
    {"100014", {"{0}"}},             // seconds until a code may be sent again
    {"100055", {"{0}"}},             // the right answer labels
    {"100103", {"{0}"}},             // the field-of-view hint percentage
    {"100148", {"{0}"}},             // owned device count
    {"100149", {"{0}"}},             // shared device count
    {"100303", {"{0}"}},             // records on the device
    {"100310", {"{0}"}},             // records uploaded
    {"safety_question_no", {"{0}"}}, // the number of the question asked
};

// Every key the pages, widgets and link layers look up.
const std::vector<std::string> kUsedKeys = {
    "100006",
    "100007",
    "100014",
    "100017",
    "100035",
    "100036",
    "100037",
    "100038",
    "100040",
    "100041",
    "100042",
    "100055",
    "100062",
    "100069",
    "100070",
    "100081",
    "100082",
    "100083",
    "100084",
    "100085",
    "100086",
    "100094",
    "100095",
    "100096",
    "100097",
    "100098",
    "100099",
    "100100",
    "100101",
    "100103",
    "100112",
    "100113",
    "100114",
    "100115",
    "100116",
    "100124",
    "100125",
    "100126",
    "100127",
    "100128",
    "100129",
    "100130",
    "100131",
    "100132",
    "100133",
    "100134",
    "100135",
    "100136",
    "100137",
    "100138",
    "100142",
    "100143",
    "100148",
    "100149",
    "100167",
    "100168",
    "100169",
    "100175",
    "100176",
    "100177",
    "100178",
    "100179",
    "100180",
    "100181",
    "100182",
    "100204",
    "100205",
    "100206",
    "100211",
    "100222",
    "100223",
    "100224",
    "100225",
    "100226",
    "100227",
    "100228",
    "100229",
    "100230",
    "100231",
    "100232",
    "100233",
    "100234",
    "100235",
    "100236",
    "100237",
    "100238",
    "100239",
    "100240",
    "100241",
    "100243",
    "100244",
    "100245",
    "100257",
    "100258",
    "100280",
    "100282",
    "100287",
    "100292",
    "100293",
    "100294",
    "100296",
    "100297",
    "100298",
    "100299",
    "100301",
    "100302",
    "100303",
    "100309",
    "100310",
    "100311",
    "100319",
    "100321",
    "100331",
    "100332",
    "100333",
    "100334",
    "home_password_check_failed",
    "ota_waiting_reboot",
};

// Gives the distinct placeholders exactly as written, including a format part, so "{0}" and
// "{0:F1}" count as different. Repeats collapse in the set: a text using "{0}" twice yields one
// item, and the order in the sentence does not matter, which lets the two languages arrange their
// words freely.
std::set<std::string> Placeholders(const std::string& text) {
    static const std::regex pattern(R"(\{[0-9]+(:[^}]*)?\})");
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        found.insert(it->str());
    return found;
}

// The order of the checks matters: operator[] on a const object requires the field to exist, and
// get<std::string> throws on a value of another type.
bool IsText(const json& entry, const char* field) {
    return entry.contains(field) && entry[field].is_string() && !entry[field].get<std::string>().empty();
}

// Reads the table anew for each test. A fatal failure in SetUp keeps the test body from running,
// so the bodies can rely on an array with at least one element, which table.front() needs.
class LanguageTable : public ::testing::Test {
protected:
    void SetUp() override {
        table = ReadTable("language.json");
        ASSERT_FALSE(table.is_discarded()) << "language.json missing or not JSON in " << TableDir();
        ASSERT_TRUE(table.is_array());
        ASSERT_FALSE(table.empty());
    }
    json table;
};

TEST_F(LanguageTable, EveryEntryHasAKeyAndBothTextsAndNoKeyRepeats) {
    std::map<std::string, int> seen;
    for (const json& entry : table) {
        ASSERT_TRUE(entry.is_object());
        // The key is converted to a string right after this and names the entry in later messages,
        // so a bad key ends the test, while a missing text is only recorded and the loop goes on.
        ASSERT_TRUE(IsText(entry, "key")) << entry.dump();
        const std::string key = entry["key"];
        EXPECT_TRUE(IsText(entry, "zh")) << key;
        EXPECT_TRUE(IsText(entry, "en")) << key;
        // The count is raised before the comparison, so the first sight of a key gives 1 and
        // passes, and a second gives 2 and fails at the repeated entry.
        EXPECT_EQ(++seen[key], 1) << "duplicate key " << key;
    }
}

TEST_F(LanguageTable, HoldsEveryUsedKeyExactlyOnce) {
    std::map<std::string, int> count;
    for (const json& entry : table)
        count[entry.value("key", "")]++;
    // Looking up an absent key in the map creates it with 0, so a missing key fails the same
    // comparison as a repeated one.
    for (const std::string& key : kUsedKeys)
        EXPECT_EQ(count[key], 1) << key;
}

TEST_F(LanguageTable, PlaceholdersMatchBetweenLanguagesAndAppearOnlyWhereFilled) {
    for (const json& entry : table) {
        const std::string key = entry.value("key", "");
        const auto zh = Placeholders(entry.value("zh", ""));
        const auto en = Placeholders(entry.value("en", ""));
        // Together with the comparison against the expected set, this ties both languages to the
        // same placeholders. For 100014 both texts must hold exactly "{0}"; for a key not listed
        // as filled, both must hold none.
        EXPECT_EQ(zh, en) << key;
        const auto filled = kFilledKeys.find(key);
        const std::set<std::string> expected =
            filled == kFilledKeys.end() ? std::set<std::string>{} : filled->second;
        EXPECT_EQ(en, expected) << key << " would show a raw placeholder or lose its number";
    }
}

TEST_F(LanguageTable, FirstEntryIsNotAUsedKey) {
    // A missing key shows the first entry's text, so that text must not claim anything.
    const std::string first = table.front().value("key", "");
    for (const std::string& key : kUsedKeys)
        EXPECT_NE(first, key);
    // Looking at the English text is enough, since the placeholder test above holds the Chinese
    // one to the same set.
    EXPECT_TRUE(Placeholders(table.front().value("en", "")).empty());
}

TEST(CountryTable, EntriesAreCompleteWithUniqueTwoLetterCodes) {
    const json table = ReadTable("country.json");
    ASSERT_FALSE(table.is_discarded()) << "country.json missing or not JSON in " << TableDir();
    ASSERT_TRUE(table.is_array());
    // This is a lower bound, so countries can be added without touching the test.
    EXPECT_GE(table.size(), 190u);
    std::set<std::string> codes;
    std::set<std::string> namesZh;
    std::set<std::string> namesEn;
    // regex_match has to cover the whole string, so "us" and "USA" are both refused.
    static const std::regex codeForm("[A-Z]{2}");
    for (const json& entry : table) {
        ASSERT_TRUE(entry.is_object());
        // The code labels the messages that follow, so an entry without one is dumped whole and
        // ends the test.
        ASSERT_TRUE(IsText(entry, "code")) << entry.dump();
        const std::string code = entry["code"];
        EXPECT_TRUE(std::regex_match(code, codeForm)) << code;
        EXPECT_TRUE(IsText(entry, "name_zh")) << code;
        EXPECT_TRUE(IsText(entry, "name_en")) << code;
        // insert reports false in second when the value is already there, which turns each set
        // into a duplicate check. The names are checked per language, so two codes may not share a
        // Chinese or an English name.
        EXPECT_TRUE(codes.insert(code).second) << "duplicate code " << code;
        EXPECT_TRUE(namesZh.insert(entry.value("name_zh", "")).second) << code;
        EXPECT_TRUE(namesEn.insert(entry.value("name_en", "")).second) << code;
    }
    // Codes that the cloud writes into user and leaderboard records.
    for (const char* code : {"CN", "US", "DE", "GB", "JP"})
        EXPECT_TRUE(codes.count(code)) << code;
}

} // namespace
