/*
 * Takes the avatar crop panel from picking a photo to the uploaded picture, with a scripted
 * gallery and a local cloud server in place of the real ones. The fixture wires up network,
 * session and gallery before the page opens; Pick then brings up the crop screen and Upload
 * confirms it and waits for the loading overlay to go. Tests read the square's size and position,
 * the request the server received and the avatar kept in the session. The session starts with a
 * known old address, so an unwanted change is easy to see. The screenshot test needs no server and
 * builds its own page.
 */
#include "UI/Components/Account/AvatarSelection.h"
#include "Network/HttpRequestManager.h"
#include "Network/NetworkCtrl.h"
#include "Platform/Files.h"
#include "Platform/Folders.h"
#include "Platform/Gallery/ScriptedGallery.h"
#include "Runtime/Input.h"
#include "Runtime/Object.h"
#include "Runtime/UI/RawImage.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "Support/PageDriver.h"
#include "UI/Components/Account/CropAreaHandler.h"
#include "UI/Components/LoadingUI.h"
#include "cloud/CloudServer.h"
#include "cloud/FaultScript.h"

#include <gtest/gtest.h>

#include <array>

using namespace Zove::UI::Components;
using Runtime::Object;
using Zove::Testing::PageDriver;

namespace {

constexpr const char* CANVAS = "AvatarCrop/CropCanvas";
constexpr const char* SQUARE = "AvatarCrop/CropCanvas/Photo/Square";
constexpr const char* TOAST = "Canvas/ToastUI/Panel/Message";

// The first entries of the first quantisation table of a JPEG, in the order stored.
std::array<int, 4> FirstQuantisers(const std::string& jpeg) {
    // Starts past the two-byte start marker and looks for FF DB. Two length bytes and one byte of
    // precision and table number follow it, so the values begin at i + 5. The casts matter where
    // char is signed, as 0xFF would otherwise compare as -1.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (static_cast<uint8_t>(jpeg[i]) == 0xFF && static_cast<uint8_t>(jpeg[i + 1]) == 0xDB)
            return {static_cast<uint8_t>(jpeg[i + 5]), static_cast<uint8_t>(jpeg[i + 6]),
                    static_cast<uint8_t>(jpeg[i + 7]), static_cast<uint8_t>(jpeg[i + 8])};
    // No table found gives four zeros, which match no valid table, as JPEG quantisers are at least
    // 1.
    return {};
}

std::shared_ptr<Runtime::Texture2D> DecodeUpload(const std::string& content) {
    return Runtime::Texture2D::Decode(std::vector<uint8_t>(content.begin(), content.end()));
}

// A photo in the app's data folder: flat, or a gradient that shows where the crop sits.
std::string WritePhoto(const std::string& name, int w, int h, bool gradient = false) {
    Runtime::Texture2D picture(w, h);
    picture.Fill({200, 120, 40, 255});
    // A flat photo skips the loops through the outer condition. The gradient fits a byte up to
    // 1568 x 1248: red is 60 + 1567 / 8 = 255 and green 100 + 1247 / 8 = 255. Anything larger
    // would wrap around.
    for (int y = 0; gradient && y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.SetPixel32(
                x, y, {static_cast<uint8_t>(60 + x / 8), static_cast<uint8_t>(100 + y / 8), 200, 255});
    const auto file = Platform::Folders::DataFolder() / name;
    // EXPECT, because a fatal assertion cannot be used in a function that returns a value.
    EXPECT_TRUE(Platform::Files::Write(file, picture.EncodeToPNG()));
    return file.string();
}

// The crop panel of the common bundle (on the 1080 x 1920 screen) with a scripted gallery,
// signed in to the stand-in cloud. Frames take no time, so that the clock stands still while a
// request is on the wire.
struct Avatar : ::testing::Test {
    PageDriver page{{.frameSeconds = 0.0}};
    ZoveCloud::CloudServer server;
    Platform::ScriptedGallery* gallery = nullptr;
    AvatarSelection* avatar = nullptr;
    Runtime::RectTransform* photo = nullptr;
    Runtime::RectTransform* square = nullptr;
    Zove::Managers::DataManager* session = nullptr;

    void SetUp() override {
        // The server has to be running before its address is handed to the request manager. A
        // failed ASSERT in SetUp skips the test body, but TearDown still runs.
        ASSERT_GT(server.Start(), 0);
        auto* http = Object::Create("HttpRequestManager")->AddComponent<Zove::Network::HttpRequestManager>();
        http->SetBaseUrl(server.BaseUrl());
        http->AddGlobalHeader("Content-Type", "application/json");
        auto* network = Object::Create("NetworkCtrl")->AddComponent<Zove::Network::NetworkCtrl>();
        network->localPath = Platform::Folders::DataFolder();
        ZoveCloud::UserSeed seed;
        seed.email = "ann@zove.test";
        seed.pin = "246810";
        // The token belongs to a user just added to the server's state and goes out as a global
        // header, so the upload counts as signed in.
        network->AddGlobalHeader("token", server.State().IssueToken(server.State().AddUser(seed)));
        session = Object::Create("DataManager")->AddComponent<Zove::Managers::DataManager>();
        session->userInfo.avatar = "https://old/avatar.jpg";

        auto owned = std::make_unique<Platform::ScriptedGallery>();
        // Ownership moves to the Gallery on the next line; this plain pointer stays for scripting
        // picks and must not be used once TearDown has replaced the instance.
        gallery = owned.get();
        Platform::Gallery::ReplaceInstance(std::move(owned));
        ASSERT_TRUE(page.Open("common", "AvatarCrop"));
        page.WaitFrames(1);
        avatar = page.Get<AvatarSelection>("AvatarCrop");
        photo = page.Get<Runtime::RectTransform>("AvatarCrop/CropCanvas/Photo");
        square = page.Get<Runtime::RectTransform>(SQUARE);
        ASSERT_TRUE(avatar && photo && square);
        EXPECT_FALSE(page.IsShown(CANVAS));
    }
    void TearDown() override {
        Platform::Gallery::ReplaceInstance(nullptr);
        server.Stop();
    }
    CropAreaHandler* Handler() const { return avatar->cropAreaHandler.Get(); }

    // A photo of the given size, picked in the gallery, shown on the crop screen.
    void Pick(int w, int h) {
        // The pick is queued before the tap so that the gallery has an answer ready when it is
        // asked. A failed ASSERT in this helper ends the helper, not the calling test.
        gallery->QueuePick(WritePhoto("photo.png", w, h));
        page.Tap("AvatarCrop/SelectButton");
        ASSERT_TRUE(page.Driver().RunUntil([&] { return page.IsShown(CANVAS); }, 100000));
    }
    void Upload() {
        page.Tap("AvatarCrop/CropCanvas/ConfirmButton");
        // The overlay must be up right after the tap; otherwise the wait below would end at once
        // without an upload. It goes away on success and on failure alike, so callers check the
        // outcome themselves.
        EXPECT_TRUE(LoadingUI::IsShowing());
        ASSERT_TRUE(page.Driver().RunUntil([&] { return !LoadingUI::IsShowing(); }, 4'000'000));
    }
    float Side() const { return square->Size().x; }
};

} // namespace

TEST_F(Avatar, FitsThePhotoAndStartsWithTheLargestCentredSquare) {
    struct Case {
        int w, h;
        Runtime::Vector2 view;
        float side, minimum;
    };
    // The photo fits into 972 x 1344, which is 90% of the screen's width and 70% of its height.
    // For 4000 x 3000 the scale is min(0.243, 0.448), giving 972 x 729; for 1000 x 3000 it is
    // 0.448. The 300 x 200 photo keeps its size, as small photos are not enlarged. The square
    // takes the shorter side, and half of that is the minimum.
    for (auto c : {Case{4000, 3000, {972, 729}, 729, 364.5f}, Case{1000, 3000, {448, 1344}, 448, 224},
                   Case{300, 200, {300, 200}, 200, 100}}) {
        SCOPED_TRACE(c.w);
        Pick(c.w, c.h);
        EXPECT_NEAR(photo->Size().x, c.view.x, 0.01f);
        EXPECT_NEAR(photo->Size().y, c.view.y, 0.01f);
        EXPECT_FLOAT_EQ(square->Size().x, c.side);
        EXPECT_FLOAT_EQ(square->Size().y, c.side);
        EXPECT_EQ(square->anchoredPosition, (Runtime::Vector2{0, 0}));
        EXPECT_FLOAT_EQ(Handler()->MIN_CROP_SIZE, c.minimum);
        // Cancelling hides the canvas again, so the next Pick really waits for a new photo to
        // appear.
        page.Tap("AvatarCrop/CropCanvas/CancelButton");
        EXPECT_FALSE(page.IsShown(CANVAS));
    }
    EXPECT_TRUE(page.Logs().Contains("取消裁剪"));
    EXPECT_EQ(gallery->Requests()[0].title, "选择一张图片");
    EXPECT_EQ(gallery->Requests()[0].mimeType, "image/*");
}

TEST_F(Avatar, DragsStopAtThePhotosEdgeAndPinchesSizeTheSquare) {
    Pick(4000, 3000);
    // The photo is 972 x 729 and the square 729, which leaves (972 - 729) / 2 = 121.5 to each side
    // and nothing up or down. Hence -500 stops at -121.5 and 30 has no effect.
    page.Drag(SQUARE, {-500, 30});
    EXPECT_FLOAT_EQ(square->anchoredPosition.x, -121.5f);
    EXPECT_FLOAT_EQ(square->anchoredPosition.y, 0.f);
    const auto at = square->anchoredPosition;

    // Two fingers on the square 40 closer: 20 smaller. The fingers' drags never move it.
    const auto centre = page.CentreOf(SQUARE);
    page.Pinch(centre, 200, 160, 4, false);
    EXPECT_FLOAT_EQ(Side(), 709.f);
    EXPECT_TRUE(Handler()->isScaling);
    // The last argument keeps the fingers down, so this carries on the same pinch: 140 closer
    // takes off 70, from 709 to 639.
    page.Pinch(centre, 160, 20, 4, false);
    EXPECT_FLOAT_EQ(Side(), 709.f - 70.f);
    // Apart by 140: 70 larger again.
    page.Pinch(centre, 20, 160, 4);
    page.WaitFrames(2);
    EXPECT_FLOAT_EQ(Side(), 709.f);
    EXPECT_FALSE(Handler()->isScaling);
    EXPECT_EQ(square->anchoredPosition, at);

    // Held within half the shorter side and the whole of it; the wheel: 10 a step.
    const Runtime::Vector2 middle{540, 960};
    // 960 closer would take off 480 and leave 229, below the minimum of 364.5, so the size is held
    // there.
    page.Pinch(middle, 1000, 40);
    EXPECT_FLOAT_EQ(Side(), 364.5f);
    Runtime::Input::QueueScroll({0, 1});
    page.WaitFrames(1);
    EXPECT_FLOAT_EQ(Side(), 374.5f);
    // 960 apart would add 480 to 374.5, making 854.5; the photo's shorter side holds it at 729.
    page.Pinch(middle, 40, 1000);
    EXPECT_FLOAT_EQ(Side(), 729.f);
    // Still inside the photo after growing.
    EXPECT_FLOAT_EQ(square->anchoredPosition.x, -121.5f);
}

TEST_F(Avatar, UploadsTheSquareAsA100PixelJpegOfQuality90) {
    Pick(4000, 3000);
    page.Drag(SQUARE, {-500, 0});
    // Screen units go back to photo pixels through the scale 0.243. The square's left edge is
    // -121.5 - 364.5 = -486, the photo's own left edge, so x is 0, and 729 / 0.243 = 3000.
    auto rect = avatar->CalculateCropRect();
    ASSERT_TRUE(rect);
    EXPECT_EQ(*rect, (Runtime::Rect{0, 0, 3000, 3000}));
    Upload();
    EXPECT_TRUE(page.Logs().Contains("[AvatarSelection] 头像裁剪完成，尺寸: 100x100"));
    EXPECT_FALSE(page.IsShown(CANVAS));
    EXPECT_TRUE(page.IsShown("AvatarCrop/Preview"));
    EXPECT_EQ(page.Get<Runtime::RawImage>("AvatarCrop/Preview")->texture->Width(), 100);

    // Exactly one request is expected, so a repeated upload would fail here as well.
    auto uploads = server.Requests().Matching("PUT", "/api/v1/user/avatar");
    ASSERT_EQ(uploads.size(), 1u);
    const auto* file = uploads[0].Part("file");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->filename, "avatar.jpg");
    EXPECT_EQ(file->contentType, "image/jpeg");
    // The bytes are decoded again, so the size is checked on what the server received and not just
    // on the preview. Quality 90 scales the quantisers by 20%, rounded: (16 * 20 + 50) / 100 = 3
    // and (11 * 20 + 50) / 100 = 2.
    auto sent = DecodeUpload(file->content);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Width(), 100);
    EXPECT_EQ(sent->Height(), 100);
    // libjpeg's luminance table scaled for quality 90: 16 11 12 14 -> 3 2 2 3.
    EXPECT_EQ(FirstQuantisers(file->content), (std::array<int, 4>{3, 2, 2, 3}));
    ASSERT_TRUE(session->userInfo.avatar);
    EXPECT_NE(*session->userInfo.avatar, "https://old/avatar.jpg");
    EXPECT_NE(session->userInfo.avatar->find("/files/avatars/"), std::string::npos);
}

TEST_F(Avatar, ATinyCropIsEnlargedAndFailuresNeverBecomeTheAvatar) {
    Pick(80, 80);
    EXPECT_FLOAT_EQ(Side(), 80.f);
    struct Case {
        const char* body;
        const char* toast;
    };
    // The transport succeeds in all four, and the failure lies in the body: a code as text, as a
    // number, as a word, and a 200 that brings no avatar address. The first three show their code
    // in the toast, the last leaves it empty.
    const Case cases[] = {
        {R"({"code":"500","message":"x"})", "500"},
        {R"({"code":500,"message":"x"})", "500"},
        {R"({"code":"oops","message":"x"})", "oops"},
        {R"({"code":"200","message":""})", nullptr},
    };
    auto* toast = page.Get<Runtime::Text>(TOAST);
    ASSERT_TRUE(toast);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Cleared each round, so that a message left from the case before cannot pass for this
        // one.
        toast->text.clear();
        server.Faults().Add("PUT", "/api/v1/user/avatar", ZoveCloud::FaultAction::Reply(200, c.body));
        Pick(80, 80);
        Upload();
        EXPECT_EQ(*session->userInfo.avatar, "https://old/avatar.jpg");
        EXPECT_EQ(page.TextOf(TOAST), c.toast ? c.toast : "");
    }
    // The tiny crop went up enlarged to 100 x 100.
    auto uploads = server.Requests().Matching("PUT", "/api/v1/user/avatar");
    ASSERT_FALSE(uploads.empty());
    auto sent = DecodeUpload(uploads.back().Part("file")->content);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Width(), 100);
    // A dropped connection ends the upload with the overlay hidden too.
    const auto drop = ZoveCloud::FaultAction::Drop();
    // Four drops cover the first attempt and three retries, so no attempt gets through.
    server.Faults().Add("PUT", "/api/v1/user/avatar", {drop, drop, drop, drop});
    Pick(80, 80);
    // The retries wait 1, 2 and 4 s on the clock.
    page.Driver().SetFrameSeconds(0.05);
    page.Tap("AvatarCrop/CropCanvas/ConfirmButton");
    ASSERT_TRUE(page.Driver().RunUntil([&] { return !LoadingUI::IsShowing(); }, 100000));
    EXPECT_EQ(*session->userInfo.avatar, "https://old/avatar.jpg");
}

TEST_F(Avatar, RefusesAHugePictureBeforeDecodingAndWithoutPermissionDoesNothing) {
    // Just a header without picture data. At four bytes a pixel, 100000 x 100000 would need 40 GB,
    // so the size has to be checked before memory is set aside; the log line below shows that it
    // was.
    std::vector<uint8_t> header = {0x89, 'P',  'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0,    0, 0,
                                   13,   'I',  'H', 'D', 'R',  0,    1,    0x86, 0xA0, 0, 1,
                                   0x86, 0xA0, 8,   6,   0,    0,    0,    0,    0,    0, 0};
    const auto huge = Platform::Folders::DataFolder() / "huge.png";
    ASSERT_TRUE(Platform::Files::Write(huge, header));
    gallery->QueuePick(huge.string());
    page.Tap("AvatarCrop/SelectButton");
    ASSERT_TRUE(page.Driver().RunUntil([&] { return page.Logs().Contains("无法加载选定的图片"); }, 100000));
    EXPECT_TRUE(page.Logs().Contains("100000x100000 pixels is too large"));
    EXPECT_FALSE(page.IsShown(CANVAS));

    // Permission is missing and asking for it is refused too. The request count stays at the one
    // from the huge picture, so the gallery was not opened again.
    gallery->SetPermission(false);
    gallery->SetPermissionAnswer(false);
    page.Tap("AvatarCrop/SelectButton");
    ASSERT_TRUE(page.Driver().RunUntil([&] { return page.Logs().Contains("没有获得相册访问权限"); }, 100000));
    EXPECT_EQ(gallery->Requests().size(), 1u);
}

TEST(AvatarScreen, ThePanelAndTheCropScreenInBothLanguagesWithNoTextOverflowing) {
    for (auto language : {PageDriver::Language::Chinese, PageDriver::Language::English}) {
        SCOPED_TRACE(PageDriver::LanguageName(language));
        PageDriver page({.language = language});
        auto owned = std::make_unique<Platform::ScriptedGallery>();
        // The data folder is asked for after the page exists, and the gradient makes the crop's
        // place visible in the picture.
        owned->QueuePick(WritePhoto("photo.png", 1200, 900, true));
        Platform::Gallery::ReplaceInstance(std::move(owned));
        ASSERT_TRUE(page.Open("common", "AvatarCrop"));
        page.WaitFrames(1);
        EXPECT_EQ(page.Overflowing(), std::vector<std::string>{});
        page.Screenshot("Avatar", "Panel");
        page.Tap("AvatarCrop/SelectButton");
        ASSERT_TRUE(page.Driver().RunUntil([&] { return page.IsShown(CANVAS); }, 100000));
        // The photo shows at 972 x 729. Fingers 200 closer make the square 629, which leaves 171.5
        // sideways and 50 vertically, so the drag below moves the full 120 across but stops at 50
        // of its 60.
        page.Pinch(page.CentreOf(SQUARE), 400, 200);
        page.Drag(SQUARE, {-120, 60});
        page.WaitFrames(1);
        EXPECT_EQ(page.Overflowing(), std::vector<std::string>{});
        page.Screenshot("Avatar", "Crop");
        Platform::Gallery::ReplaceInstance(nullptr);
    }
}
