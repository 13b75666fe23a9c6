#include "Platform/Folders.h"
#include "ScopedEnv.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Platform;
namespace fs = std::filesystem;

TEST(Folders, DataFolderFollowsTheEnvironmentAndIsCreatedPrivate) {
    TempFolder dir;
    struct Case {
        const char* what;
        std::optional<std::string> zove, xdg, home;
        fs::path expected;
    };
    const std::string root = dir.Path().string();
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
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

TEST(Folders, ShippedFolderIsTheOverrideOrBesideTheExecutable) {
    {
        ScopedEnv shipped("ZOVE_SHIPPED_DIR", "/opt/zove/shipped");
        EXPECT_EQ(Folders::ShippedFolder(), fs::path("/opt/zove/shipped"));
    }
    ScopedEnv shipped("ZOVE_SHIPPED_DIR", std::nullopt);
    EXPECT_EQ(Folders::ShippedFolder(), Folders::ExecutableFolder() / "shipped");
    EXPECT_TRUE(fs::exists(Folders::ExecutableFolder() / "test_platform"));
}
