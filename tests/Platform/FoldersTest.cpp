/*
 * Checks where the program looks for its own data and for the files shipped with it. The data
 * folder is chosen from environment variables and created on demand, while the shipped folder is
 * searched for relative to the executable. Each case sets up its own variables or folder tree, so
 * the machine's real settings play no part.
 */
#include "Platform/Folders.h"
#include "ScopedEnv.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <vector>

using namespace Platform;
namespace fs = std::filesystem;

TEST(Folders, DataFolderFollowsTheEnvironmentAndIsCreatedPrivate) {
    TempFolder dir;
    struct Case {
        const char* what;
        // nullopt leaves the variable unset, which is a different case from setting it to an empty
        // string.
        std::optional<std::string> zove, xdg, home;
        fs::path expected;
    };
    const std::string root = dir.Path().string();
    // The order is the override, then an absolute XDG folder, then the home folder. The last case
    // uses "home2", which no earlier case has created.
    const Case cases[] = {
        {"override wins", root + "/custom", root + "/xdg", root + "/home", dir / "custom"},
        {"XDG data home", std::nullopt, root + "/xdg", root + "/home", dir / "xdg/zove"},
        {"relative XDG is ignored", std::nullopt, "rel/xdg", root + "/home", dir / "home/.local/share/zove"},
        {"home", std::nullopt, std::nullopt, root + "/home", dir / "home/.local/share/zove"},
        {"empty override is unset", "", "", root + "/home2", dir / "home2/.local/share/zove"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv zove("ZOVE_DATA_DIR", c.zove), xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(Folders::DataFolder(), c.expected);
        struct stat st {};
        ASSERT_EQ(::stat(c.expected.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // Only the owner may enter, read or write the data folder.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

TEST(Folders, ShippedFolderIsTheOverrideOrBesideTheExecutable) {
    {
        ScopedEnv shipped("ZOVE_SHIPPED_DIR", "/opt/zove/shipped");
        EXPECT_EQ(Folders::ShippedFolder(), fs::path("/opt/zove/shipped"));
    }
    ScopedEnv shipped("ZOVE_SHIPPED_DIR", std::nullopt);
    EXPECT_EQ(Folders::ShippedFolder(), Folders::ShippedFolderOf(Folders::ExecutableFolder()));
    // Ties the test to the name of its program: renaming "test_platform" breaks this line.
    EXPECT_TRUE(fs::exists(Folders::ExecutableFolder() / "test_platform"));
}

TEST(Folders, WithoutOverrideTheShippedFolderIsFoundBesideUpOrUnderShare) {
    struct Case {
        const char* what;
        std::vector<const char*> withSettings; // folders under the prefix holding installation.json
        const char* expected;
    };
    // The first place holding installation.json wins: beside the program, one folder up, then
    // share/zove. If none has it, the answer falls back to "bin/shipped".
    const Case cases[] = {
        {"beside the program", {"bin/shipped", "shipped", "share/zove"}, "bin/shipped"},
        {"the build tree, one folder up", {"shipped", "share/zove"}, "shipped"},
        {"an installation", {"share/zove"}, "share/zove"},
        {"a folder without settings does not count", {}, "bin/shipped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new prefix for each case, so settings written for one can't be found by the next.
        TempFolder prefix;
        fs::create_directories(prefix / "bin" / "shipped"); // present but empty unless listed
        for (const char* folder : c.withSettings) {
            fs::create_directories(prefix / folder);
            std::ofstream(prefix / folder / "installation.json") << "{}";
        }
        EXPECT_EQ(Folders::ShippedFolderOf(prefix / "bin"), prefix / c.expected);
    }
}
