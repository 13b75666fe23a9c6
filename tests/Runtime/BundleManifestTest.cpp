/*
 * Checks that a manifest survives the trip from fields to JSON text and back, and that dotted
 * versions parse, compare and print. Malformed input is expected to give an empty result, while
 * odd fields inside a well-formed manifest fall back to defaults.
 */
#include "Runtime/Bundles/BundleManifest.h"
#include "Runtime/Bundles/DottedVersion.h"

#include <gtest/gtest.h>

using namespace Runtime;

TEST(BundleManifest, WritesIndentedKeysInOrderAndReadsItBack) {
    BundleManifest manifest;
    manifest.version = "1.2.0";
    // The second size does not fit in 32 bits (the unsigned limit is 4294967295), so a narrower
    // field or parser would fail the round trip.
    manifest.assetbundles = {{"home.ab", 12345, "0123456789abcdef0123456789abcdef"},
                             {"pages/self.ab", 5000000000, "ffffffffffffffffffffffffffffffff"}};
    const std::string expected = R"({
    "version": "1.2.0",
    "assetbundles": [
        {
            "name": "home.ab",
            "size": 12345,
            "md5": "0123456789abcdef0123456789abcdef"
        },
        {
            "name": "pages/self.ab",
            "size": 5000000000,
            "md5": "ffffffffffffffffffffffffffffffff"
        }
    ]
})";
    EXPECT_EQ(manifest.ToJson(), expected);
    std::string error;
    EXPECT_EQ(BundleManifest::Parse(expected, error), manifest);
}

TEST(BundleManifest, ReadsFieldByFieldDroppingUnknownKeys) {
    std::string error;
    // The first entry has its keys out of order and lacks a size, which reads as 0. The second has
    // a number for its name and text for its size, so both fall back to the defaults, yet the
    // entry still counts.
    auto manifest = BundleManifest::Parse(
        R"({"assetbundles": [{"md5": "AB", "name": "a.ab", "extra": 1}, {"name": 7, "size": "big"}], "note": "x"})",
        error);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->version, "");
    ASSERT_EQ(manifest->assetbundles.size(), 2u);
    EXPECT_EQ(manifest->assetbundles[0], (BundleManifestEntry{"a.ab", 0, "AB"}));
    EXPECT_EQ(manifest->assetbundles[1], (BundleManifestEntry{"", 0, ""}));
    EXPECT_EQ(manifest->ToJson().find("extra"), std::string::npos);

    // Unlike a bad field, a bad root fails the whole parse: empty text, an array, a cut-off object
    // and a bare string.
    for (const char* bad : {"", "[]", "{\"version\": ", "\"1.0\""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(BundleManifest::Parse(bad, error));
    }
}

TEST(DottedVersion, ComparesNumberByNumberWithMissingNumbersLowest) {
    struct Case {
        const char* a;
        const char* b;
        int order; // sign of a <=> b
    };
    // Numbers compare as integers, so 1.10 beats 1.9 and 01.2 equals 1.2. A missing number ranks
    // below even a zero, so 1.2 comes before 1.2.0.
    const Case cases[] = {
        {"1.2", "1.2.0", -1},     {"1.2.0", "1.2.0", 0},    {"1.10", "1.9", 1}, {"0.0.0", "0.0.1", -1},
        {"2.0", "1.99.99.99", 1}, {"1.2.3", "1.2.3.0", -1}, {"01.2", "1.2", 0}, {"1.0.0.1", "1.0.0.0", 1},
        {"10.0", "9.9.9", 1},     {"1.2", "1.3", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        auto a = DottedVersion::Parse(c.a);
        auto b = DottedVersion::Parse(c.b);
        ASSERT_TRUE(a && b);
        auto order = *a <=> *b;
        EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, c.order);
    }
    EXPECT_EQ(DottedVersion::Parse("1.2")->ToString(), "1.2");
}

TEST(DottedVersion, RefusesTextThatIsNotTwoToFourNumbers) {
    // Signs, spaces, empty parts and trailing letters are refused, and so is 2147483648, one past
    // the largest 32-bit signed int.
    for (const char* bad : {"", "1", "1.2.3.4.5", "1..2", ".1", "1.", "a.b", "1.-2", " 1.2", "1.2 ", "+1.2",
                            "1.2b", "2147483648.0", "99999999999999999999.1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DottedVersion::Parse(bad));
    }
    EXPECT_TRUE(DottedVersion::Parse("2147483647.0.0.0"));
}
