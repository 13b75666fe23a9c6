/*
 * Checks that the JSON helpers report bad input through an empty result and a reason, keep key
 * order, and write text even from broken strings.
 */
#include "Platform/Json.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(Json, ParseFailuresComeBackAsEmptyWithAReason) {
    for (const char* text : {"", "{", "{\"a\":}", "[1,2", "nul", "{\"a\":1} trailing"}) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(Json::Parse(text, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(Json::ParseOrdered(text));
    }
    auto ok = Json::Parse("{\"code\":200,\"data\":null}");
    ASSERT_TRUE(ok);
    EXPECT_EQ((*ok)["code"], 200);
}

TEST(Json, OrderedKeepsKeyOrderAndDumpSurvivesInvalidUtf8) {
    auto doc = Json::ParseOrdered("{\"version\":\"1.0\",\"assetbundles\":[]}");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Json::Dump(*doc), "{\"version\":\"1.0\",\"assetbundles\":[]}");

    // The byte C3 opens a two-byte UTF-8 character that never ends. The library's default dump
    // throws on it; here it must become U+FFFD, the bytes EF BF BD.
    nlohmann::json bad = {{"name", std::string("caf\xC3", 4)}};
    std::string out;
    EXPECT_NO_THROW(out = Json::Dump(bad));
    EXPECT_EQ(out, "{\"name\":\"caf\xEF\xBF\xBD\"}");
}
