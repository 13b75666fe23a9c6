/*
 * Checks the server address rules and the optional identity group of the installation settings.
 * Both tests start from the repository's own installation.json, change one part in memory and pass
 * the dumped text to the parser, so a refusal comes from that change alone.
 */
#include "Platform/Files.h"
#include "Platform/InstallationSettings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Platform;

namespace {

// An unreadable file becomes an empty object, which then shows up as a parse failure in the tests
// that expect success.
nlohmann::ordered_json Document() {
    const auto file = std::filesystem::path(__FILE__).parent_path() / "../../installation/installation.json";
    return nlohmann::ordered_json::parse(Files::ReadText(file).value_or("{}"));
}

InstallationSettingsLoad Parse(const nlohmann::ordered_json& d) {
    return InstallationSettings::Parse(d.dump(), "installation.json");
}

} // namespace

TEST(InstallationIdentity, TheOfficialServerMustBeHttps) {
    for (const char* url : {"http://cloud.zove.example", "ftp://cloud.zove.example", "cloud.zove.example"}) {
        SCOPED_TRACE(url);
        // A new copy for each address keeps the cases independent.
        auto d = Document();
        d["server"]["officialUrl"] = url;
        auto loaded = Parse(d);
        EXPECT_FALSE(loaded);
        EXPECT_NE(loaded.error.find("server.officialUrl\" must be an https address"), std::string::npos)
            << loaded.error;
    }
    auto d = Document();
    d["server"]["testUrl"] = "http://127.0.0.1:8080"; // a test server may be plain
    EXPECT_TRUE(Parse(d)) << Parse(d).error;
}

TEST(InstallationIdentity, TheProviderIsOptionalAndReadWhenGiven) {
    auto plain = Parse(Document());
    ASSERT_TRUE(plain) << plain.error;
    EXPECT_FALSE(plain.settings->identity.Configured());

    auto d = Document();
    d["identity"] = {{"authorizeUrl", "https://id.example/authorize"},
                     {"tokenUrl", "https://id.example/token"},
                     {"clientId", "zove-desktop"}};
    auto loaded = Parse(d);
    ASSERT_TRUE(loaded) << loaded.error;
    EXPECT_TRUE(loaded.settings->identity.Configured());
    EXPECT_EQ(loaded.settings->identity.clientId, "zove-desktop");

    // A value of the wrong type fails the whole load; the group being optional does not make it be
    // skipped.
    d["identity"]["clientId"] = 7;
    EXPECT_FALSE(Parse(d));
}
