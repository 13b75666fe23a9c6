/*
 * Drives the QR scanner on a full-screen layer with a scripted camera and a scripted permission,
 * and checks the label parsing and preview geometry as plain functions. Activating the layer
 * starts the scanner, which asks for the permission, opens the camera, shows a preview and hands
 * frames to a decoder. Decoding does not follow the frame clock, so tests alternate between
 * waiting for the decoder and running frames. Results arrive in the results list through a
 * subscription that a found device label ends. Camera and permission must be scripted before the
 * layer is activated.
 */
#include "UI/Pages/ConnectDevice/ScanQRcode.h"
#include "Platform/Camera/ScriptedCamera.h"
#include "Platform/ScreenAwake.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/UI/RawImage.h"
#include "Runtime/UI/RectTransform.h"
#include "Support/PageDriver.h"
#include "Support/QrFrames.h"
#include "UI/ShellOverlays.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Zove::UI::Pages::ScanQRcode;

// An empty label gives a picture without a code, which the tests use to keep the scanner busy with
// nothing to find.
std::vector<uint8_t> Frame(int width, int height, const std::string& label) {
    return QrFrames::WithLabel(width, height, label);
}

class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto cam = std::make_unique<Platform::ScriptedCamera>();
        // The raw pointer is taken before the move hands the camera to the service. It serves for
        // scripting only and must not be used after TearDown has replaced the instance.
        camera = cam.get();
        Platform::CameraService::ReplaceInstance(std::move(cam));
        auto perm = std::make_unique<Platform::ScriptedCameraPermission>();
        permission = perm.get();
        Platform::CameraPermission::ReplaceInstance(std::move(perm));
        layer = Runtime::Object::Create("QrPlane", page.PageRoot());
        // Switched off before the scanner is added, so nothing opens the camera until a test has
        // written its script and activates the layer.
        layer->SetActive(false);
        auto* full = layer->AddComponent<Runtime::RectTransform>(); // the whole portrait screen
        full->anchorMin = {0, 0};
        // Anchors from 0 to 1 with a zero sizeDelta stretch the rectangle over its parent, so the
        // preview takes the portrait shape of the screen.
        full->anchorMax = {1, 1};
        full->sizeDelta = {0, 0};
        auto* preview = Runtime::Object::Create("Preview", layer);
        auto* rect = preview->AddComponent<Runtime::RectTransform>();
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        rect->sizeDelta = {0, 0};
        scanner = layer->AddComponent<ScanQRcode>();
        scanner->cameraPreview = preview->AddComponent<Runtime::RawImage>()->WeakAs<Runtime::RawImage>();
        subscription =
            scanner->OnQRCodeScanned().Subscribe([this](const std::string& s) { results.push_back(s); });
    }
    // Runs while page and scanner still exist, since gtest destroys the fixture's members only
    // afterwards. Both services are process-wide, so leaving them replaced would leak into the
    // next test.
    void TearDown() override {
        Platform::CameraService::ReplaceInstance(nullptr);
        Platform::CameraPermission::ReplaceInstance(nullptr);
    }

    // Frames until `done`, waiting for the decoder between frames; bounded by real time.
    bool Until(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is tested before any waiting, so one that already holds runs no frame.
        // After the wait a frame must still run, because that is where the scanner picks up what
        // the decoder found.
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            ScanQRcode::WaitForDecoder(2.0);
            page.WaitFrames(1);
        }
        return true;
    }
    std::vector<std::string> Toasts() { return ShellOverlays::Toasts(page.Logs()); }

    Zove::Testing::PageDriver page;
    Platform::ScriptedCamera* camera = nullptr;
    Platform::ScriptedCameraPermission* permission = nullptr;
    Runtime::Object* layer = nullptr;
    ScanQRcode* scanner = nullptr;
    Runtime::Subscription subscription;
    std::vector<std::string> results;
};

} // namespace

TEST(DeviceLabel, GivesTheMacOfEachLabelText) {
    struct Case {
        const char* text;
        const char* mac;
    };
    // After a MAC: mark in any letter case the digits may be plain or grouped by colons. Unmarked,
    // six colon pairs count only when no further pair adjoins them: the trailing 07, the leading
    // 00 and the ac of xac each spoil the match. Of a longer unbroken run of hex digits the first
    // twelve are taken.
    const Case cases[] = {
        {"MAC:a1b2c3d4e5f6", "A1:B2:C3:D4:E5:F6"},
        {"mac:a1:b2:c3:d4:e5:f6", "A1:B2:C3:D4:E5:F6"},
        {"Mac:A1B2:C3D4:E5F6", "A1:B2:C3:D4:E5:F6"},
        {"SN:ZV2024;MAC:A4:C1:38:0F:22:9B;HW:2", "A4:C1:38:0F:22:9B"},
        {"device a4:c1:38:0f:22:9b", "A4:C1:38:0F:22:9B"},
        {"xac:a1:b2:c3:d4:e5:f6", ""},
        {"a1:b2:c3:d4:e5:f6:07", ""},
        {"id 00:a1:b2:c3:d4:e5:f6", ""},
        {"A1-B2-C3-D4-E5-F6", ""},
        {"SN 0123456789ABCDEF", "01:23:45:67:89:AB"},
        {"https://zove.example/u/12345", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanQRcode::ExtractMacAddress(c.text), c.mac) << c.text;
    // Formatting accepts the dashes that extraction refuses above, but needs all twelve digits:
    // ten give an empty text.
    EXPECT_EQ(ScanQRcode::FormatMacAddress("a1-b2-c3-d4-e5-f6"), "A1:B2:C3:D4:E5:F6");
    EXPECT_EQ(ScanQRcode::FormatMacAddress("a1b2c3d4e5"), "");
}

TEST(ScannerPreview, IsSizedToTheControlWithinTheCamerasLimit) {
    struct Case {
        int camW, camH;
        float w, h;
        int pw, ph;
    };
    // The longer side comes out at 1080 for the larger cameras and 720 for the 640 x 480 one; the
    // other side follows the control's shape. For a 1080 x 1920 control, 1080 * 1080 / 1920 =
    // 607.5 gives 608, and 720 * 1080 / 1920 gives 405. A control without a size yet gets a
    // square.
    const Case cases[] = {
        {1920, 1080, 1080, 1920, 608, 1080}, {640, 480, 1080, 1920, 405, 720},
        {1920, 1080, 1920, 1080, 1080, 608}, {3840, 2160, 500, 500, 1080, 1080},
        {1920, 1080, 0, 0, 1080, 1080},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanQRcode::PreviewSize(c.camW, c.camH, c.w, c.h), std::make_pair(c.pw, c.ph))
            << c.camW << "x" << c.camH << " in " << c.w << "x" << c.h;
}

TEST(ScannerPreview, TurnsTheCentredWindowAndNeverReadsOutsideASmallFrame) {
    // 4 x 2 frame, pixel value = 10 * x + y in red.
    Platform::CameraFrame frame;
    frame.width = 4;
    frame.height = 2;
    frame.sequence = 1;
    // The rows run outermost, as the buffer is row by row with four bytes a pixel. The odd alpha
    // of 9 is there to show that it is not copied.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            frame.rgba.insert(frame.rgba.end(), {static_cast<uint8_t>(10 * x + y), 0, 0, 9});
    std::vector<Runtime::Color32> out;
    // A quarter turn makes the 4 x 2 frame 2 wide and 4 high. out[0] shows x = 3, y = 0 and so 30;
    // the last pixel, out[7], shows x = 0, y = 1 and so 1.
    ScanQRcode::CutAndRotate(frame, 1.0f, 2, 4, out); // crop 4 x 2: the whole frame
    // Preview row i, column j shows x = 3 - i, y = j.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(out[i * 2 + j].r, 10 * (3 - i) + j) << i << "," << j;
    EXPECT_EQ(out[0].a, 255);
    // The output always has the size asked for, 20 * 40 = 800 pixels, although the frame has only
    // 8 to give.
    ScanQRcode::CutAndRotate(frame, 1.0f, 20, 40, out); // a crop far larger than the frame
    ASSERT_EQ(out.size(), 800u);
    ScanQRcode::CutAndRotate(frame, 0.5f, 20, 40, out);
    ASSERT_EQ(out.size(), 800u);
}

TEST_F(ScannerTest, FindsTheLabelInACameraFrameOnceAndDropsItsSubscribers) {
    camera->script().emptyFrames = 3;
    camera->Show(1920, 1080, Frame(1920, 1080, "MAC:a4c1380f229b"));
    layer->SetActive(true);
    ASSERT_TRUE(Until([this] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<std::string>{"A4:C1:38:0F:22:9B"});
    // A delivered MAC ends every subscription, so whoever wants another scan has to subscribe
    // again.
    EXPECT_EQ(scanner->OnQRCodeScanned().SubscriberCount(), 0u);
    // The scanner asks for its own preferred size and rate, and works with the 1920 x 1080 frames
    // it gets instead.
    EXPECT_EQ(camera->script().requestedWidth, 3840);
    EXPECT_EQ(camera->script().requestedFps, 30);
    ASSERT_TRUE(scanner->previewTexture);
    EXPECT_EQ(scanner->previewTexture->Width(), 608);
    EXPECT_EQ(scanner->previewTexture->Height(), 1080);
    // The screen is held awake exactly once while scanning, and Close below must give that hold
    // back.
    EXPECT_EQ(Platform::ScreenAwake::Holders(), 1);
    EXPECT_EQ(camera->script().focusPoints.front(), std::make_pair(0.5f, 0.5f));

    // A handler that subscribes during the delivery is dropped with the others.
    std::vector<Runtime::Subscription> late;
    // The label stays in view, so subscribing again is enough for a second delivery. Had the inner
    // handler survived, the half second after it would have brought a third result.
    subscription = scanner->OnQRCodeScanned().Subscribe([&](const std::string& s) {
        results.push_back(s);
        late.push_back(
            scanner->OnQRCodeScanned().Subscribe([&](const std::string& t) { results.push_back(t); }));
    });
    ASSERT_TRUE(Until([this] { return results.size() == 2; }));
    page.WaitSeconds(0.5);
    EXPECT_EQ(results.size(), 2u);
    EXPECT_EQ(scanner->OnQRCodeScanned().SubscriberCount(), 0u);

    scanner->Close();
    EXPECT_FALSE(layer->ActiveSelf());
    EXPECT_FALSE(scanner->cameraFeed);
    EXPECT_EQ(Platform::ScreenAwake::Holders(), 0);
}

TEST_F(ScannerTest, AFrameWithoutACodeGivesNothingAndACodeWithoutAMacAToast) {
    camera->Show(1920, 1080, Frame(1920, 1080, ""));
    layer->SetActive(true);
    ASSERT_TRUE(Until([this] { return scanner->isScanning; }));
    page.WaitSeconds(1.0);
    // Frames first give the scanner time to start a decode, this lets it finish, and the frames
    // after it would deliver a wrong result if there were one.
    ScanQRcode::WaitForDecoder(5);
    page.WaitSeconds(0.5);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(Toasts().empty());

    camera->Show(1920, 1080, Frame(1920, 1080, "https://zove.example/u/12345"));
    // A code without a MAC must not end the scan: there is a toast, no result, and the
    // subscription stays for the next part.
    ASSERT_TRUE(Until([this] { return !Toasts().empty(); }));
    EXPECT_EQ(Toasts().front(), "未识别到设备二维码");
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(scanner->isScanning) << "scanning goes on";

    // Other mode hands over any text and keeps its subscribers.
    scanner->scanType = ScanQRcode::ScanType::Other;
    // The same code stays in view and is reported again and again, so the count is a lower bound.
    ASSERT_TRUE(Until([this] { return results.size() >= 2; }));
    EXPECT_EQ(results[0], "https://zove.example/u/12345");
    EXPECT_EQ(scanner->OnQRCodeScanned().SubscriberCount(), 1u);
}

TEST_F(ScannerTest, ADecodeFinishingAfterTheScannerStoppedIsDropped) {
    camera->Show(1920, 1080, Frame(1920, 1080, "MAC:a4c1380f229b"));
    layer->SetActive(true);
    // Until tests its condition right after a frame and before waiting for the decoder, so it
    // stops while the scanner still counts a decode as running. Switching the layer off at that
    // point makes the result arrive late.
    ASSERT_TRUE(Until([this] { return scanner->isProcessing; }));
    layer->SetActive(false);
    ScanQRcode::WaitForDecoder(5);
    page.WaitSeconds(0.5);
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(scanner->isScanning);
    EXPECT_FALSE(scanner->previewTexture);
}

TEST_F(ScannerTest, WaitsForThePermissionAndSaysWhenThereIsNoCamera) {
    permission->granted = false;
    camera->Show(1920, 1080, Frame(1920, 1080, ""));
    layer->SetActive(true);
    page.WaitSeconds(2);
    // Two seconds of waiting must bring one request, not one a frame.
    EXPECT_EQ(permission->requests, 1);
    EXPECT_EQ(camera->script().opened, 0) << "no camera before the permission";
    EXPECT_TRUE(Toasts().empty());
    permission->granted = true;
    // Granting the permission is enough: the waiting scanner goes on without being activated
    // again.
    ASSERT_TRUE(Until([this] { return scanner->isScanning; }));
    EXPECT_EQ(camera->script().opened, 1);

    layer->SetActive(false);
    // Emptied while the layer is off, so the next activation is the one that finds no camera.
    camera->script().devices.clear();
    layer->SetActive(true);
    page.WaitSeconds(0.5);
    EXPECT_EQ(Toasts(), std::vector<std::string>{"未检测到相机"});
    EXPECT_FALSE(scanner->isScanning);
}

TEST_F(ScannerTest, TapsRefocusAtMostOnceInSixTenthsOfASecond) {
    camera->Show(640, 480, Frame(640, 480, ""));
    layer->SetActive(true);
    ASSERT_TRUE(Until([this] { return scanner->isScanning; }));
    auto& points = camera->script().focusPoints;
    // Opening the camera focuses as well, so those points are cleared before counting.
    points.clear();
    scanner->TriggerRefocus();
    page.WaitSeconds(0.5);
    // At 0.5 s the call is ignored, and it does not restart the interval: the next one at 0.7 s is
    // accepted, only 0.2 s after it.
    scanner->TriggerRefocus();
    EXPECT_EQ(points.size(), 2u) << "one soft refocus: two points";
    page.WaitSeconds(0.2);
    scanner->TriggerRefocus();
    EXPECT_EQ(points.size(), 4u);
    // A soft refocus aims slightly off the middle and then back at it, 0.51 and then 0.5.
    EXPECT_EQ(points[0], std::make_pair(0.5f, 0.51f));
    EXPECT_EQ(points[1], std::make_pair(0.5f, 0.5f));
    points.clear();
    page.WaitSeconds(3.1);
    EXPECT_GE(points.size(), 2u) << "the 3 s upkeep";
}
