/*
 * Tests the include check on two trees: the real repository at ZOVE_SOURCE_DIR, which must give no
 * findings, and a small one that LayerTree writes into a temporary folder for each test. The small
 * tree starts out correct, so a test can add one bad file and expect exactly one finding. A last
 * test looks at the table parser and the folder lookup directly.
 */
#include "Layers/LayerCheck.h"
#include "Platform/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// The table holds the awkward cases: two layers share rank 3, "src/UI/Pages" lies inside a folder
// of a lower layer, and a row under another heading lists "src/Base" again with rank 9, which must
// not count.
const char* const kReadme = R"(# App

## Layout

| layer | library | folders |
|---|---|---|
| 1 | base | `src/Base` |
| 2 | shell | `src/Shell`, `src/UI` |
| 3 | left | `src/Left` |
| 3 | right | `src/Right` |
| 4 | pages | `src/UI/Pages` |

## Other

| 9 | ignored | `src/Base` |
)";

// A small tree with the README above and one file per layer.
class LayerTree : public ::testing::Test {
protected:
    // Some included headers, such as Left/Link.h, are never written. The check goes by the path in
    // the include and does not open the header, so they need not exist.
    void SetUp() override {
        Write("README.md", kReadme);
        Write("src/Base/Clock.h", "#pragma once\n#include <vector>\n");
        Write("src/Shell/Toast.h", "#pragma once\n#include \"Base/Clock.h\"\n");
        Write("src/UI/Manager.cpp", "#include \"Shell/Toast.h\"\n#include \"UI/Manager.h\"\n");
        Write("src/UI/Manager.h", "#pragma once\n");
        Write("src/Left/Link.cpp", "#include \"Shell/Toast.h\"\n#include \"Base/Clock.h\"\n");
        Write("src/Right/Cloud.cpp", "#include \"UI/Manager.h\"\n");
        Write("src/UI/Pages/Home.cpp",
              "#include \"Left/Link.h\"\n#include \"Right/Cloud.h\"\n#include \"UI/Manager.h\"\n");
    }

    void Write(const std::string& name, const std::string& text) {
        const auto file = folder.Path() / name;
        // An ofstream does not create missing folders, so the parents have to be there first.
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary and closes at the end of the statement, so the text is on disk
        // before a check reads it.
        std::ofstream(file, std::ios::binary) << text;
    }

    TempFolder folder;
};

} // namespace

TEST(LayerCheckOnTheTree, EveryIncludePointsDown) {
    const auto problems = LayerCheck::Check(ZOVE_SOURCE_DIR);
    // Each finding becomes a failure of its own, so one run shows them all.
    for (const auto& p : problems)
        ADD_FAILURE() << p;
    EXPECT_TRUE(problems.empty());
}

TEST(LayerCheckOnTheTree, TheReadmeListsTheLayersInOrder) {
    std::ifstream in(std::filesystem::path(ZOVE_SOURCE_DIR) / "README.md");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto layers = LayerCheck::ReadLayers(readme);
    std::vector<std::string> names;
    for (const auto& l : layers)
        names.push_back(l.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"zove_runtime", "zove_platform", "zove_shell", "zove_bluetooth",
                                        "zove_network", "zove_session", "zove_pages", "zove_app"}));
    const auto rank = [&](std::string_view path) {
        const Layer* l = LayerCheck::LayerOf(layers, path);
        return l ? l->rank : -1;
    };
    EXPECT_LT(rank("src/UI/UIManager.h"), rank("src/Bluetooth/BluetoothManager.h"));
    // Bluetooth and network stand side by side: with equal ranks in separate layers, neither may
    // include the other.
    EXPECT_EQ(rank("src/Bluetooth/BluetoothManager.h"), rank("src/Network/NetworkCtrl.h"));
    EXPECT_LT(rank("src/Network/NetworkCtrl.h"), rank("src/Session/DataManager.h"));
    EXPECT_LT(rank("src/Session/DataManager.h"), rank("src/UI/Pages/Login/LoginPage.h"));
    EXPECT_LT(rank("src/UI/Pages/Login/LoginPage.h"), rank("src/App/AppScreen.h"));
}

TEST_F(LayerTree, DownwardAndOwnLayerIncludesPass) {
    // This covers an include across two folders of one layer too: UI/Manager.cpp uses
    // Shell/Toast.h, and both belong to shell.
    EXPECT_EQ(LayerCheck::Check(folder.Path()), std::vector<std::string>{});
}

TEST_F(LayerTree, AWrongIncludeIsReportedWithFileLineAndLayers) {
    struct Case {
        const char* what;
        const char* file;
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"upward", "src/Shell/Bad.cpp", "#include <string>\n#include \"Left/Link.h\"\n",
         "src/Shell/Bad.cpp:2: shell (layer 2) includes \"Left/Link.h\" of left (layer 3)"},
        {"sideways between links", "src/Left/Bad.cpp", "#include \"Right/Cloud.h\"\n",
         "src/Left/Bad.cpp:1: left (layer 3) includes \"Right/Cloud.h\" of right (layer 3)"},
        {"into the pages from the folder that holds them", "src/UI/Bad.h",
         "  #  include \"UI/Pages/Home.h\"\n",
         "src/UI/Bad.h:1: shell (layer 2) includes \"UI/Pages/Home.h\" of pages (layer 4)"},
        {"a header of no layer", "src/Base/Bad.cpp", "#include \"tools/Thing.h\"\n",
         "src/Base/Bad.cpp:1: includes \"tools/Thing.h\", which is in no layer"},
        {"a file of no layer", "src/Extra/Thing.cpp", "\n", "src/Extra/Thing.cpp: in no layer of README.md"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.file, c.text);
        EXPECT_EQ(LayerCheck::Check(folder.Path()), std::vector<std::string>{c.problem});
        // Removed again so that the next case finds its own problem alone.
        std::filesystem::remove(folder.Path() / c.file);
    }
}

TEST_F(LayerTree, OnlyTheLayoutSectionCounts) {
    const auto layers = LayerCheck::ReadLayers(kReadme);
    // Base, shell, left, right and pages make five; the row under "## Other" would be a sixth. The
    // assertion also guards the index below.
    ASSERT_EQ(layers.size(), 5u);
    EXPECT_EQ(layers[1].folders, (std::vector<std::string>{"src/Shell", "src/UI"}));
    EXPECT_EQ(LayerCheck::LayerOf(layers, "src/UI/Pages/Home.cpp")->name, "pages");
    EXPECT_EQ(LayerCheck::LayerOf(layers, "src/UIExtra/X.h"), nullptr)
        << "a folder holds only its own sub-paths";
    // With no README.md to read, the table is empty and Check returns that one finding before it
    // looks for a src folder.
    EXPECT_EQ(LayerCheck::Check("/nonexistent-zove-root").size(), 1u);
}
