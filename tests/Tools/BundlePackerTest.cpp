/*
 * Packs small made-up folders into bundles and lists bundles in a manifest, then reads the results
 * back through the runtime's own AssetBundle and BundleManifest. That way the tools are checked
 * against the reader of their output and not only against themselves. Each test works in a
 * ScratchFolder of its own: sources go under src, and the output lands beside it, so a bundle
 * never becomes part of its own input. Refusals are checked by the error text and by the absence
 * of an output file.
 */
#include "BundlePacker.h"
#include "ManifestBuilder.h"
#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/BundleManifest.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>

using Zove::Tools::BundlePacker;
using Zove::Tools::ManifestBuilder;
namespace fs = std::filesystem;

namespace {

// Begins with the eight-byte PNG signature, followed by plain text instead of picture data. The
// packs below succeed with it, so it suits tests that need a sprite but never decode one.
const std::string kPng = "\x89PNG\r\n\x1a\n-rest-of-picture";

// A temporary folder that exists as long as the object and is deleted with everything in it. Paths
// given to Write and Read are relative to it.
class ScratchFolder {
public:
    ScratchFolder()
        : _root(fs::temp_directory_path() / fmt::format("zove-abpack-{}-{}", ::getpid(), _next++)) {
        fs::create_directories(_root);
    }
    ~ScratchFolder() { fs::remove_all(_root); }
    const fs::path& Root() const { return _root; }
    fs::path Write(const std::string& relative, const std::string& content) const {
        fs::path path = _root / relative;
        fs::create_directories(path.parent_path());
        // The unnamed stream closes at the end of this statement, so the content is on disk before
        // a caller packs or hashes the file.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string Read(const std::string& relative) const {
        // A file that cannot be opened reads as an empty string, so check that a file exists where
        // the difference matters.
        std::ifstream in(_root / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    // The process id keeps parallel test runs apart, and this counter keeps apart the folders
    // within one process.
    static inline int _next = 0;
    fs::path _root;
};

} // namespace

TEST(BundlePacker, RefusesFoldersItCannotPackFaithfully) {
    // The files are keyed by their path below src; the reason is a part of the expected message,
    // not the whole of it.
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        const char* reason;
    };
    const Case cases[] = {
        {"file of no known type", {{"README.md", "notes"}}, "cannot tell the asset type of 'README.md'"},
        {"two files with one asset name",
         {{"a/icon.png", kPng}, {"b/icon.png", kPng}},
         "duplicate asset name 'icon'"},
        {"sprite that is no PNG", {{"x.png", "text"}}, "sprite 'x.png' is not a PNG picture"},
        {"template that is no JSON", {{"templates/p.json", "{"}}, "'templates/p.json' is not valid JSON"},
        {"description of a missing file", {{"assets.json", R"({"gone.png": {}})"}}, "describes 'gone.png'"},
        {"bad pivot",
         {{"i.png", kPng}, {"assets.json", R"({"i.png": {"pivot": [1]}})"}},
         "bad rect, border or pivot"},
        {"unknown described type",
         {{"a.bin", "x"}, {"assets.json", R"({"a.bin": {"type": "blob"}})"}},
         "'a.bin' has an unknown type"},
        {"folder description of a missing file",
         {{"sprites/assets.json", R"({"gone.png": {}})"}},
         "sprites/assets.json describes 'gone.png'"},
        {"file described twice",
         {{"s/i.png", kPng}, {"assets.json", R"({"s/i.png": {}})"}, {"s/assets.json", R"({"i.png": {}})"}},
         "s/assets.json describes 'i.png' a second time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so files of an earlier case cannot cause the refusal.
        ScratchFolder folder;
        for (const auto& [name, content] : c.files)
            folder.Write("src/" + name, content);
        std::string error;
        EXPECT_FALSE(BundlePacker::Pack(folder.Root() / "src", folder.Root() / "out.ab", error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A refusal must not leave a bundle behind, not even a partial one.
        EXPECT_FALSE(fs::exists(folder.Root() / "out.ab"));
    }
}

TEST(BundlePacker, PackingTheSameFolderTwiceGivesTheSameBytes) {
    // The manifest's MD5 decides what a phone downloads, so an unchanged bundle must not change.
    ScratchFolder folder;
    folder.Write("src/templates/homePage.json", R"({"name": "homePage"})");
    folder.Write("src/sprites/bg.png", kPng);
    folder.Write("src/country.json", "[]");
    std::string error;
    // Both outputs share a file name and differ only in their folder, so the comparison also shows
    // that the output path does not get into the bytes.
    fs::create_directories(folder.Root() / "first");
    fs::create_directories(folder.Root() / "second");
    ASSERT_TRUE(BundlePacker::Pack(folder.Root() / "src", folder.Root() / "first/home.ab", error)) << error;
    ASSERT_TRUE(BundlePacker::Pack(folder.Root() / "src", folder.Root() / "second/home.ab", error)) << error;
    EXPECT_EQ(folder.Read("first/home.ab"), folder.Read("second/home.ab"));

    auto bundle = Runtime::AssetBundle::Open(folder.Root() / "first/home.ab");
    ASSERT_TRUE(bundle);
    // Templates and sprites are found by their name without the extension, while a text asset
    // keeps its full file name.
    EXPECT_TRUE(bundle->LoadAsset("homePage", Runtime::AssetType::Template));
    EXPECT_TRUE(bundle->LoadAsset("bg", Runtime::AssetType::Sprite));
    EXPECT_TRUE(bundle->LoadAsset("country.json", Runtime::AssetType::Text));
}

TEST(BundlePacker, AFolderDescribesItsOwnFiles) {
    ScratchFolder folder;
    folder.Write("src/sprites/blocks/plate.png", kPng);
    // The key is relative to the folder that holds the description: plate.png here means
    // sprites/blocks/plate.png.
    folder.Write("src/sprites/blocks/assets.json", R"({"plate.png": {"border": [32, 0, 32, 32]}})");
    std::string error;
    ASSERT_TRUE(BundlePacker::Pack(folder.Root() / "src", folder.Root() / "common.ab", error)) << error;
    auto bundle = Runtime::AssetBundle::Open(folder.Root() / "common.ab");
    ASSERT_TRUE(bundle);
    auto plate = bundle->LoadAsset("plate", Runtime::AssetType::Sprite);
    ASSERT_TRUE(plate);
    ASSERT_TRUE(plate->Sprite().border);
    EXPECT_EQ(*plate->Sprite().border, (std::array<float, 4>{32, 0, 32, 32}));
    EXPECT_FALSE(bundle->LoadAsset("assets.json", Runtime::AssetType::Text)) << "descriptions are not packed";
}

TEST(ManifestBuilder, ListsFileNamesSizesAndLowerCaseMd5) {
    ScratchFolder folder;
    auto a = folder.Write("home.ab", "abc");
    // 70000 does not fit in 16 bits; a size cut to that width would come back as 4464.
    auto b = folder.Write("self.ab", std::string(70000, 'x'));
    std::string error;
    ASSERT_TRUE(ManifestBuilder::Write(folder.Root() / "list.json", "1.0.2", {a, b}, error)) << error;
    auto manifest = Runtime::BundleManifest::Parse(folder.Read("list.json"), error);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->version, "1.0.2");
    ASSERT_EQ(manifest->assetbundles.size(), 2u);
    // The MD5 of "abc" is a published test value, so this entry pins the hash itself. The second
    // entry only shows that the manifest agrees with Md5OfFile.
    EXPECT_EQ(manifest->assetbundles[0],
              (Runtime::BundleManifestEntry{"home.ab", 3, "900150983cd24fb0d6963f7d28e17f72"}));
    EXPECT_EQ(manifest->assetbundles[1].size, 70000);
    EXPECT_EQ(manifest->assetbundles[1].md5, *ManifestBuilder::Md5OfFile(b));

    // One call has a one-part version, the other names a bundle that does not exist; neither may
    // leave a manifest.
    EXPECT_FALSE(ManifestBuilder::Write(folder.Root() / "bad.json", "1", {a}, error));
    EXPECT_FALSE(
        ManifestBuilder::Write(folder.Root() / "bad.json", "1.0", {folder.Root() / "absent.ab"}, error));
    EXPECT_FALSE(fs::exists(folder.Root() / "bad.json"));
}
