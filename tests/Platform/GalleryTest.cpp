#include "Platform/Gallery/Gallery.h"
#include "Platform/Files.h"
#include "Platform/Gallery/PortalGallery.h"
#include "Platform/Gallery/ScriptedGallery.h"
#include "Platform/RunUntil.h"
#include "Platform/ScopedEnv.h"
#include "Platform/TempFolder.h"
#include "Runtime/Dispatcher.h"
#include "Runtime/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

using Platform::Gallery;
namespace fs = std::filesystem;

namespace {

// A PNG signature and header chunk claiming the given size, with no picture data behind it.
std::vector<uint8_t> PngHeader(uint32_t w, uint32_t h) {
    // The PNG signature is followed by the chunk length 13 and the type IHDR. The 13 counts the
    // two sizes (8 bytes) plus the first five bytes appended last.
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG numbers are big-endian, so the highest byte goes first: 9000 is 0x2328 and becomes 00 00
    // 23 28.
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(static_cast<uint8_t>(v >> s));
    // Bit depth 8 and colour type 6 (RGBA), three zero method bytes, then four zeros where the
    // chunk's checksum belongs.
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return b;
}

} // namespace

TEST(Gallery, LoadsAPictureAndRefusesAHugeOneFromItsHeaderBeforeDecoding) {
    TempFolder temp;
    Runtime::Texture2D small(3, 2);
    // The marked pixel sits in the last column and the second row, so a loader that mirrored or
    // flipped the picture would not find it there again.
    small.SetPixel32(2, 1, {255, 0, 0, 255});
    const auto png = small.EncodeToPNG();
    ASSERT_TRUE(Platform::Files::Write(temp / "small.png", png));
    auto loaded = Gallery::LoadImageAtPath(temp / "small.png");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Width(), 3);
    EXPECT_EQ((loaded->GetPixel32(2, 1)), (Runtime::Color32{255, 0, 0, 255}));

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The sizes fail in different ways: 100000 x 100000 is 10,000,000,000 pixels, more than 32
    // bits can count; 9000 x 10 is small in area but has one long side; 8000 x 8000 has shorter
    // sides but 64,000,000 pixels; 0x80000000 turns negative as a signed 32-bit number. The last
    // file has no PNG signature at all.
    const Case refused[] = {
        {"huge.png", PngHeader(100000, 100000)}, {"wide.png", PngHeader(9000, 10)},
        {"many.png", PngHeader(8000, 8000)},     {"negative.png", PngHeader(0x80000000u, 10)},
        {"text.png", {'h', 'e', 'l', 'l', 'o'}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Platform::Files::Write(temp / c.name, c.bytes));
        // A new capture for each case, so an error logged for an earlier file cannot satisfy the
        // check.
        Runtime::LogCapture log;
        std::string why;
        EXPECT_FALSE(Gallery::LoadImageAtPath(temp / c.name, Runtime::Texture2D::MAX_TEXTURE_SIZE, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(log.Contains(Runtime::LogLevel::Error, "[Gallery] cannot load"));
    }
    EXPECT_FALSE(Gallery::LoadImageAtPath(temp / "missing.png"));
    // The caller's own limit counts too.
    EXPECT_FALSE(Gallery::LoadImageAtPath(temp / "small.png", 2));
}

TEST(Gallery, SavesIntoNamedAlbumsOfThePicturesAndVideosFolders) {
    TempFolder temp;
    // The test creates neither target folder, so a save that succeeds had to make it.
    ScopedEnv pictures("XDG_PICTURES_DIR", (temp / "Pictures").string());
    ScopedEnv videos("XDG_VIDEOS_DIR", (temp / "Videos").string());
    const std::vector<uint8_t> bytes = {1, 2, 3};
    auto qr = Gallery::SaveImage(bytes, "", "card.png");
    ASSERT_TRUE(qr);
    EXPECT_EQ(*qr, temp / "Pictures" / "card.png");
    // Saving under a taken name replaces the file: one byte 9 is read back, not the old three
    // bytes nor both joined.
    ASSERT_TRUE(Gallery::SaveImage(std::vector<uint8_t>{9}, "", "card.png"));
    EXPECT_EQ(Platform::Files::Read(*qr), (Platform::Bytes{9}));

    std::ofstream(temp / "clip.mp4") << "video";
    // A non-empty album becomes a subfolder, while the empty album used above means the folder
    // itself.
    auto saved = Gallery::SaveVideo(temp / "clip.mp4", "vestranolide", "kill-1.mp4");
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, temp / "Videos" / "vestranolide" / "kill-1.mp4");
    EXPECT_EQ(Platform::Files::ReadText(*saved), "video");

    for (const char* bad : {"", ".", "..", "../card.png", "a/b.png", "a\\b.png", "/etc/x.png", "a\nb.png"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Gallery::IsPlainName(bad));
        EXPECT_FALSE(Gallery::SaveImage(bytes, "", bad));
        // The empty string is refused as a file name but is a valid album, so only the other names
        // are tried as albums.
        if (*bad) {
            EXPECT_FALSE(Gallery::SaveImage(bytes, bad, "ok.png"));
        }
    }
    // From the Pictures folder, "../card.png" would have landed exactly here.
    EXPECT_FALSE(fs::exists(temp / "card.png"));
}

TEST(Gallery, FindsTheFoldersByEnvironmentThenUserDirsThenHome) {
    TempFolder temp;
    ScopedEnv home("HOME", temp.Path().string());
    ScopedEnv config("XDG_CONFIG_HOME", (temp / "config").string());
    ScopedEnv pictures("XDG_PICTURES_DIR", std::nullopt);
    ScopedEnv videos("XDG_VIDEOS_DIR", std::nullopt);
    // The config folder does not exist yet and both variables are unset, which leaves the default
    // below HOME.
    EXPECT_EQ(Gallery::PicturesFolder(), temp / "Pictures");
    fs::create_directories(temp / "config");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next lookup. The file appears after the first lookup, so an answer remembered from then
    // would be wrong.
    std::ofstream(temp / "config" / "user-dirs.dirs")
        << "# made by a test\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_VIDEOS_DIR=\"/srv/v\"\n";
    // $HOME is replaced by the temporary folder. "Bilder" is never created, so the lookup does not
    // depend on the folder existing.
    EXPECT_EQ(Gallery::PicturesFolder(), temp / "Bilder");
    EXPECT_EQ(Gallery::VideosFolder(), fs::path("/srv/v"));
    ScopedEnv set("XDG_PICTURES_DIR", (temp / "P").string());
    EXPECT_EQ(Gallery::PicturesFolder(), temp / "P");
}

TEST(Gallery, TheStandInAnswersFromItsOwnThreadOnTheMainThread) {
    // The dispatcher is shared by the whole process, so work left by an earlier test is dropped
    // first.
    Runtime::Dispatcher::Clear();
    Platform::ScriptedGallery gallery;
    gallery.SetPermission(false);
    gallery.SetPermissionAnswer(true);
    // One pick is scripted for the two requests made below, which leaves the second without an
    // answer of its own.
    gallery.QueuePick(std::string("/tmp/a.png"));

    std::optional<bool> granted;
    gallery.RequestReadPermission([&](bool g) { granted = g; });
    // Nothing is answered inside the call.
    EXPECT_FALSE(granted);
    ASSERT_TRUE(RunUntil([&] { return granted.has_value(); }));
    EXPECT_TRUE(*granted);
    EXPECT_TRUE(gallery.HasReadPermission());

    std::vector<std::optional<std::string>> picks;
    const auto main = std::this_thread::get_id();
    std::thread::id answeredOn;
    // The callbacks write to locals without a lock, which holds only while they run on the main
    // thread, as the answeredOn check expects.
    gallery.PickImage("选择一张图片", "image/*", [&](std::optional<std::string> p) {
        answeredOn = std::this_thread::get_id();
        picks.push_back(std::move(p));
    });
    gallery.PickImage("选择一张图片", "image/*",
                      [&](std::optional<std::string> p) { picks.push_back(std::move(p)); });
    ASSERT_TRUE(RunUntil([&] { return picks.size() == 2; }));
    EXPECT_EQ(answeredOn, main);
    EXPECT_EQ(picks[0], std::optional<std::string>("/tmp/a.png"));
    EXPECT_EQ(picks[1], std::nullopt); // unscripted: cancelled
    ASSERT_EQ(gallery.Requests().size(), 2u);
    EXPECT_EQ(gallery.Requests()[0].mimeType, "image/*");
}

TEST(Gallery, WithoutASessionBusThereIsNoPortal) {
    TempFolder temp;
    // The address names a socket that was never created. The runtime folder is redirected too,
    // because a bus may also be looked for there.
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (temp / "no-bus").string());
    ScopedEnv runtime("XDG_RUNTIME_DIR", temp.Path().string());
    EXPECT_EQ(Platform::PortalGallery::Connect(), nullptr);
    EXPECT_TRUE(dynamic_cast<Platform::ScriptedGallery*>(Gallery::CreateDefault().get()));
}
