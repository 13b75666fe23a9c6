#include "UI/Components/Account/AvatarSelection.h"
#include "Network/CloudCallFixture.h"
#include "Platform/Files.h"
#include "Platform/Gallery/ScriptedGallery.h"
#include "Runtime/Dispatcher.h"
#include "Runtime/Object.h"
#include "Runtime/UI/RawImage.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Components/Account/CropAreaHandler.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "cloud/FaultScript.h"

#include <gtest/gtest.h>

#include <array>

using namespace Zove::UI::Components;
using Runtime::Object;

namespace {

Object* Rect(const std::string& name, Object* parent, Runtime::Vector2 size) {
    Object* o = Object::Create(name, parent);
    o->AddComponent<Runtime::RectTransform>()->sizeDelta = size;
    return o;
}

// The first entries of the first quantisation table of a JPEG, in the order stored.
std::array<int, 4> FirstQuantisers(const std::string& jpeg) {
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (static_cast<uint8_t>(jpeg[i]) == 0xFF && static_cast<uint8_t>(jpeg[i + 1]) == 0xDB)
            return {static_cast<uint8_t>(jpeg[i + 5]), static_cast<uint8_t>(jpeg[i + 6]),
                    static_cast<uint8_t>(jpeg[i + 7]), static_cast<uint8_t>(jpeg[i + 8])};
    return {};
}

// The profile page's crop screen (1080 x 1920) on the stand-in cloud, signed in.
struct Avatar : CloudCallFixture {
    Platform::ScriptedGallery* gallery = nullptr;
    AvatarSelection* avatar = nullptr;
    Object* canvas = nullptr;
    Runtime::RectTransform* photo = nullptr;
    Runtime::RectTransform* square = nullptr;
    Runtime::RawImage* preview = nullptr;
    Zove::Managers::DataManager* session = nullptr;
    LoadingUI* loading = nullptr;
    Runtime::Text* toastText = nullptr;

    void SetUp() override {
        CloudCallFixture::SetUp();
        SignIn();
        auto owned = std::make_unique<Platform::ScriptedGallery>();
        gallery = owned.get();
        Platform::Gallery::ReplaceInstance(std::move(owned));
        session = Object::Create("DataManager")->AddComponent<Zove::Managers::DataManager>();
        session->userInfo.avatar = "https://old/avatar.jpg";
        // The fixture's own overlays are the app's one busy overlay and toast.
        loading = shell.busy;
        toastText = shell.toast->messageText.Get();

        Object* page = Rect("Profile", nullptr, {1080, 1920});
        canvas = Rect("CropCanvas", page, {1080, 1920});
        Object* photoObject = Rect("Photo", canvas, {100, 100});
        photo = photoObject->GetComponent<Runtime::RectTransform>();
        auto* photoView = photoObject->AddComponent<Runtime::RawImage>();
        square = Rect("Square", photoObject, {100, 100})->GetComponent<Runtime::RectTransform>();
        preview = Rect("Preview", page, {200, 200})->AddComponent<Runtime::RawImage>();
        preview->GetObject().SetActive(false);
        avatar = page->AddComponent<AvatarSelection>();
        avatar->cropCanvas = canvas->Weak();
        avatar->cropImagePreview = photoView->WeakAs<Runtime::RawImage>();
        avatar->cropArea = square->WeakAs<Runtime::RectTransform>();
        avatar->avatarPreview = preview->WeakAs<Runtime::RawImage>();
        driver.Step(1);
    }
    void TearDown() override {
        Platform::Gallery::ReplaceInstance(nullptr);
        CloudCallFixture::TearDown();
    }
    CropAreaHandler* Handler() const { return avatar->cropAreaHandler.Get(); }

    // A photo file of the given size, picked in the gallery, shown on the crop screen.
    void Pick(int w, int h) {
        Runtime::Texture2D picture(w, h);
        picture.Fill({200, 120, 40, 255});
        ASSERT_TRUE(Platform::Files::Write(data / "photo.png", picture.EncodeToPNG()));
        gallery->QueuePick((data / "photo.png").string());
        avatar->SelectPhotoFromGallery();
        ASSERT_TRUE(driver.RunUntil([&] { return canvas->ActiveSelf(); }, 100000));
    }
    void Drag(Runtime::Vector2 by) {
        Runtime::PointerEventData e;
        e.position = {540, 960};
        Handler()->OnPointerDown(e);
        Handler()->OnBeginDrag(e);
        e.position = e.position + by;
        Handler()->OnDrag(e);
        Handler()->OnEndDrag(e);
    }
    void Upload() {
        avatar->ConfirmCrop();
        EXPECT_TRUE(LoadingUI::IsShowing());
        ASSERT_TRUE(driver.RunUntil([&] { return !LoadingUI::IsShowing(); }, 4'000'000));
    }
};

} // namespace

TEST_F(Avatar, FitsThePhotoAndStartsWithTheLargestCentredSquare) {
    struct Case {
        int w, h;
        Runtime::Vector2 view;
        float side, minimum;
    };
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
        avatar->CancelCrop();
        EXPECT_FALSE(canvas->ActiveSelf());
    }
    EXPECT_EQ(gallery->Requests()[0].title, "选择一张图片");
    EXPECT_EQ(gallery->Requests()[0].mimeType, "image/*");
}

TEST_F(Avatar, DragsStopAtThePhotosEdgeAndPinchesSizeTheSquare) {
    Pick(4000, 3000);
    Drag({-500, 30});
    EXPECT_FLOAT_EQ(square->anchoredPosition.x, -121.5f);
    EXPECT_FLOAT_EQ(square->anchoredPosition.y, 0.f);

    // Two fingers 40 closer in one frame: 20 smaller; the wheel: 10 a step.
    driver.TouchDown({100, 100}, 0);
    driver.TouchDown({300, 100}, 1);
    driver.Step(1);
    driver.TouchMove({120, 100}, 0);
    driver.TouchMove({280, 100}, 1);
    driver.Step(1);
    EXPECT_FLOAT_EQ(square->Size().x, 709.f);
    EXPECT_TRUE(Handler()->isScaling);
    // While scaling a drag does not move the square.
    const auto before = square->anchoredPosition;
    Drag({300, 0});
    EXPECT_EQ(square->anchoredPosition, before);
    driver.TouchMove({190, 100}, 0);
    driver.TouchMove({210, 100}, 1);
    driver.Step(1);
    EXPECT_FLOAT_EQ(square->Size().x, 709.f - 70.f);
    // Apart by 140: 70 larger again.
    driver.TouchMove({120, 100}, 0);
    driver.TouchMove({280, 100}, 1);
    driver.Step(1);
    EXPECT_FLOAT_EQ(square->Size().x, 709.f);
    driver.TouchUp({300, 100}, 0);
    driver.TouchUp({300, 100}, 1);
    driver.Step(2);
    EXPECT_FALSE(Handler()->isScaling);
    Handler()->ResizeCropArea(-1000);
    EXPECT_FLOAT_EQ(square->Size().x, 364.5f);
    Runtime::Input::QueueScroll({0, 1});
    driver.Step(1);
    EXPECT_FLOAT_EQ(square->Size().x, 374.5f);
    Handler()->ResizeCropArea(1000);
    EXPECT_FLOAT_EQ(square->Size().x, 729.f);
    // Still inside the photo after growing.
    EXPECT_FLOAT_EQ(square->anchoredPosition.x, -121.5f);
}

TEST_F(Avatar, UploadsTheSquareAsA100PixelJpegOfQuality90) {
    Pick(4000, 3000);
    Drag({-500, 0});
    auto rect = avatar->CalculateCropRect();
    ASSERT_TRUE(rect);
    EXPECT_EQ(*rect, (Runtime::Rect{0, 0, 3000, 3000}));
    Upload();
    EXPECT_TRUE(driver.Logs().Contains("[AvatarSelection] 头像裁剪完成，尺寸: 100x100"));
    EXPECT_TRUE(preview->GetObject().ActiveSelf());
    EXPECT_EQ(preview->texture->Width(), 100);

    auto uploads = server.Requests().Matching("PUT", "/api/v1/user/avatar");
    ASSERT_EQ(uploads.size(), 1u);
    const auto* file = uploads[0].Part("file");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->filename, "avatar.jpg");
    EXPECT_EQ(file->contentType, "image/jpeg");
    auto sent = Runtime::Texture2D::Decode(std::vector<uint8_t>(file->content.begin(), file->content.end()));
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
    EXPECT_FLOAT_EQ(square->Size().x, 80.f);
    struct Case {
        const char* body;
        const char* toast;
    };
    const Case cases[] = {
        {R"({"code":"500","message":"x"})", "500"},
        {R"({"code":500,"message":"x"})", "500"},
        {R"({"code":"oops","message":"x"})", "oops"},
        {R"({"code":"200","message":""})", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        toastText->text.clear();
        server.Faults().Add("PUT", "/api/v1/user/avatar", ZoveCloud::FaultAction::Reply(200, c.body));
        Pick(80, 80);
        Upload();
        EXPECT_EQ(*session->userInfo.avatar, "https://old/avatar.jpg");
        EXPECT_EQ(toastText->text, c.toast ? c.toast : "");
    }
    // The tiny crop went up enlarged to 100 x 100.
    auto uploads = server.Requests().Matching("PUT", "/api/v1/user/avatar");
    ASSERT_FALSE(uploads.empty());
    auto sent = Runtime::Texture2D::Decode(std::vector<uint8_t>(uploads.back().Part("file")->content.begin(),
                                                                uploads.back().Part("file")->content.end()));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Width(), 100);
    // A dropped connection ends the upload with the overlay hidden too.
    const auto drop = ZoveCloud::FaultAction::Drop();
    server.Faults().Add("PUT", "/api/v1/user/avatar", {drop, drop, drop, drop});
    Pick(80, 80);
    // The retries wait 1, 2 and 4 s on the clock.
    driver.SetFrameSeconds(0.05);
    avatar->ConfirmCrop();
    ASSERT_TRUE(driver.RunUntil([&] { return !LoadingUI::IsShowing(); }, 100000));
    EXPECT_EQ(*session->userInfo.avatar, "https://old/avatar.jpg");
}

TEST_F(Avatar, RefusesAHugePictureBeforeDecodingAndWithoutPermissionDoesNothing) {
    std::vector<uint8_t> header = {0x89, 'P',  'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0,    0, 0,
                                   13,   'I',  'H', 'D', 'R',  0,    1,    0x86, 0xA0, 0, 1,
                                   0x86, 0xA0, 8,   6,   0,    0,    0,    0,    0,    0, 0};
    ASSERT_TRUE(Platform::Files::Write(data / "huge.png", header));
    gallery->QueuePick((data / "huge.png").string());
    avatar->SelectPhotoFromGallery();
    ASSERT_TRUE(driver.RunUntil([&] { return driver.Logs().Contains("无法加载选定的图片"); }, 100000));
    EXPECT_TRUE(driver.Logs().Contains("100000x100000 pixels is too large"));
    EXPECT_FALSE(canvas->ActiveSelf());

    gallery->SetPermission(false);
    gallery->SetPermissionAnswer(false);
    avatar->SelectPhotoFromGallery();
    ASSERT_TRUE(driver.RunUntil([&] { return driver.Logs().Contains("没有获得相册访问权限"); }, 100000));
    EXPECT_EQ(gallery->Requests().size(), 1u);
}
