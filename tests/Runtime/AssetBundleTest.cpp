/*
 * Exercises AssetBundle with a packed sample for the ordinary path and with ZIP archives built in
 * memory for refusals and damage. Opening checks entry names, sizes and the index, and logs an
 * error with the bundle's name and the reason when it refuses; an entry's content is only verified
 * when its asset is loaded. In the async tests the bundle worker does its part first and
 * Dispatcher::RunPending then completes the request, so both have to run, in that order, before a
 * result can be seen.
 */
#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/BundleWorker.h"
#include "Runtime/Bundles/ZipArchive.h"
#include "Runtime/Dispatcher.h"
#include "Runtime/Log.h"
#include "ZipBuilder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace Runtime;
namespace fs = std::filesystem;

namespace {

const fs::path kSample = fs::path(ZOVE_FIXTURE_BUNDLE_DIR) / "sample.ab";

// One record of the index: the name an asset is asked for by, its type as a word, and the path of
// its entry in the archive.
struct IndexAsset {
    std::string name, type, entry;
};

// Builds the text of ab.json; doubled braces are literal ones to fmt. Index({}) gives
// {"format":"ab1","bundle":"t","assets":[]}. Values are pasted in without escaping, so a quote or
// backslash in one would make the JSON invalid.
std::string Index(const std::vector<IndexAsset>& assets) {
    std::string items;
    for (const auto& a : assets)
        items += fmt::format("{}{{\"name\":\"{}\",\"type\":\"{}\",\"entry\":\"{}\"}}",
                             items.empty() ? "" : ",", a.name, a.type, a.entry);
    return fmt::format("{{\"format\":\"ab1\",\"bundle\":\"t\",\"assets\":[{}]}}", items);
}

// Replaces every occurrence of `from` by `to` (same length) in the archive's bytes.
void Patch(std::vector<uint8_t>& bytes, std::string_view from, std::string_view to) {
    // The search goes on behind the text just written, so the loop ends even if `to` contains
    // `from`. Equal lengths keep the sizes and offsets recorded in the ZIP valid.
    auto it = bytes.begin();
    while ((it = std::search(it, bytes.end(), from.begin(), from.end())) != bytes.end())
        it = std::copy(to.begin(), to.end(), it);
}

// Runs the bundle worker dry, then one frame of the main thread.
void NextFrame() {
    // In the other order, a result the worker finishes during the wait would stay queued until the
    // next call.
    BundleWorker::WaitUntilIdle();
    Dispatcher::RunPending();
}

} // namespace

TEST(AssetBundle, PackedSampleOpensWithEveryAssetNamedAndTyped) {
    auto bundle = AssetBundle::Open(kSample);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->Name(), "sample");
    EXPECT_EQ(bundle->AssetNames().size(), 6u);

    struct Case {
        const char* name;
        AssetType type;
        const char* startsWith;
    };
    const Case cases[] = {
        {"loginPage", AssetType::Template, "{\"name\": \"loginPage\""},
        {"TipDialog", AssetType::Template, "{\"name\": \"TipDialog\""}, // typed and named by assets.json
        {"icon", AssetType::Sprite, "\x89PNG"},
        {"language.json", AssetType::Text, "[{\"key\": \"100037\", \"zh\": \"再按一次退出\""},
        {"notes.txt", AssetType::Text, "plain text asset\n"},
        {"tiny", AssetType::Font, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto asset = bundle->LoadAsset(c.name, c.type);
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->Type(), c.type);
        // The empty prefix given for "tiny" matches any content; its size is checked further down
        // instead.
        EXPECT_TRUE(asset->Text().starts_with(c.startsWith));
        // LoadBytes takes the name alone, without a type, and must give the same amount of data.
        EXPECT_EQ(bundle->LoadBytes(c.name)->size(), asset->Bytes().size());
    }
    auto icon = bundle->LoadAsset("icon", AssetType::Sprite);
    EXPECT_EQ(icon->Sprite().border, (std::array<float, 4>{1, 1, 0, 0}));
    EXPECT_EQ(icon->Sprite().pivot, (std::array<float, 2>{0.5f, 0.25f}));
    EXPECT_FALSE(icon->Sprite().rect);
    EXPECT_EQ(bundle->LoadAsset("tiny", AssetType::Font)->Bytes().size(), 8u);
    // Compares pointers, not contents: while `icon` is held, a second load must return the same
    // object.
    EXPECT_EQ(bundle->LoadAsset("icon", AssetType::Sprite), icon) << "a held asset is handed out again";
}

TEST(AssetBundle, WrongTypeOrUnknownNameGivesNothingWithoutALogLine) {
    auto bundle = AssetBundle::Open(kSample);
    ASSERT_TRUE(bundle);
    // Set up after Open, so that only lines logged by the loads below would count.
    LogCapture capture;
    EXPECT_FALSE(bundle->LoadAsset("loginPage", AssetType::Text));
    EXPECT_FALSE(bundle->LoadAsset("language.json", AssetType::Template));
    EXPECT_FALSE(bundle->LoadAsset("LoginPage", AssetType::Template)) << "names are case-sensitive";
    EXPECT_FALSE(bundle->LoadAsset("templates/loginPage.json", AssetType::Template))
        << "entries are not names";
    EXPECT_TRUE(capture.Entries().empty());
}

TEST(AssetBundle, UnloadKeepsOrReleasesTheAssetsTaken) {
    // Unload(false) closes the bundle but leaves assets already taken usable. Unload(true) also
    // releases those, so `text` turns empty although the test still holds a pointer to it.
    for (bool withAssets : {false, true}) {
        SCOPED_TRACE(withAssets);
        auto bundle = AssetBundle::Open(kSample);
        ASSERT_TRUE(bundle);
        auto text = bundle->LoadAsset("notes.txt", AssetType::Text);
        bundle->Unload(withAssets);
        EXPECT_FALSE(bundle->IsLoaded());
        EXPECT_FALSE(bundle->LoadAsset("loginPage", AssetType::Template));
        EXPECT_EQ(text->IsReleased(), withAssets);
        EXPECT_EQ(text->Text(), withAssets ? "" : "plain text asset\n");
    }
}

TEST(AssetBundle, RefusesUnsafeOrInconsistentArchivesNamingTheReason) {
    // Just the first bytes of a PNG; the cases that use it are refused for what their index says,
    // not for the image.
    const std::string png = "\x89PNG";
    // `reason` is the text expected behind "cannot open bundle 'bad': " in the log line.
    struct Case {
        const char* what;
        ZipBuilder zip;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({"entry leaving the archive",
                     ZipBuilder().Add("ab.json", Index({{"x", "text", "../x"}})).Add("../x", "x"),
                     "entry '../x' contains \"..\""});
    // The index here is valid and lists nothing, so an entry's name is checked even if no asset
    // refers to it. The next cases and the encrypted one rely on the same.
    cases.push_back({"dot-dot inside a path", ZipBuilder().Add("ab.json", Index({})).Add("a/../../b", "x"),
                     "entry 'a/../../b' contains \"..\""});
    cases.push_back({"absolute entry", ZipBuilder().Add("ab.json", Index({})).Add("/etc/passwd", "x"),
                     "entry '/etc/passwd' has an absolute path"});
    cases.push_back({"backslash", ZipBuilder().Add("ab.json", Index({})).Add("a\\b.txt", "x"),
                     "entry 'a\\b.txt' contains a backslash"});
    // The two assets differ in type and entry; the name alone has to be unique.
    cases.push_back({"duplicate asset name",
                     ZipBuilder()
                         .Add("ab.json", Index({{"icon", "sprite", "a.png"}, {"icon", "text", "b.txt"}}))
                         .Add("a.png", png)
                         .Add("b.txt", "b"),
                     "duplicate asset name 'icon'"});
    // A dangling entry is found on opening, not when the asset is first loaded.
    cases.push_back({"missing entry",
                     ZipBuilder().Add("ab.json", Index({{"homePage", "template", "home.json"}})),
                     "asset 'homePage' names the missing entry 'home.json'"});
    cases.push_back({"no index", ZipBuilder().Add("a.txt", "a"), "no \"ab.json\" index"});
    cases.push_back(
        {"index not JSON", ZipBuilder().Add("ab.json", "{\"format\":"), "index is not a JSON object"});
    cases.push_back({"unknown format", ZipBuilder().Add("ab.json", "{\"format\":\"ab2\",\"assets\":[]}"),
                     "index format is not \"ab1\""});
    cases.push_back({"unknown asset type",
                     ZipBuilder().Add("ab.json", Index({{"clip", "video", "a.mp4"}})).Add("a.mp4", "a"),
                     "asset 'clip' has unknown type 'video'"});
    // The index is written out by hand because Index() has no field for sprite metadata. A pivot
    // needs two numbers, and this one has one.
    cases.push_back(
        {"bad sprite metadata",
         ZipBuilder()
             .Add("ab.json", "{\"format\":\"ab1\",\"assets\":[{\"name\":\"i\",\"type\":\"sprite\","
                             "\"entry\":\"i.png\",\"pivot\":[0.5]}]}")
             .Add("i.png", png),
         "sprite 'i': \"pivot\" must be an array of 2 numbers"});
    cases.push_back({"encrypted entry",
                     ZipBuilder().Add("ab.json", Index({})).AddEncrypted("secret.txt", "s", "password"),
                     "entry 'secret.txt' is encrypted"});
    cases.push_back({"not a ZIP", ZipBuilder(), "not a readable ZIP archive"});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The "not a ZIP" case ignores its builder and passes four raw bytes, which begin with
        // "PK" but hold no archive.
        auto bytes =
            std::string_view(c.what) == "not a ZIP" ? std::vector<uint8_t>{'P', 'K', 1, 2} : c.zip.Build();
        // A fresh capture for each case, so that a line from an earlier case cannot satisfy the
        // check.
        LogCapture capture;
        EXPECT_FALSE(AssetBundle::OpenFromMemory("bad", bytes));
        EXPECT_TRUE(capture.Contains(LogLevel::Error,
                                     fmt::format("[AssetBundle] cannot open bundle 'bad': {}", c.reason)))
            << (capture.Entries().empty() ? "no log line" : capture.Entries().back().text);
    }
}

TEST(AssetBundle, RefusesAnEntryNameWithANulCharacter) {
    auto bytes = ZipBuilder().Add("ab.json", Index({})).Add("evil\x01name.txt", "x").Build();
    // The name is built with \x01 and the NUL patched in afterwards. The length 9 (4 + 1 + 4) has
    // to be given, since a string_view made from the bare literal would end at the NUL. A ZIP
    // keeps each entry name in the entry's own header and in the central directory, and Patch
    // changes both.
    Patch(bytes, "evil\x01name", std::string_view("evil\0name", 9));
    LogCapture capture;
    EXPECT_FALSE(AssetBundle::OpenFromMemory("nul", bytes));
    EXPECT_TRUE(capture.Contains(
        LogLevel::Error, "[AssetBundle] cannot open bundle 'nul': an entry name contains a NUL character"));
}

TEST(AssetBundle, RefusesAnEntryPastThePerEntryLimitBeforeReadingIt) {
    // The entry is a single byte above the limit of 33554432 bytes (32 MiB).
    auto bytes = ZipBuilder()
                     .Add("ab.json", Index({{"big", "text", "big.txt"}}))
                     .AddBytes("big.txt", std::vector<uint8_t>(ZipArchive::MAX_ENTRY_SIZE + 1, 'a'))
                     .Build();
    LogCapture capture;
    EXPECT_FALSE(AssetBundle::OpenFromMemory("bomb", bytes));
    EXPECT_TRUE(capture.Contains(
        LogLevel::Error,
        "[AssetBundle] cannot open bundle 'bomb': entry 'big.txt' is larger than 33554432 bytes"));
}

TEST(AssetBundle, RefusesEntriesThatAddUpPastTheTotalLimit) {
    // Exactly at the limit for one entry, so that no entry is refused for its own size.
    const std::vector<uint8_t> chunk(ZipArchive::MAX_ENTRY_SIZE, 0);
    ZipBuilder zip;
    zip.Add("ab.json", Index({}));
    // Eight chunks make 8 x 33554432 = 268435456 bytes, just the total allowed; the ninth goes
    // past it.
    for (int i = 0; i < 9; ++i)
        zip.AddBytes(fmt::format("part{}.bin", i), chunk);
    LogCapture capture;
    EXPECT_FALSE(AssetBundle::OpenFromMemory("huge", zip.Build()));
    EXPECT_TRUE(
        capture.Contains("[AssetBundle] cannot open bundle 'huge': entries add up to more than 268435456"));
}

TEST(AssetBundle, DamagedEntryFailsItsLoadButNotTheBundle) {
    // "a.txt" is added with the extra `true` so that its bytes stand uncompressed in the archive,
    // where Patch can find them.
    auto bytes = ZipBuilder()
                     .Add("ab.json", Index({{"a", "text", "a.txt"}, {"b", "text", "b.txt"}}))
                     .AddBytes("a.txt", {'h', 'e', 'l', 'l', 'o'}, true)
                     .Add("b.txt", "fine")
                     .Build();
    Patch(bytes, "hello", "jello"); // stored data no longer matches its checksum
    // Opening still succeeds, as the checksum of an entry plays no part until LoadAsset reads it.
    auto bundle = AssetBundle::OpenFromMemory("damaged", bytes);
    ASSERT_TRUE(bundle);
    LogCapture capture;
    EXPECT_FALSE(bundle->LoadAsset("a", AssetType::Text));
    EXPECT_TRUE(
        capture.Contains(LogLevel::Error, "[AssetBundle] asset 'a' of bundle 'damaged' cannot be read"));
    EXPECT_EQ(bundle->LoadAsset("b", AssetType::Text)->Text(), "fine");
}

TEST(AssetBundle, OpenByPathNamesTheBundleAfterItsFile) {
    // The process id keeps test runs that share the temp folder apart.
    auto dir = fs::temp_directory_path() / fmt::format("zove-bundles-{}", ::getpid());
    fs::create_directories(dir);
    // Refused on purpose because of "../x": the bundle's name is read from the log line that the
    // refusal leaves.
    auto bytes = ZipBuilder().Add("ab.json", Index({})).Add("../x", "x").Build();
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before Open reads it.
    std::ofstream(dir / "evil.ab", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    LogCapture capture;
    EXPECT_FALSE(AssetBundle::Open(dir / "evil.ab"));
    EXPECT_FALSE(AssetBundle::Open(dir / "absent.ab"));
    EXPECT_TRUE(capture.Contains("[AssetBundle] cannot open bundle 'evil': entry '../x'"));
    EXPECT_TRUE(capture.Contains("[AssetBundle] cannot open bundle 'absent': cannot read"));
    fs::remove_all(dir);
}

TEST(AssetBundle, KnowsWhetherItsFileStillHoldsTheBytesItWasOpenedFrom) {
    auto dir = fs::temp_directory_path() / fmt::format("zove-unchanged-{}", ::getpid());
    fs::create_directories(dir);
    const auto file = dir / "t.ab";
    auto archive = [](std::string_view text) {
        return ZipBuilder().Add("ab.json", Index({{"a", "text", "a.txt"}})).Add("a.txt", text).Build();
    };
    // Replaces the whole file; the temporary stream has closed it by the time the lambda returns.
    auto write = [&](std::string_view text) {
        const auto bytes = archive(text);
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write("hello");
    auto bundle = AssetBundle::Open(file);
    ASSERT_TRUE(bundle);
    EXPECT_TRUE(bundle->IsUnchangedFile(file));
    EXPECT_FALSE(bundle->IsUnchangedFile(kSample)) << "another file";
    // "jello" is as long as "hello", so a comparison of sizes alone would miss the change.
    write("jello");
    EXPECT_FALSE(bundle->IsUnchangedFile(file)) << "same size, other bytes";
    // The file has been rewritten twice since it was opened, so the answer must rest on its
    // content and not on its time of writing. This needs ZipBuilder to give identical bytes for
    // identical input.
    write("hello");
    EXPECT_TRUE(bundle->IsUnchangedFile(file)) << "the same bytes again";
    EXPECT_FALSE(AssetBundle::OpenFromMemory("t", archive("hello"))->IsUnchangedFile(file)) << "no file";
    bundle->Unload(false);
    EXPECT_FALSE(bundle->IsUnchangedFile(file)) << "unloaded";
    fs::remove_all(dir);
}

TEST(AssetBundleAsync, OpenCompletesOnTheMainThreadInALaterFrame) {
    int calls = 0;
    std::shared_ptr<AssetBundle> delivered;
    auto request = AssetBundle::OpenAsync(kSample, [&](const std::shared_ptr<AssetBundle>& b) {
        ++calls;
        delivered = b;
    });
    BundleWorker::WaitUntilIdle();
    // The worker has finished by now, yet the request stays open and the callback has not run
    // until RunPending is called.
    EXPECT_FALSE(request->IsDone()) << "the result waits for the main thread";
    Dispatcher::RunPending();
    ASSERT_TRUE(request->IsDone());
    ASSERT_TRUE(request->Result());
    // The callback and the request hand out the same bundle object.
    EXPECT_EQ(request->Result(), delivered);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(request->Result()->LoadAsset("loginPage", AssetType::Template));

    LogCapture capture;
    auto missing = AssetBundle::OpenAsync(fs::path(ZOVE_FIXTURE_BUNDLE_DIR) / "absent.ab");
    NextFrame();
    // A failed open completes as well; callers tell it from success by the null result.
    EXPECT_TRUE(missing->IsDone());
    EXPECT_FALSE(missing->Result());
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "[AssetBundle] cannot open bundle 'absent'"));
}

TEST(AssetBundleAsync, LoadAssetCompletesInALaterFrameEvenWhenTheAnswerIsKnown) {
    auto bundle = AssetBundle::Open(kSample);
    ASSERT_TRUE(bundle);
    auto page = bundle->LoadAssetAsync("loginPage", AssetType::Template);
    // The sample lists "loginPage" as a template, so this request is bound to fail, but it too
    // must not be done before the next frame.
    auto mismatch = bundle->LoadAssetAsync("loginPage", AssetType::Sprite);
    EXPECT_FALSE(mismatch->IsDone());
    NextFrame();
    ASSERT_TRUE(page->IsDone());
    ASSERT_TRUE(page->Result());
    EXPECT_TRUE(page->Result()->Text().starts_with("{\"name\": \"loginPage\""));
    // The request still holds the asset, so the synchronous load returns that very object.
    EXPECT_EQ(bundle->LoadAsset("loginPage", AssetType::Template), page->Result());
    EXPECT_TRUE(mismatch->IsDone());
    EXPECT_FALSE(mismatch->Result());
}

TEST(AssetBundleAsync, LoadFinishingAfterUnloadGivesNothing) {
    auto bundle = AssetBundle::Open(kSample);
    ASSERT_TRUE(bundle);
    auto request = bundle->LoadAssetAsync("notes.txt", AssetType::Text);
    // Nothing waits for the worker before this, so it may or may not have read the entry already.
    // Either way the request must complete, and without an asset.
    bundle->Unload(true);
    NextFrame();
    EXPECT_TRUE(request->IsDone());
    EXPECT_FALSE(request->Result());

    // The only pointer to this bundle ends with the statement, while its load may still be under
    // way; the request outlives it and must complete with nothing.
    auto gone =
        AssetBundle::Open(kSample)->LoadAssetAsync("notes.txt", AssetType::Text); // bundle dropped at once
    NextFrame();
    EXPECT_TRUE(gone->IsDone());
    EXPECT_FALSE(gone->Result());
}
