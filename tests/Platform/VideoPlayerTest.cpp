/*
 * Plays small generated clips through FfmpegVideoPlayer on a clock that the tests make up. Each
 * step first waits for the decoding worker and then passes a chosen time to Update, so the frame
 * due can be worked out by hand and does not depend on the speed of the machine. The fixture
 * writes the clip into a temp folder that is also the player's data folder. What is on show is
 * checked from two sides: the number that Frame() reports and the number TestVideo::IndexOf reads
 * back from the target's pixels.
 */
#include "Platform/ScopedEnv.h"
#include "Platform/TempFolder.h"
#include "Platform/Video/FfmpegVideoPlayer.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Display.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RawImage.h"
#include "Runtime/UI/RectTransform.h"
#include "Support/TestVideo.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <fstream>
#include <utility>

using Platform::FfmpegVideoPlayer;

namespace {

constexpr double LIMIT = 10.0; // seconds of real time a worker gets to catch up

class VideoPlayerTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test plays a clip that
    // could not be written.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(spec.Write(file, &error)) << error;
    }

    // Clips must lie in the temp folder, since that is the folder the player may open files from.
    std::unique_ptr<FfmpegVideoPlayer> Player(bool sound = false) {
        return std::make_unique<FfmpegVideoPlayer>(FfmpegVideoPlayer::Options{temp.Path(), sound, 4});
    }

    // One frame of the app at `now`, after the worker has caught up.
    void Step(FfmpegVideoPlayer& player, double now) {
        player.WaitUntilBuffered(LIMIT);
        player.Update(now);
    }

    // Subscribes before Prepare is called, so the event cannot be missed. The ASSERTs here only
    // leave this helper, and a test that calls it goes on with its next line after a failure.
    void Prepare(FfmpegVideoPlayer& player, int& prepared) {
        subscriptions.push_back(player.prepareCompleted.Subscribe([&prepared] { ++prepared; }));
        player.SetUrl(file.string());
        player.Prepare();
        ASSERT_TRUE(player.WaitUntilBuffered(LIMIT));
        player.Update(0.0);
        ASSERT_TRUE(player.IsPrepared());
    }

    // Must stay above `file`: members are built in the order of declaration, and the path of
    // `file` is made from this folder.
    TempFolder temp;
    std::filesystem::path file = temp / "clip.mp4";
    TestVideo spec; // 64 x 48, 10 fps, 20 frames, a key frame every 8
    std::vector<Runtime::Subscription> subscriptions;
};

} // namespace

TEST_F(VideoPlayerTest, PreparesWithTheVideosFacts) {
    auto player = Player();
    auto target = std::make_shared<Runtime::RenderTexture>(64, 48);
    player->SetTargetTexture(target);
    int prepared = 0;
    Prepare(*player, prepared);
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(player->Width(), 64);
    EXPECT_EQ(player->Height(), 48);
    EXPECT_FLOAT_EQ(player->FrameRate(), 10.f);
    EXPECT_EQ(player->FrameCount(), 20u);
    // 20 frames at 10 fps last 2.0 seconds.
    EXPECT_NEAR(player->Length(), 2.0, 0.01);
    EXPECT_EQ(player->Frame(), 0);
    // The first frame reaches the target through preparing alone, without Play.
    EXPECT_EQ(TestVideo::IndexOf(*target, 20), 0);
    // Later frames raise nothing more.
    Step(*player, 0.5);
    EXPECT_EQ(prepared, 1);
    EXPECT_FALSE(player->IsPlaying());
}

TEST_F(VideoPlayerTest, PlaysEveryFrameOnTheClockAndReportsTheEnd) {
    auto player = Player();
    auto target = std::make_shared<Runtime::RenderTexture>(64, 48);
    player->SetTargetTexture(target);
    int prepared = 0, ended = 0;
    Prepare(*player, prepared);
    subscriptions.push_back(player->loopPointReached.Subscribe([&] { ++ended; }));

    // The clock starts at the first Update after Play, not at the earlier Update(0.0): frame 0 is
    // still due at t = 1.
    player->Play();
    // 60 app frames a second from t = 1: the frame due is floor((t - 1) * 10).
    for (int i = 0; i <= 119; ++i) {
        const double t = 1.0 + i / 60.0;
        Step(*player, t);
        // i / 60 seconds at 10 fps make i / 6 frames: i = 6 gives frame 1, and i = 119 gives
        // 19.83, so frame 19.
        ASSERT_EQ(player->Frame(), static_cast<int64_t>(std::floor(i / 6.0 + 1e-9))) << "at app frame " << i;
        ASSERT_EQ(TestVideo::IndexOf(*target, 20), player->Frame());
        ASSERT_EQ(ended, 0);
    }
    EXPECT_EQ(player->DroppedFrames(), 0u);
    // 1.0 + 20 / 10 = 3.0 is where the last frame's time runs out. The end is reported once, and
    // frame 19 stays on show.
    Step(*player, 3.0);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->Frame(), 19);
    Step(*player, 3.5);
    EXPECT_EQ(ended, 1);

    // A frame handed to the target whole is not lost with it: a new target, of the video's size
    // or another, gets the frame on show, and the old one keeps it.
    for (auto [w, h] : {std::pair{64, 48}, std::pair{32, 24}, std::pair{64, 48}}) {
        SCOPED_TRACE(w);
        auto next = std::make_shared<Runtime::RenderTexture>(w, h);
        // No Step follows, so SetTargetTexture itself has to draw the current frame into the new
        // target.
        player->SetTargetTexture(next);
        EXPECT_EQ(TestVideo::IndexOf(*next, 20), 19);
    }
    EXPECT_EQ(TestVideo::IndexOf(*target, 20), 19);
}

// Frames are written in the screen's pixel words; they reach the target and the screen in their
// own colours, whether the target has the video's size or the worker scales to another.
TEST_F(VideoPlayerTest, FramesKeepTheirColoursOnTheTargetAndOnTheScreen) {
    // The cast gives the three channels a known order, red above blue above green, which makes
    // mixed-up channels visible.
    TestVideo reddish = spec;
    reddish.redCast = 70;
    const auto red = temp / "red.mp4";
    std::string error;
    ASSERT_TRUE(reddish.Write(red, &error)) << error;
    Runtime::HeadlessDriver driver;
    auto display = Runtime::Display::Create({.headless = true});
    ASSERT_NE(display, nullptr);
    display->Attach(driver.App());
    auto* canvas = Runtime::Object::Create("Canvas");
    canvas->AddComponent<Runtime::Canvas>();
    auto* view = Runtime::Object::Create("View", canvas);
    view->AddComponent<Runtime::RectTransform>()->sizeDelta = {640, 480};
    auto* image = view->AddComponent<Runtime::RawImage>();

    auto player = Player();
    player->SetUrl(red.string());
    player->Prepare();
    ASSERT_TRUE(player->WaitUntilBuffered(LIMIT));
    player->Update(0.0);
    ASSERT_TRUE(player->IsPrepared());
    int64_t frame = 0;
    for (auto [w, h] : {std::pair{64, 48}, std::pair{40, 30}}) {
        SCOPED_TRACE(w);
        auto target = std::make_shared<Runtime::RenderTexture>(w, h);
        player->SetTargetTexture(target);
        // A frame decoded after the target came.
        player->SetFrame(++frame);
        Step(*player, 0.1);
        image->texture = target;
        const Runtime::Color32 shown = target->GetPixel32(w / 2, h / 2);
        // Swapping any two channels breaks at least one of these two checks.
        EXPECT_GT(shown.r, shown.b + 60);
        EXPECT_GT(shown.b, shown.g);
        // The display has to render a frame with the new texture before its pixels are read.
        driver.Step(1);
        auto screen = display->ReadPixels();
        ASSERT_NE(screen, nullptr);
        const Runtime::Color32 drawn = screen->GetPixel32(screen->Width() / 2, screen->Height() / 2);
        EXPECT_NEAR(drawn.r, shown.r, 2);
        EXPECT_NEAR(drawn.g, shown.g, 2);
        EXPECT_NEAR(drawn.b, shown.b, 2);
        // Saved as the user would see it.
        const auto png = Runtime::Texture2D::Decode(target->EncodeToPNG());
        ASSERT_NE(png, nullptr);
        // PNG is lossless, so the saved pixel must match exactly, while the screen is allowed to
        // differ by 2.
        EXPECT_EQ(png->GetPixel32(w / 2, h / 2), shown);
    }
}

TEST_F(VideoPlayerTest, SeeksPausesAndResumesFromTheFrameGiven) {
    auto player = Player();
    auto target = std::make_shared<Runtime::RenderTexture>(64, 48);
    player->SetTargetTexture(target);
    int prepared = 0;
    Prepare(*player, prepared);

    // 13 lies between key frames 8 and 16.
    struct Case {
        int64_t asked, shown;
    };
    // Numbers outside the clip are clamped to 0 and 19, and Frame() reports the clamped number
    // before any Step. The last case goes backwards, from 19 to 5.
    for (auto c : {Case{13, 13}, Case{-1, 0}, Case{100, 19}, Case{5, 5}}) {
        SCOPED_TRACE(c.asked);
        player->SetFrame(c.asked);
        EXPECT_EQ(player->Frame(), c.shown);
        Step(*player, 0.1);
        EXPECT_EQ(TestVideo::IndexOf(*target, 20), c.shown);
    }

    // Starts from frame 5, left by the last seek. 0.25 seconds at 10 fps are 2.5 frames, so frame
    // 7 is on show at 1.25.
    player->Play();
    Step(*player, 1.0);
    Step(*player, 1.25);
    EXPECT_EQ(player->Frame(), 7);
    player->Pause();
    Step(*player, 2.0);
    EXPECT_EQ(player->Frame(), 7);
    // The paused time must not count. The clock starts anew at 2.0, so 2.1 shows frame 8; counted
    // from 1.0 it would be 5 + 11 = 16.
    player->Play();
    Step(*player, 2.0);
    Step(*player, 2.1);
    EXPECT_EQ(player->Frame(), 8);
    EXPECT_EQ(TestVideo::IndexOf(*target, 20), 8);

    // Stop goes back to the start; a second target gets the frame at once.
    player->Stop();
    Step(*player, 2.2);
    EXPECT_EQ(player->Frame(), 0);
    auto full = std::make_shared<Runtime::RenderTexture>(64, 48);
    player->SetTargetTexture(full);
    EXPECT_EQ(TestVideo::IndexOf(*full, 20), 0);
}

TEST_F(VideoPlayerTest, RefusesAddressesOutsideHttpHttpsAndTheDataFolder) {
    TempFolder elsewhere;
    // The same playable clip in another folder, so that only its place can be the reason for the
    // refusal.
    std::filesystem::copy_file(file, elsewhere / "clip.mp4");
    // The first two name the clip inside the data folder and are still refused, because of the
    // protocol prefix.
    const std::string refused[] = {"file:" + file.string(), "concat:" + file.string() + "|" + file.string(),
                                   (elsewhere / "clip.mp4").string()};
    for (const auto& url : refused) {
        SCOPED_TRACE(url);
        Runtime::LogCapture log;
        auto player = Player();
        player->SetUrl(url);
        player->Play();
        // The refusal is logged during Play itself, before any Update.
        EXPECT_TRUE(log.Contains(Runtime::LogLevel::Error, "[VideoPlayer] refused to open"));
        player->Update(1.0);
        EXPECT_FALSE(player->IsPrepared());
        // A refused address never counts as buffered, so the wait runs out; the short limit keeps
        // that cheap.
        EXPECT_FALSE(player->WaitUntilBuffered(0.01));
    }
}

TEST_F(VideoPlayerTest, ABrokenFileIsLoggedAndNeverPrepares) {
    std::ofstream(temp / "broken.mp4") << std::string(4096, 'z');
    Runtime::LogCapture log;
    auto player = Player();
    player->SetUrl((temp / "broken.mp4").string());
    player->Prepare();
    // The wait also succeeds when the file could not be opened, so only IsPrepared tells whether
    // there is something to play.
    EXPECT_TRUE(player->WaitUntilBuffered(LIMIT));
    player->Update(0.0);
    EXPECT_FALSE(player->IsPrepared());
    EXPECT_TRUE(log.Contains(Runtime::LogLevel::Error, "[VideoPlayer] cannot open"));
}

TEST_F(VideoPlayerTest, PlaysTheSoundThroughSdlAudio) {
    // Has to be set before SDL opens its audio, which reads the variable then. The dummy driver
    // needs no sound device.
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    spec.sound = true;
    // SetUp has already written the clip from the unchanged spec; this replaces it under the same
    // path with one that has sound.
    ASSERT_TRUE(spec.Write(file));
    auto player = Player(true);
    int prepared = 0, ended = 0;
    Prepare(*player, prepared);
    EXPECT_TRUE(player->HasSound());
    subscriptions.push_back(player->loopPointReached.Subscribe([&] { ++ended; }));
    player->Play();
    // Repeatedly adding 0.05 is inexact, so the bound leaves room beyond the clip's end at 1.0 +
    // 2.0 = 3.0.
    for (double t = 1.0; t <= 3.05 && !ended; t += 0.05)
        Step(*player, t);
    EXPECT_EQ(ended, 1);
    // The player goes first, so that it no longer uses the audio subsystem when that is shut down.
    player.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
