/*
 * Exercises the picture cache from file names to widgets. Small PNGs are made in memory, served by
 * a local server and loaded through the network controller, then compared with what lies in the
 * cache folder. Request counts tell a download from a read of the cached file. Files are written
 * by a background worker, so tests that count files or rely on a stored one wait for the load or
 * for the worker first.
 */
#include "CloudCallFixture.h"

#include "Platform/Digest.h"
#include "Platform/Files.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Sprite.h"

#include <gtest/gtest.h>

using namespace Zove::Network;

namespace {

// One solid colour fills the picture, so the same size gives the same bytes again; the size test
// encodes its pictures a second time and relies on that.
std::string Png(int width, int height) {
    Runtime::Texture2D texture(width, height);
    texture.Fill({10, 20, 30, 255});
    const auto bytes = texture.EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

// A file that cannot be read gives a marker text, so a comparison fails with a readable message
// instead of the test stopping on an empty optional.
std::string FileText(const std::filesystem::path& file) {
    return Platform::Files::ReadText(file).value_or("<none>");
}

// A widget that draws a texture directly.
class RawPicture : public Runtime::Component {
public:
    // The loader assigns this on success; null means that no picture has arrived.
    std::shared_ptr<Runtime::Texture2D> texture;
};

class ImageCache : public CloudCallFixture {
protected:
    std::filesystem::path Folder() const { return data / "ImageCache"; }
    // Counts what reached the server, so a load answered from the cache leaves the number
    // unchanged.
    size_t Gets(const std::string& path) { return server.Requests().Count("GET", path); }
};

} // namespace

// The extension comes from the last path segment of an absolute URL, without query or fragment and
// with its case kept: "avatar.PNG?size=2#top" gives ".PNG". A dot in the host, in an earlier
// folder or in the query does not count, nor does one at the very end. Everything else gets
// ".jpg", including relative addresses.
TEST(ImageCacheNames, DigestOfTheWholeUrlPlusThePathsExtension) {
    struct Case {
        const char* url;
        const char* extension;
    };
    const Case cases[] = {
        {"https://cdn.test/a/b/avatar.png", ".png"},
        {"https://cdn.test/a/b/avatar.PNG?size=2#top", ".PNG"},
        {"http://cdn.test/pic.jpeg?x=a.gif", ".jpeg"},
        {"https://cdn.test/a%20b.webp", ".webp"},
        {"https://cdn.test/avatar", ".jpg"},
        {"https://cdn.test/v1.2/avatar", ".jpg"},
        {"https://cdn.test/avatar.", ".jpg"},
        {"https://cdn.test.png", ".jpg"},
        {"https://cdn.test/", ".jpg"},
        {"https://cdn.test?name=a.png", ".jpg"},
        {"avatar.png", ".jpg"},
        {"/files/avatar.png", ".jpg"},
        {"", ".jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(NetworkCtrl::GetCacheFileName(c.url),
                  Platform::Digest::Md5(std::string_view(c.url)) + c.extension);
    }
    // The query is part of the digest.
    EXPECT_NE(NetworkCtrl::GetCacheFileName("https://cdn.test/a.png?v=1"),
              NetworkCtrl::GetCacheFileName("https://cdn.test/a.png?v=2"));
    // Known digest: lower-case hex of the URL's bytes.
    EXPECT_EQ(NetworkCtrl::GetCacheFileName("abc"), "900150983cd24fb0d6963f7d28e17f72.jpg");
}

// The app closes while a downloaded picture is being written to the cache: the write's answer
// is dropped with the app's queue, and the load ends with it rather than waiting for ever with its
// frames and picture held (which the leak checker would report at exit).
TEST(ImageCacheClosing, ClosingTheAppWhileAPictureIsWrittenEndsTheLoad) {
    // Server and folder are declared outside the inner block so that they outlive the app and its
    // pending work. The driver has to end in the middle of the test, so this one builds its own
    // set-up instead of using the fixture.
    ZoveCloud::CloudServer server;
    ASSERT_GT(server.Start(), 0);
    TempFolder data;
    const std::string url = server.State().PutFile("avatars/late.png", Png(16, 16), "image/png");
    // Kept outside the block so that its state can still be asked for after the driver is gone.
    Runtime::Task<> load;
    {
        Runtime::HeadlessDriver driver{0.0};
        auto* network = Runtime::Object::Create("NetworkCtrl")->AddComponent<NetworkCtrl>();
        network->localPath = data.Path();
        auto* raw = Runtime::Object::Create("Avatar")->AddComponent<RawPicture>();
        load = network->LoadImageToUIRawImageAsync(url, raw);
        // Frames until the file is written; its answer then waits for a frame that never comes.
        ASSERT_TRUE(driver.WaitFor([&] {
            // The worker is waited for first, then the file is looked up. Once both hold, the
            // write is complete but the load has not been told yet.
            return Platform::Files::WaitForWorker(std::chrono::seconds(5)) && network->IsImageCached(url);
        }));
        // Proves that the block ends at the intended moment: file on disk, load still suspended,
        // widget still empty.
        ASSERT_TRUE(load.IsRunning());
        EXPECT_EQ(raw->texture, nullptr);
    }
    EXPECT_FALSE(load.IsRunning()) << "the load ended with the app";
    server.Stop();
}

// The bytes are stored as received, not encoded anew. This URL has no extension, so the PNG lies
// under a ".jpg" name and still decodes, since the name does not decide the format.
TEST_F(ImageCache, TheFirstLoadDownloadsAndStoresTheBytesLaterLoadsReadTheFile) {
    const std::string bytes = Png(3, 2);
    const std::string url = server.State().PutFile("avatars/ann", bytes, "image/png");
    std::vector<float> progress;
    auto first = Await(network->LoadImageAsync(url, [&](float p) { progress.push_back(p); }));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Width(), 3);
    EXPECT_EQ(first->Height(), 2);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.f);
    for (float p : progress)
        EXPECT_TRUE(p >= 0.f && p <= 1.f);

    const auto file = Folder() / (Platform::Digest::Md5(std::string_view(url)) + ".jpg");
    EXPECT_EQ(network->GetImageCachePath(url), file);
    EXPECT_EQ(FileText(file), bytes);
    EXPECT_TRUE(network->IsImageCached(url));

    // Emptied so that the check below sees only the second load, which reads the file and reports
    // no progress.
    progress.clear();
    auto second = Await(network->LoadImageAsync(url, [&](float p) { progress.push_back(p); }));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetPixels32(), first->GetPixels32());
    // Still one request after two loads: the second was answered from disk.
    EXPECT_EQ(Gets("/files/avatars/ann"), 1u);
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(driver.Logs().Contains("[NetworkCtrl] 从缓存加载图片: " + url));
}

// Loads already under way are not shared, so two requests go out. Both write to the same file
// name, and what remains must be one complete picture, not two files or a mixture.
TEST_F(ImageCache, TwoLoadsOfOneUrlAtOnceBothGetThePictureAndLeaveOneWholeFile) {
    const std::string bytes = Png(40, 30);
    const std::string url = server.State().PutFile("covers/intro.png", bytes, "image/png");
    auto a = network->LoadImageAsync(url);
    auto b = network->LoadImageAsync(url);
    ASSERT_NE(Await(a), nullptr);
    ASSERT_NE(Await(b), nullptr);
    EXPECT_EQ(Gets("/files/covers/intro.png"), 2u);
    // A load can hand out its picture before all writes are done; counting files earlier could
    // miss one.
    ASSERT_TRUE(Platform::Files::WaitForWorker(std::chrono::seconds(5)));
    EXPECT_EQ(network->GetImageCacheCount(), 1);
    EXPECT_EQ(FileText(network->GetImageCachePath(url)), bytes);
    EXPECT_EQ(network->GetImageCacheSize(), bytes.size());
}

// The load that meets the broken file returns null and deletes it, without downloading in the same
// call. The next load finds nothing cached and fetches again, which makes two requests in total.
TEST_F(ImageCache, ACachedFileThatNoLongerDecodesIsDroppedAndFetchedAgainNextTime) {
    const std::string url = server.State().PutFile("avatars/bob.png", Png(2, 2), "image/png");
    ASSERT_NE(Await(network->LoadImageAsync(url)), nullptr);
    ASSERT_TRUE(Platform::Files::Write(network->GetImageCachePath(url), std::string_view("garbage")));

    EXPECT_EQ(Await(network->LoadImageAsync(url)), nullptr);
    EXPECT_FALSE(network->IsImageCached(url));
    EXPECT_TRUE(driver.Logs().Contains(Runtime::LogLevel::Error, "[NetworkCtrl] 缓存图片加载失败: "));
    EXPECT_NE(Await(network->LoadImageAsync(url)), nullptr);
    EXPECT_EQ(Gets("/files/avatars/bob.png"), 2u);
}

TEST_F(ImageCache, FailedOrRefusedLoadsStoreNothing) {
    const std::string missing = server.BaseUrl() + "/files/avatars/nobody.png";
    // One byte over the limit, the smallest size that must be refused.
    const std::string huge = server.State().PutFile(
        "avatars/huge.png", std::string(NetworkCtrl::MAX_IMAGE_BYTES + 1, 'x'), "image/png");
    struct Case {
        const char* what;
        std::string url;
        const char* log;
    };
    const Case cases[] = {
        {"the server has no such picture", missing, "[NetworkCtrl] 图片下载失败: "},
        {"the picture is larger than the cache takes", huge, "[NetworkCtrl] 图片下载失败: "},
        {"a local file address is never fetched", "file:///etc/hostname",
         "[NetworkCtrl] 图片下载失败: file:///etc/hostname"},
        {"no address at all", "", "[NetworkCtrl] 图片URL为空"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases expect the same text, so a line left by an earlier case would satisfy the
        // check.
        driver.Logs().Clear();
        EXPECT_EQ(Await(network->LoadImageAsync(c.url)), nullptr);
        EXPECT_TRUE(driver.Logs().Contains(c.log));
        // Gives a write that should not have been queued time to land, so the count of zero means
        // something.
        ASSERT_TRUE(Platform::Files::WaitForWorker(std::chrono::seconds(5)));
        EXPECT_EQ(network->GetImageCacheCount(), 0);
    }
    // A failed download is tried again next time.
    EXPECT_EQ(Await(network->LoadImageAsync(missing)), nullptr);
    // One request came from the table and one from the load just above, so a failure is not
    // remembered.
    EXPECT_EQ(Gets("/files/avatars/nobody.png"), 2u);
}

// The object starts inactive and must be active after the failed load already. A failure keeps the
// sprite that was there, so the placeholder stays visible.
TEST_F(ImageCache, ImageWidgetsShowThePictureAndAreActivatedEvenOnFailure) {
    const std::string url = server.State().PutFile("avatars/ann.png", Png(5, 4), "image/png");
    auto* object = Runtime::Object::Create("Avatar");
    auto* image = object->AddComponent<Runtime::Image>();
    object->SetActive(false);
    const auto placeholder = Runtime::Sprite::Create(std::make_shared<Runtime::Texture2D>(2, 2));
    image->sprite = placeholder;

    Await(network->LoadImageToUIImageAsync(server.BaseUrl() + "/files/none.png", image));
    EXPECT_TRUE(object->ActiveSelf());
    EXPECT_EQ(image->sprite, placeholder);

    Await(network->LoadImageToUIImageAsync(url, image));
    ASSERT_NE(image->sprite, nullptr);
    EXPECT_EQ(image->sprite->texture()->Width(), 5);
    // The sprite covers the whole 5 by 4 texture and has its pivot in the centre.
    EXPECT_EQ(image->sprite->rect().width, 5.f);
    EXPECT_EQ(image->sprite->rect().height, 4.f);
    EXPECT_EQ(image->sprite->pivot().x, 0.5f);
    EXPECT_EQ(image->sprite->pivot().y, 0.5f);

    auto* raw = Runtime::Object::Create("Profile")->AddComponent<RawPicture>();
    Await(network->LoadImageToUIRawImageAsync(server.BaseUrl() + "/files/none.png", raw));
    EXPECT_EQ(raw->texture, nullptr);
    Await(network->LoadImageToUIRawImageAsync(url, raw));
    ASSERT_NE(raw->texture, nullptr);
    EXPECT_EQ(raw->texture->Height(), 4);
}

TEST_F(ImageCache, ClearingRemovesOneUrlOrEveryFile) {
    const std::string a = server.State().PutFile("a.png", Png(2, 2), "image/png");
    const std::string b = server.State().PutFile("b.png", Png(3, 3), "image/png");
    ASSERT_NE(Await(network->LoadImageAsync(a)), nullptr);
    ASSERT_NE(Await(network->LoadImageAsync(b)), nullptr);
    EXPECT_EQ(network->GetImageCacheCount(), 2);
    // The size is the sum of the stored bytes, so encoding both pictures again gives the expected
    // total.
    EXPECT_EQ(network->GetImageCacheSize(), Png(2, 2).size() + Png(3, 3).size());

    network->ClearImageCache(a);
    EXPECT_FALSE(network->IsImageCached(a));
    EXPECT_TRUE(network->IsImageCached(b));
    network->ClearAllImageCache();
    EXPECT_EQ(network->GetImageCacheCount(), 0);
    // Only one file is reported because the first picture was already removed on its own.
    EXPECT_TRUE(driver.Logs().Contains("[NetworkCtrl] 已清除所有图片缓存，共 1 个文件"));
}

// Picture addresses come from cloud records and may be signed: a credential in the query is
// never written to the log, on any path of a load.
TEST_F(ImageCache, ACredentialInThePictureAddressIsNeverLogged) {
    // The token is appended by hand because the served file's address has no query. One load from
    // the network, one from disk, one failure and one clearing cover the places where the address
    // could be logged.
    const std::string url =
        server.State().PutFile("avatars/signed.png", Png(2, 2), "image/png") + "?token=S3CRET";
    const std::string missing = server.BaseUrl() + "/files/avatars/gone.png?token=S3CRET";
    driver.Logs().Clear();
    ASSERT_NE(Await(network->LoadImageAsync(url)), nullptr); // from the network
    // Without this wait the second load might not find the file and would download again, leaving
    // the cache path untested.
    ASSERT_TRUE(Platform::Files::WaitForWorker(std::chrono::seconds(5)));
    ASSERT_NE(Await(network->LoadImageAsync(url)), nullptr); // from the cache
    EXPECT_EQ(Await(network->LoadImageAsync(missing)), nullptr);
    network->ClearImageCache(url);
    // The masked form must be present, which shows that addresses were logged at all and the next
    // check is not passing on an empty log.
    EXPECT_TRUE(driver.Logs().Contains("token=***"));
    EXPECT_FALSE(driver.Logs().Contains("S3CRET"));
}

// The limit is changed after set-up and applies to the next load. A picture over it yields null,
// leaves no file and logs a warning that names the limit.
TEST_F(ImageCache, APicturePastTheInstalledLimitIsStoppedAndNotStored) {
    const std::string url = server.State().PutFile("avatars/big.png", Png(64, 64), "image/png");
    network->replyLimits.pictureBytes = 100;
    EXPECT_EQ(Await(network->LoadImageAsync(url)), nullptr);
    EXPECT_FALSE(network->IsImageCached(url));
    EXPECT_TRUE(driver.Logs().Contains(Runtime::LogLevel::Warning, "pictureBytes limit of 100 bytes"));
}
