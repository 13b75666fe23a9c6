/*
 * Tests file access on a real temporary folder: whole-file reads and writes, atomic replacement,
 * search by pattern, deletion and the asynchronous calls. The synchronous calls report failure
 * through their result, a false or an empty optional. The asynchronous ones do their work on a
 * worker, and their callbacks wait until the main thread runs the dispatcher. Those tests
 * therefore wait for the worker first and run the pending callbacks after that.
 */
#include "Platform/Files.h"
#include "Runtime/Dispatcher.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

using namespace Platform;
namespace fs = std::filesystem;

namespace {

Bytes BytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Makes the paths relative, so the expected lists don't depend on where the temporary folder lies.
// The order is kept as given, so the order of the results is tested too.
std::vector<std::string> Names(const std::vector<fs::path>& paths, const fs::path& base) {
    std::vector<std::string> names;
    for (const auto& p : paths)
        names.push_back(fs::relative(p, base).string());
    return names;
}

} // namespace

TEST(Files, WritesAndReadsWholeFilesCreatingParentFolders) {
    TempFolder dir;
    const auto file = dir / "a/b/c.bin";
    // Large and patterned: the multiplier is odd, so every 256 bytes in a row hold each byte value
    // once, zero included. Index 9 gives 279, stored as 23.
    Bytes data(200000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 31);

    ASSERT_TRUE(Files::Write(file, data));
    EXPECT_EQ(Files::Read(file), data);
    EXPECT_EQ(Files::Size(file), data.size());
    ASSERT_TRUE(Files::Write(file, "short")); // replaces, not overlays
    EXPECT_EQ(Files::ReadText(file), "short");

    EXPECT_FALSE(Files::Read(dir / "missing"));
    EXPECT_FALSE(Files::Read(dir / "a")); // a folder is not a file
    EXPECT_FALSE(Files::Size(dir / "missing"));
}

TEST(Files, AtomicWriteReplacesTheFileKeepsItsModeAndLeavesNoTemporaryFile) {
    TempFolder dir;
    const auto file = dir / "list.json";
    ASSERT_TRUE(Files::WriteAtomic(file, "{\"version\":\"1.0.0\"}"));
    ::chmod(file.c_str(), 0640);
    // The file now has mode 0640, set by hand; replacing it must carry that mode over to the new
    // file.
    ASSERT_TRUE(Files::WriteAtomic(file, "{\"version\":\"1.0.1\"}"));

    EXPECT_EQ(Files::ReadText(file), "{\"version\":\"1.0.1\"}");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // "*" matches any file name, so a temporary file left behind would show up here.
    EXPECT_EQ(Names(Files::Find(dir.Path(), "*"), dir.Path()), std::vector<std::string>{"list.json"});

    // A failed write leaves the old content.
    EXPECT_FALSE(Files::WriteAtomic(dir / "list.json/child", "x"));
    EXPECT_EQ(Files::ReadText(file), "{\"version\":\"1.0.1\"}");
}

TEST(Files, FindsFilesByNamePatternAtAnyDepth) {
    TempFolder dir;
    // "ui/home.ab.tmp" is there to show that a pattern must match the whole name: "*.ab" may not
    // find it.
    for (const char* name : {"common.ab", "language.ab", "ui/home.ab", "ui/deep/rank.ab", "ui/home.ab.tmp",
                             "list.json", "ImageCache/0cc175b9c0f1b6a831c399e269772661.jpg"}) {
        ASSERT_TRUE(Files::Write(dir / name, "x"));
    }
    ASSERT_TRUE(Files::CreateFolders(dir / "empty.ab")); // folders never match

    struct Case {
        const char* pattern;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {"*.ab", {"common.ab", "language.ab", "ui/deep/rank.ab", "ui/home.ab"}},
        {"list.json", {"list.json"}},
        {"????.ab", {"ui/deep/rank.ab", "ui/home.ab"}},
        {"*.[jp][pn]g", {"ImageCache/0cc175b9c0f1b6a831c399e269772661.jpg"}},
        {"*.zip", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Names(Files::Find(dir.Path(), c.pattern), dir.Path()), c.found);
    }
    EXPECT_TRUE(Files::Find(dir / "missing", "*").empty());
}

TEST(Files, DeleteExistsAndCreateFolders) {
    TempFolder dir;
    ASSERT_TRUE(Files::CreateFolders(dir / "x/y"));
    ASSERT_TRUE(Files::Write(dir / "x/y/f", "1"));
    EXPECT_TRUE(Files::Exists(dir / "x/y/f"));
    // Delete is not recursive: a folder has to be emptied first, as the next steps do.
    EXPECT_FALSE(Files::Delete(dir / "x/y")); // not empty: kept
    EXPECT_TRUE(Files::Delete(dir / "x/y/f"));
    EXPECT_FALSE(Files::Exists(dir / "x/y/f"));
    // The result says that nothing is there any more, not that something was removed.
    EXPECT_TRUE(Files::Delete(dir / "x/y/f")); // already gone
    EXPECT_TRUE(Files::Delete(dir / "x/y"));
    EXPECT_TRUE(Files::CreateFolders(dir / "x")); // already there
    ASSERT_TRUE(Files::Write(dir / "file", "1"));
    EXPECT_FALSE(Files::CreateFolders(dir / "file/sub")); // a file is in the way
}

TEST(Files, AsyncReadCompletesOnTheMainThreadThroughTheDispatcher) {
    TempFolder dir;
    ASSERT_TRUE(Files::Write(dir / "language.json", "[{\"key\":\"100037\"}]"));
    // Clears callbacks that earlier tests may have left, so that only this test's own run below.
    Runtime::Dispatcher::RunPending();

    const auto mainThread = std::this_thread::get_id();
    int calls = 0;
    // `missing` starts with a value, so finding it empty at the end proves that the callback ran
    // and was given nothing.
    std::optional<Bytes> got, missing = Bytes{1};
    std::thread::id ranOn;
    // The callbacks write to locals by reference, so they have to run before the test returns.
    Files::ReadAsync(dir / "language.json", [&](std::optional<Bytes> data) {
        ++calls;
        got = std::move(data);
        ranOn = std::this_thread::get_id();
    });
    Files::ReadAsync(dir / "absent.json", [&](std::optional<Bytes> data) { missing = std::move(data); });

    // Only when the worker is finished does a count of 0 show that the callback was held back and
    // not just late.
    ASSERT_TRUE(Files::WaitForWorker(std::chrono::seconds(10)));
    EXPECT_EQ(calls, 0) << "completion ran before the main thread took it";
    Runtime::Dispatcher::RunPending();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ranOn, mainThread);
    EXPECT_EQ(got, BytesOf("[{\"key\":\"100037\"}]"));
    EXPECT_FALSE(missing);
}

TEST(Files, AsyncWritesRunInOrderAndReportThroughTheDispatcher) {
    TempFolder dir;
    const auto file = dir / "cache/avatar.jpg";
    std::vector<bool> results;
    Files::WriteAsync(file, BytesOf("first"), [&](bool ok) { results.push_back(ok); });
    Files::WriteAsync(file, BytesOf("second"), [&](bool ok) { results.push_back(ok); });
    // By its turn "avatar.jpg" is a file, so it can't serve as a folder and this write fails.
    Files::WriteAsync(dir / "cache/avatar.jpg/bad", BytesOf("x"), [&](bool ok) { results.push_back(ok); });

    ASSERT_TRUE(Files::WaitForWorker(std::chrono::seconds(10)));
    Runtime::Dispatcher::RunPending();
    // Results arrive in the order of the calls, and a failed write is reported like the others.
    EXPECT_EQ(results, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(Files::ReadText(file), "second");
}
