/*
 * Checks how the installation file is turned into settings and how bad files are reported. The
 * repository's file is loaded once as it stands, to pin the values it must carry. The other tests
 * either change one place in a copy of it or write broken text, then load the result from a
 * temporary folder. A failed load must give no settings, and an error that names the file and,
 * where one is at fault, the key.
 */
#include "Platform/InstallationSettings.h"
#include "Platform/Files.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Platform;

namespace {

// Found from this source file's path, because the tests may be started from another folder.
const std::filesystem::path REPO_FILE =
    std::filesystem::path(__FILE__).parent_path() / "../../installation/installation.json";

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. When the
// file cannot be read, the failure is recorded and an empty object is returned.
nlohmann::ordered_json RepoDocument() {
    auto text = Files::ReadText(REPO_FILE);
    EXPECT_TRUE(text);
    return nlohmann::ordered_json::parse(text.value_or("{}"));
}

} // namespace

TEST(InstallationSettings, RepositoryFileLoadsInReleaseForm) {
    auto loaded = InstallationSettings::Load(REPO_FILE);
    ASSERT_TRUE(loaded) << loaded.error;
    const auto& s = *loaded.settings;

    EXPECT_FALSE(s.enableServerBackdoor) << "a release installation ships with the server switch off";
    // The size has to be asserted before the two entries are indexed.
    ASSERT_EQ(s.serverBaseUrls.size(), 2u);
    EXPECT_FALSE(s.serverBaseUrls[0].empty());
    EXPECT_EQ(s.serverBaseUrls[1], s.serverBaseUrl);
    EXPECT_EQ(s.backdoorTapCount, 5);
    EXPECT_FLOAT_EQ(s.backdoorTapInterval, 2.0f);
    EXPECT_EQ(s.defaultTimeout, 30);
    EXPECT_EQ(s.defaultMaxRetries, 3);
    EXPECT_EQ(s.retryDelayMs, 1000);
    EXPECT_TRUE(s.useExponentialBackoff);
    EXPECT_EQ(s.globalHeaders,
              (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "application/json"}}));
    for (const char* page : {"loginPage", "safetylearningPage", "homePage", "connectDevicePage",
                             "deviceInfoPage", "selfPage", "videoPage", "rankPage"}) {
        EXPECT_TRUE(s.BundleOfPage(page)) << page;
    }
    // A page without an entry gives an empty result, not an error.
    EXPECT_FALSE(s.BundleOfPage("nullPage"));
    EXPECT_FALSE(s.commonList.empty());
    EXPECT_EQ(s.bleBackend, "simulated");
    EXPECT_FALSE(s.blueToothNameKeyWord.empty());
    EXPECT_EQ(s.serviceUUID, "0000ffe0-0000-1000-8000-00805f9b34fb");
    EXPECT_EQ(s.writeCharacteristicUUID, "0000ffe1-0000-1000-8000-00805f9b34fb");
    EXPECT_EQ(s.notifyCharacteristicUUID, "0000ffe1-0000-1000-8000-00805f9b34fb");
    EXPECT_EQ(s.logicalWidth, 1080);
    EXPECT_EQ(s.logicalHeight, 1920);
    EXPECT_EQ(s.targetFrameRate, 120);
    // The shifts spell out binary units: 8 << 20 is 8,388,608 bytes, 64 << 10 is 65,536 bytes and
    // 16 << 20 is 16,777,216 pixels.
    EXPECT_EQ(s.replyLimits.jsonReplyBytes, 8 << 20);
    EXPECT_EQ(s.replyLimits.eventLineBytes, 64 << 10);
    EXPECT_EQ(s.replyLimits.pictureMaxPixels, 16 << 20);
}

TEST(InstallationSettings, LimitsLeftOutKeepTheirDefaultsAndMustBePositive) {
    using J = nlohmann::ordered_json;
    TempFolder dir;
    const auto file = dir / "installation.json";
    J doc = RepoDocument();
    // Removing the group first drops the other limits, so bundleBytes is the only one the loader
    // finds.
    doc.erase("limits");
    doc["limits"] = {{"bundleBytes", 1000}};
    ASSERT_TRUE(Files::Write(file, doc.dump()));
    auto loaded = InstallationSettings::Load(file);
    ASSERT_TRUE(loaded) << loaded.error;
    EXPECT_EQ(loaded.settings->replyLimits.bundleBytes, 1000);
    // Compared with a default-constructed ReplyLimits instead of a number, so the check still
    // holds when the default changes.
    EXPECT_EQ(loaded.settings->replyLimits.firmwareBytes, ReplyLimits{}.firmwareBytes);

    // Zero and negative numbers are refused, and the text "1000" is not converted to a number.
    for (const J& bad : {J(0), J(-5), J("1000")}) {
        doc["limits"]["bundleBytes"] = bad;
        ASSERT_TRUE(Files::Write(file, doc.dump()));
        loaded = InstallationSettings::Load(file);
        EXPECT_FALSE(loaded);
        EXPECT_NE(loaded.error.find("limits.bundleBytes"), std::string::npos) << loaded.error;
    }
}

TEST(InstallationSettings, MalformedFileGivesAnErrorNamingTheFileAndTheKey) {
    using J = nlohmann::ordered_json;
    struct Case {
        const char* what;
        // A JSON pointer to the place that is changed. The error spells the same place with dots
        // and brackets: /commonList/1 is reported as commonList[1].
        const char* pointer;
        std::optional<J> value;
        // A part of the message that must appear. For a missing group it is the first key looked
        // up inside: without /display the error names display.fontPath. The range case uses 1LL <<
        // 40, which is 1,099,511,627,776 and far above the 32-bit maximum of 2,147,483,647.
        const char* expected;
    };
    // A missing value (nullopt) removes the key.
    const Case cases[] = {
        {"missing nested key", "/ble/serviceUuid", std::nullopt, "missing key \"ble.serviceUuid\""},
        {"missing group", "/display", std::nullopt, "missing key \"display.fontPath\""},
        {"missing list", "/commonList", std::nullopt, "missing key \"commonList\""},
        {"number as text", "/requests/timeout", J("30"), "key \"requests.timeout\" must be an integer"},
        {"fraction for an integer", "/requests/maxRetries", J(2.5),
         "key \"requests.maxRetries\" must be an integer"},
        {"out of 32-bit range", "/requests/retryDelayMs", J(1LL << 40),
         "key \"requests.retryDelayMs\" must be a 32-bit"},
        {"text for a flag", "/server/switchEnabled", J("false"),
         "key \"server.switchEnabled\" must be true or false"},
        {"group is not an object", "/server", J(3), "key \"server\" must be an object"},
        {"list entry of a wrong type", "/commonList/1", J(7), "key \"commonList[1]\" must be a string"},
        {"page bundle not text", "/pages/homePage", J(3), "key \"pages.homePage\" must be a string"},
        {"header without value", "/requests/globalHeaders/0/value", std::nullopt,
         "missing key \"requests.globalHeaders[0].value\""},
        {"zero frame rate", "/display/targetFrameRate", J(0),
         "key \"display.targetFrameRate\" must be at least 1"},
    };
    TempFolder dir;
    const auto file = dir / "installation.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an unchanged document, so one defect cannot hide another.
        J doc = RepoDocument();
        const J::json_pointer ptr(c.pointer);
        // Replaces the value in place, or else goes to the parent and erases the last part of the
        // pointer. For /ble/serviceUuid that erases serviceUuid from the ble object.
        if (c.value)
            doc[ptr] = *c.value;
        else
            doc[ptr.parent_pointer()].erase(ptr.back());
        ASSERT_TRUE(Files::Write(file, doc.dump()));

        auto loaded = InstallationSettings::Load(file);
        EXPECT_FALSE(loaded);
        EXPECT_NE(loaded.error.find(file.string()), std::string::npos) << loaded.error;
        EXPECT_NE(loaded.error.find(c.expected), std::string::npos) << loaded.error;
    }
}

TEST(InstallationSettings, UnreadableOrNonJsonFileNamesTheFile) {
    TempFolder dir;
    const auto file = dir / "installation.json";
    struct Case {
        const char* what;
        // A null pointer means that no file is written at all.
        const char* content;
        const char* expected;
    };
    const Case cases[] = {
        {"bad JSON", "{\"server\": {", "not valid JSON"},
        {"not an object", "[1, 2]", "must hold a JSON object"},
        {"no file", nullptr, "cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the file of the case before, without which "no file" would find the text of
        // "not an object". Nothing is there to delete on the first round, so the result is not
        // checked.
        Files::Delete(file);
        if (c.content) {
            ASSERT_TRUE(Files::Write(file, c.content));
        }
        auto loaded = InstallationSettings::Load(file);
        EXPECT_FALSE(loaded);
        // rfind with start position 0 can match only at the beginning, so the message has to start
        // with the file's path, not merely contain it.
        EXPECT_EQ(loaded.error.rfind(file.string() + ": ", 0), 0u) << loaded.error;
        EXPECT_NE(loaded.error.find(c.expected), std::string::npos) << loaded.error;
    }
}
