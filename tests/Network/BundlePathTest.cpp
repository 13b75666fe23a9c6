/*
 * Runs a table of bundle names through both IsSafeName and Resolve, so that the two cannot drift
 * apart: a name must resolve to a path exactly when it is judged safe.
 */
#include "Network/BundlePath.h"

#include <gtest/gtest.h>

#include <string>

using Zove::Network::BundlePath;

namespace {

struct NameCase {
    const char* what;
    std::string name;
    bool safe;
};

// The NUL case gives its length, 9, because a string built from the literal alone would end at
// "home".
const NameCase kNames[] = {
    {"plain bundle", "common.ab", true},
    {"bundle in a sub-folder", "pages/home/home.ab", true},
    {"dots inside a segment", "v1.2/home.v2.ab", true},
    {"empty", "", false},
    {"only the extension", ".ab", false},
    {"not a bundle file", "preferences.db", false},
    {"the manifest itself", "list.json", false},
    {"parent folder", "../outside.ab", false},
    {"parent folder further in", "pages/../../outside.ab", false},
    {"current folder segment", "./common.ab", false},
    {"absolute path", "/etc/zove.ab", false},
    {"empty segment", "pages//home.ab", false},
    {"trailing slash", "pages/home.ab/", false},
    {"backslash", "pages\\home.ab", false},
    {"NUL inside", std::string("home\0x.ab", 9), false},
    {"control character", "home\n.ab", false},
};

} // namespace

TEST(BundlePath, AcceptsOnlyBundleNamesInsideTheFolder) {
    for (const auto& c : kNames) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BundlePath::IsSafeName(c.name), c.safe);
        const auto resolved = BundlePath::Resolve("/data", c.name);
        EXPECT_EQ(resolved.has_value(), c.safe);
        if (resolved) {
            // Normalizing folds the ".." segments first, so a path that climbs out of /data would
            // no longer start with it.
            EXPECT_EQ(resolved->lexically_normal().string().rfind("/data/", 0), 0u);
        }
    }
}
