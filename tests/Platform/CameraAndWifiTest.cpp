#include "Platform/Camera/ScriptedCamera.h"
#include "Platform/Camera/V4l2Camera.h"
#include "Platform/ExternalScanner.h"
#include "Platform/Files.h"
#include "Platform/Qr/QrDecoder.h"
#include "Platform/Qr/QrEncoder.h"
#include "Platform/ScreenAwake.h"
#include "Platform/Wifi/CurrentWifi.h"
#include "Runtime/Render/Texture2D.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

TEST(QrDecoder, ReadsAnEncodedLabelFromRgbBytesAndNothingFromABlankPicture) {
    const int side = 300;
    auto qr = Platform::QrEncoder::Encode("MAC:A4C1380F229B", {.width = side, .height = side});
    ASSERT_TRUE(qr.matrix);
    // Three bytes per pixel, row after row without padding. Pixel x=2, y=1 starts at (1 * 300 + 2)
    // * 3 = 906.
    std::vector<uint8_t> rgb(side * side * 3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(y * side + x) * 3 + c] = qr.matrix->Get(x, y) ? 0 : 255;
    EXPECT_EQ(Platform::QrDecoder::DecodeRgb(rgb, side, side), "MAC:A4C1380F229B");
    std::fill(rgb.begin(), rgb.end(), 200);
    EXPECT_EQ(Platform::QrDecoder::DecodeRgb(rgb, side, side), std::nullopt);
    // A width of 301 would need 301 * 300 * 3 = 270900 bytes, but only 270000 are there, so the
    // decoder has to turn the picture down.
    EXPECT_EQ(Platform::QrDecoder::DecodeRgb(rgb, side + 1, side), std::nullopt) << "too few bytes";
}

TEST(CameraService, TheScriptedCameraShowsTheFirstPictureOfItsFolderAndV4l2ListsWithoutFailing) {
    TempFolder folder;
    Runtime::Texture2D picture(40, 30);
    picture.Fill({10, 20, 30, 255});
    const auto png = picture.EncodeToPNG();
    ASSERT_TRUE(Platform::Files::Write(folder / "b.png", png));
    // The second picture has another size, so a width of 40 below proves that "b.png" was chosen
    // over "c.png".
    Runtime::Texture2D other(8, 8);
    ASSERT_TRUE(Platform::Files::Write(folder / "c.png", other.EncodeToPNG()));

    auto camera = Platform::CameraService::Create("scripted", folder.Path().string());
    const auto devices = camera->Devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_FALSE(devices[0].isFrontFacing);
    // The requested 3840 by 2160 is only a wish: the feed reports the picture's own 40 by 30.
    auto feed = camera->Open(devices[0].name, 3840, 2160, 30);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->Width(), 0) << "nothing before it plays";
    feed->Play();
    EXPECT_EQ(feed->Width(), 40);
    EXPECT_EQ(feed->Height(), 30);
    EXPECT_EQ(feed->Frame()->rgba[0], 10);
    EXPECT_EQ(camera->Open("no such camera", 1, 1, 1), nullptr);

    // A missing folder is no error here: there is still a device to open, and it shows a
    // substitute picture.
    auto grey = Platform::CameraService::Create("scripted", (folder / "missing").string());
    auto greyFeed = grey->Open(grey->Devices()[0].name, 1, 1, 1);
    greyFeed->Play();
    EXPECT_GT(greyFeed->Width(), 100) << "a grey picture without a folder";

    // The machine's cameras: a desktop without one lists none, and an absent device opens none.
    Platform::V4l2Camera v4l2;
    // The loop may run zero times, so this passes on a machine without a camera.
    for (const auto& d : v4l2.Devices())
        EXPECT_FALSE(d.name.empty());
    EXPECT_EQ(v4l2.Open("/dev/zove-no-such-camera", 640, 480, 30), nullptr);
}

TEST(CurrentWifi, NamesFailuresAndTheSystemsAnswer) {
    Platform::ScriptedWifi wifi;
    // Neither a name nor an error: not being connected is an answer of its own, apart from a
    // failure.
    EXPECT_EQ(wifi.RawName().name, std::nullopt);
    EXPECT_EQ(wifi.RawName().error, std::nullopt);
    wifi.name = "\"HomeNet\"";
    // The quotes belong to the raw name and are not stripped at this level.
    EXPECT_EQ(wifi.RawName().name, "\"HomeNet\"");
    wifi.fails = true;
    const auto failed = wifi.RawName();
    // The failure wins over the name, which is still set.
    EXPECT_EQ(failed.name, std::nullopt);
    EXPECT_EQ(failed.error, "WiFi service unavailable");
    // Without NetworkManager (as here) the machine's answer is none, never a failure.
    EXPECT_EQ(Platform::CurrentWifi::Instance().RawName().error, std::nullopt);
}

TEST(ScreenAwake, TheSwitchTurnsWithTheFirstHolderAndTheLast) {
    std::vector<bool> turns;
    Platform::ScreenAwake::Install([&](bool keepAwake) { turns.push_back(keepAwake); });
    EXPECT_EQ(turns, std::vector<bool>{false}) << "installing applies the state at once";
    // Holders are told apart by address, not by value: both are 0, yet they count as two.
    const int update = 0, scan = 0;
    Platform::ScreenAwake::Hold(&update);
    Platform::ScreenAwake::Hold(&update); // a holder counts once
    Platform::ScreenAwake::Hold(&scan);
    EXPECT_EQ(Platform::ScreenAwake::Holders(), 2);
    Platform::ScreenAwake::Release(&update);
    EXPECT_TRUE(Platform::ScreenAwake::IsHeld());
    Platform::ScreenAwake::Release(&update); // letting go twice takes nothing from the others
    EXPECT_TRUE(Platform::ScreenAwake::IsHeld());
    Platform::ScreenAwake::Release(&scan);
    EXPECT_EQ(Platform::ScreenAwake::Holders(), 0);
    // Three calls in all: false on installing, true with the first holder, false when the last one
    // lets go. The holds and releases in between call nothing.
    EXPECT_EQ(turns, (std::vector<bool>{false, true, false}));

    // A switch installed while held keeps the screen awake at once.
    Platform::ScreenAwake::Hold(&scan);
    turns.clear();
    Platform::ScreenAwake::Install([&](bool keepAwake) { turns.push_back(keepAwake); });
    EXPECT_EQ(turns, std::vector<bool>{true});
    Platform::ScreenAwake::Release(&scan);
    // The switch captures the local `turns` by reference, so it must be removed before the test
    // returns.
    Platform::ScreenAwake::Install(nullptr);
}

TEST(ExternalScanner, IsInertOnLinux) {
    // Nothing to compare: the test passes if the call returns without failing.
    Platform::ExternalScanner::Instance().StartScan({{"SCAN_MODE", "QR_CODE_MODE"}}, 0);
}
