/*
 * Drives a VideoCtrl through its page with taps, drags and back presses, then checks what the
 * screen, the component and the player report. The tests of the Video fixture share one setup: it
 * writes a clip, installs a factory that builds the player and remembers its address, and only
 * then opens the page. A test first gives the component a file, through Prepare or Init, and then
 * advances the app with Step. Step lets the decoder catch up before each frame, so results depend
 * on the number of frames run and not on how fast the machine decodes.
 */
#include "UI/Components/VideoCtrl.h"
#include "Core/AndroidStatusBar.h"
#include "Platform/Folders.h"
#include "Platform/Video/FfmpegVideoPlayer.h"
#include "Runtime/Object.h"
#include "Runtime/UI/RawImage.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Slider.h"
#include "Support/PageDriver.h"
#include "Support/TestVideo.h"
#include "UI/UIManager.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Zove::UI::Components;
using Runtime::Object;
using Zove::Testing::PageDriver;

namespace {

// Paths start at the root object of the opened template. Taps, texts and visibility checks go
// through them, so renaming an object in the bundle means changing it here too.
constexpr const char* PLAY = "VideoPlayer/Controls/PlayButton";
constexpr const char* PAUSE = "VideoPlayer/Controls/PauseButton";
constexpr const char* NOW = "VideoPlayer/Controls/NowTime";
constexpr const char* LOADING = "VideoPlayer/Screen/Loading";
constexpr const char* FULL_BUTTON = "VideoPlayer/Controls/FullScreenButton";
constexpr const char* HANDLE = "VideoPlayer/Controls/Slider/HandleArea/Handle";

// The player of the common bundle on the app's screen, on the real FFmpeg player, at 50 frames a
// second (one fixed step each), with a 2 s clip of 20 frames in the app's data folder.
struct Video : ::testing::Test {
    // At 0.02 s a frame, one picture of the 10 fps clip lasts five app frames and the whole clip
    // 100. The step counts in the tests follow from this.
    PageDriver page{{.frameSeconds = 0.02}};
    // Not owned: the factory gives the player to its caller and keeps only this pointer for
    // looking at it. It is null until the factory has run, which Buffered allows for.
    Platform::FfmpegVideoPlayer* player = nullptr;
    VideoCtrl* video = nullptr;
    Runtime::Slider* slider = nullptr;
    // Counts runs of the end callback that Prepare passes to Init. A test that passes another
    // callback, or replaces playOver, leaves it untouched.
    int overs = 0;
    std::string file;

    void SetUp() override {
        TestVideo spec; // 64 x 48, 10 fps, 20 frames
        file = (Platform::Folders::DataFolder() / "clip.mp4").string();
        ASSERT_TRUE(spec.Write(file));
        // Installed before the page opens, so that a player made from then on comes from here and
        // its address is caught.
        VideoCtrl::SetPlayerFactory([this] {
            auto p = std::make_unique<Platform::FfmpegVideoPlayer>(
                Platform::FfmpegVideoPlayer::Options{Platform::Folders::DataFolder(), false, 4});
            player = p.get();
            return p;
        });
        ASSERT_TRUE(page.Open("common", "VideoPlayer"));
        page.WaitFrames(1);
        video = page.Get<VideoCtrl>("VideoPlayer");
        slider = page.Get<Runtime::Slider>("VideoPlayer/Controls/Slider");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use these
        // pointers unchecked.
        ASSERT_TRUE(video && slider);
    }
    // The factory holds a pointer to this fixture, so it must be gone before the fixture is.
    void TearDown() override { VideoCtrl::SetPlayerFactory(nullptr); }

    // App frames, each after the decoder has caught up.
    void Step(int frames = 1) {
        // The wait is inside the loop because playback uses up decoded pictures as it goes; one
        // wait before several frames could leave the later ones short.
        for (int i = 0; i < frames; ++i) {
            Buffered();
            page.WaitFrames(1);
        }
    }
    void Buffered() const {
        if (player)
            player->WaitUntilBuffered(10.0);
    }
    void Tap(const char* path) {
        // Taken before the press, so the finger goes down and up at the same point even if the
        // press moves or hides the control.
        const auto at = page.CentreOf(path);
        Buffered();
        page.Driver().TouchDown(at);
        Buffered();
        page.Driver().TouchUp(at);
    }
    void Prepare() {
        video->Init(file, [this] { ++overs; });
        // Gives up after 200 steps, 4 s of app time. The assertion below ends only this helper:
        // the test is marked as failed but still runs on.
        for (int i = 0; i < 200 && page.IsShown(LOADING); ++i)
            Step();
        ASSERT_FALSE(page.IsShown(LOADING));
    }
    // The handle, held at its centre, moved along the track to the fraction given.
    void SlideTo(float fraction, bool release = true) {
        const auto* track = page.Get<Runtime::RectTransform>("VideoPlayer/Controls/Slider/HandleArea");
        const auto corners = track->GetWorldCorners();
        const auto from = page.CentreOf(HANDLE);
        // On a track from x = 100 to x = 500, a fraction of 0.26 aims at 100 + 400 * 0.26 = 204.
        // The drag is the distance from the handle's present centre to that point, with the height
        // unchanged.
        const float x = corners[0].x + (corners[2].x - corners[0].x) * fraction;
        Buffered();
        // With release false the finger stays down, and the test has to lift it with TouchUp.
        page.DragFrom(from, {x - from.x, 0}, 4, release);
    }
    // The slider's handle on the screen, as a fraction of its track.
    float HandleAt() const {
        const auto* track = page.Get<Runtime::RectTransform>("VideoPlayer/Controls/Slider/HandleArea");
        const auto corners = track->GetWorldCorners();
        // The inverse of the sum in SlideTo: 204 on a track from 100 to 500 gives 0.26.
        return (page.CentreOf(HANDLE).x - corners[0].x) / (corners[2].x - corners[0].x);
    }
    Runtime::Vector2 SizeOf(const char* path) const {
        return page.Get<Runtime::RectTransform>(path)->sizeDelta;
    }
};

} // namespace

TEST(VideoTime, SecondToHourWritesMinutesSecondsAndHoursWhenNeeded) {
    // The cases sit on the edges: 3599 is the last value without an hour part and 3600 the first
    // with one, hours are not padded, and 59.9 is cut to 59 rather than rounded up to a minute.
    const std::pair<float, const char*> cases[] = {{0, "00:00"},        {5, "00:05"},      {65, "01:05"},
                                                   {3599, "59:59"},     {3600, "1:00:00"}, {3725, "1:02:05"},
                                                   {36000, "10:00:00"}, {59.9f, "00:59"}};
    for (auto [t, text] : cases)
        EXPECT_EQ(VideoCtrl::SecondToHour(t), text) << t;
}

TEST_F(Video, PreparesShowsTheLengthAndLetterboxesTheWindow) {
    video->Init(file, nullptr);
    EXPECT_TRUE(page.IsShown(LOADING));
    EXPECT_FALSE(page.IsShown(PLAY));
    EXPECT_FALSE(page.IsShown(PAUSE));
    EXPECT_FALSE(page.IsShown("VideoPlayer/Screen/Window"));
    EXPECT_EQ(page.TextOf(NOW), "00:00");
    for (int i = 0; i < 200 && page.IsShown(LOADING); ++i)
        Step();
    EXPECT_FALSE(page.IsShown(LOADING));
    EXPECT_TRUE(page.IsShown(PLAY));
    EXPECT_TRUE(page.IsShown("VideoPlayer/Screen/Window"));
    // 20 frames at 10 a second.
    EXPECT_EQ(video->totalTime, 2);
    EXPECT_EQ(page.TextOf("VideoPlayer/Controls/TotalTime"), "00:02");
    ASSERT_EQ(video->renderTextures.size(), 2u);
    EXPECT_EQ(page.Get<Runtime::RawImage>("VideoPlayer/Screen/Window")->texture, video->renderTextures[0]);
    // 64 x 48 in the 1080 x 608 screen: full height, 4:3 wide, in the middle.
    EXPECT_NEAR(SizeOf("VideoPlayer/Screen/Window").x, 608.f * 4 / 3, 0.01f);
    EXPECT_FLOAT_EQ(SizeOf("VideoPlayer/Screen/Window").y, 608.f);
    EXPECT_NEAR(page.CentreOf("VideoPlayer/Screen/Window").x, page.CentreOf("VideoPlayer/Screen").x, 0.01f);
    // The full-screen view is turned a quarter: 1920 x 1080, cropped from 4:3 to 16:9.
    EXPECT_EQ(SizeOf("VideoPlayer/FullPanel/Full"), (Runtime::Vector2{1920, 1080}));
    auto* full = page.Get<Runtime::RawImage>("VideoPlayer/FullPanel/Full");
    // 4:3 divided by 16:9 is 0.75, so three quarters of the picture's height is kept. The
    // remaining quarter is split evenly, which starts the crop at 0.125.
    EXPECT_FLOAT_EQ(full->uvRect.y, 0.125f);
    EXPECT_FLOAT_EQ(full->uvRect.height, 0.75f);
}

TEST_F(Video, PlaysToTheEndWithTheTimesAndSliderOfEachFrame) {
    Prepare();
    Tap(PLAY);
    // Four steps are 0.08 s, still inside the delay; the two after them make 0.12 s and pass it.
    Step(4);
    EXPECT_FALSE(video->isplaying); // the 0.1 s start delay
    Step(2);
    EXPECT_TRUE(video->isplaying);
    EXPECT_FALSE(page.IsShown(PLAY));
    EXPECT_TRUE(page.IsShown(PAUSE));
    bool sawHalf = false;
    // The clip needs about 100 steps, so 150 leaves room for the end to be reported without
    // letting a stuck player loop for ever.
    for (int i = 0; i < 150 && overs == 0; ++i) {
        Step();
        const int64_t f = player->Frame();
        // The player's frame and the last one the component handled must agree, or the slider and
        // time could still belong to the picture before. Position counts the frame being shown:
        // index 9 is the tenth of 20, so the slider is at 0.5 and the time at 1 s.
        if (f == 9 && video->lastFrame == 9) {
            sawHalf = true;
            EXPECT_FLOAT_EQ(slider->Value(), 0.5f);
            EXPECT_NEAR(HandleAt(), 0.5f, 1e-3f);
            EXPECT_EQ(page.TextOf(NOW), "00:01");
        }
        // Checked only while the end has not been reported, because the end puts the slider and
        // time back to zero.
        if (f == 19 && video->lastFrame == 19 && overs == 0) {
            EXPECT_FLOAT_EQ(slider->Value(), 1.f);
            EXPECT_NEAR(HandleAt(), 1.f, 1e-3f);
            EXPECT_EQ(page.TextOf(NOW), "00:02");
        }
    }
    EXPECT_TRUE(sawHalf);
    EXPECT_EQ(overs, 1);
    // Back to the start, paused, with the play button.
    EXPECT_EQ(page.TextOf(NOW), "00:00");
    EXPECT_FLOAT_EQ(slider->Value(), 0.f);
    EXPECT_NEAR(HandleAt(), 0.f, 1e-3f);
    EXPECT_TRUE(page.IsShown(PLAY));
    EXPECT_FALSE(page.IsShown(PAUSE));
    EXPECT_TRUE(video->ispause);

    // It can play again and ends again.
    video->RePlay();
    for (int i = 0; i < 200 && overs == 1; ++i)
        Step();
    EXPECT_EQ(overs, 2);
}

TEST_F(Video, PausesSeeksWithTheSliderAndEndsFromItsEnd) {
    Prepare();
    Tap(PLAY);
    Step(30);
    Tap(PAUSE);
    const int64_t at = player->Frame();
    // 20 steps are 0.4 s, in which a player still running would have moved on by about four
    // frames.
    Step(20);
    EXPECT_EQ(player->Frame(), at);
    EXPECT_TRUE(page.IsShown(PLAY));

    // Released past the half while paused: it only moves there.
    SlideTo(0.51f);
    Step(2);
    // 0.51 of 20 frames is 10.2, and the tenth frame has index 9.
    EXPECT_EQ(player->Frame(), 9);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(page.TextOf(NOW), "00:01");

    // While playing, holding the handle pauses and the release resumes there.
    Tap(PLAY);
    // Six steps, 0.12 s, take playback past its start delay, so the hold below interrupts a
    // running player.
    Step(6);
    SlideTo(0.26f, false);
    EXPECT_FALSE(player->IsPlaying());
    page.Driver().TouchUp(page.CentreOf(HANDLE));
    // 0.26 of 20 is 5.2, so the fifth frame, index 4. It is read before any further Step, as
    // playback would soon move it on.
    EXPECT_EQ(player->Frame(), 4);
    Step(2);
    EXPECT_TRUE(player->IsPlaying());

    // Released at the far end: the end, at once.
    SlideTo(0.99f);
    // 0.99 already counts as the end, although the handle stops short of the track's last point.
    EXPECT_EQ(overs, 1);
    EXPECT_EQ(page.TextOf(NOW), "00:00");
    EXPECT_TRUE(page.IsShown(PLAY));
}

TEST_F(Video, FullScreenHidesTheStatusBarAndTheBackKeyLeavesIt) {
    auto* ui = Zove::UI::UIManager::Instance();
    int pageBacks = 0;
    // Registered before full screen adds anything of its own. The count at the end of the back key
    // checks is 1 after two presses, which shows that the first press closed full screen without
    // reaching the page.
    ui->RegisterBackAction({[&] { ++pageBacks; }, "page"});
    Tap(FULL_BUTTON);
    EXPECT_TRUE(video->isFullScreen); // asked before the video is ready
    EXPECT_FALSE(page.IsShown("VideoPlayer/FullPanel"));

    Prepare();
    Tap(FULL_BUTTON);
    EXPECT_EQ(Zove::Core::AndroidStatusBar::statusBarState(), Zove::Core::AndroidStatusBar::States::Hidden);
    EXPECT_TRUE(page.IsShown("VideoPlayer/FullPanel"));
    Step(6);
    EXPECT_TRUE(video->isplaying); // started from pause after 0.1 s
    Step(4);
    // Reads the frame number back out of the picture itself, so this checks what was drawn into
    // the second texture and not just that the player advanced.
    EXPECT_EQ(TestVideo::IndexOf(*video->renderTextures[1], 20), player->Frame());

    page.PressBack();
    Step(1);
    EXPECT_FALSE(video->isFullScreen);
    EXPECT_FALSE(page.IsShown("VideoPlayer/FullPanel"));
    EXPECT_EQ(Zove::Core::AndroidStatusBar::statusBarState(),
              Zove::Core::AndroidStatusBar::States::TranslucentOverContent);
    page.PressBack();
    Step(1);
    EXPECT_EQ(pageBacks, 1);

    // Reaching the end in full screen leaves it before the owner hears of the end.
    bool fullAtEnd = true;
    video->playOver = [&] { fullAtEnd = video->isFullScreen; };
    Tap(FULL_BUTTON);
    for (int i = 0; i < 200 && fullAtEnd; ++i)
        Step();
    EXPECT_FALSE(fullAtEnd);
    EXPECT_FALSE(page.IsShown("VideoPlayer/FullPanel"));
}

TEST_F(Video, ASecondInitBeforePreparationSubscribesOnceAndARefusedUrlShowsNoButton) {
    video->Init(file, [this] { ++overs; });
    video->Init(file, [this] { ++overs; });
    for (int i = 0; i < 200 && page.IsShown(LOADING); ++i)
        Step();
    // Once prepared, no subscription to that event may remain, and the end event must have exactly
    // one. A second one would raise overs twice for a single end.
    EXPECT_EQ(player->prepareCompleted.SubscriberCount(), 0u);
    EXPECT_EQ(player->loopPointReached.SubscriberCount(), 1u);
    Tap(PLAY);
    for (int i = 0; i < 200 && overs == 0; ++i)
        Step();
    // Gives a duplicate end callback time to arrive before the count is checked.
    Step(10);
    EXPECT_EQ(overs, 1);

    // Both strings lead to a clip that plays when given as a plain path, so the refusal comes from
    // the form of the address and not from a missing or broken file.
    for (const auto& refused : {"file://" + file, "concat:" + file + "|" + file}) {
        SCOPED_TRACE(refused);
        video->Stop();
        // The log may hold refusals from the pass before, so only the increase is checked.
        const size_t before = page.Logs().Count("[VideoPlayer] refused to open");
        video->Init(refused, nullptr);
        Step(10);
        EXPECT_EQ(page.Logs().Count("[VideoPlayer] refused to open"), before + 1);
        EXPECT_TRUE(page.IsShown(LOADING));
        EXPECT_FALSE(page.IsShown(PLAY));
    }
}

TEST(VideoPlayerScreen, LoadingAndPlayingInBothLanguagesWithNoTextOverflowing) {
    for (auto language : {PageDriver::Language::Chinese, PageDriver::Language::English}) {
        SCOPED_TRACE(PageDriver::LanguageName(language));
        PageDriver page({.language = language, .frameSeconds = 0.02});
        TestVideo spec;
        spec.width = 320;
        spec.height = 180;
        const auto file = Platform::Folders::DataFolder() / "screens-clip.mp4";
        ASSERT_TRUE(spec.Write(file, nullptr, true));
        ASSERT_TRUE(page.Open("common", "VideoPlayer"));
        page.WaitFrames(1);
        EXPECT_EQ(page.Overflowing(), std::vector<std::string>{});
        page.Screenshot("VideoPlayer", "Loading");

        auto* video = page.Get<VideoCtrl>("VideoPlayer");
        video->Init(file.string(), nullptr);
        // No factory is set in this test, so the player is the component's own choice. The cast
        // gives null if that is not the FFmpeg one, whose buffering the loops below wait on.
        auto* ffmpeg = dynamic_cast<Platform::FfmpegVideoPlayer*>(video->videoPlayer.get());
        ASSERT_TRUE(ffmpeg);
        for (int i = 0; i < 500 && !page.IsShown(PLAY); ++i) {
            ffmpeg->WaitUntilBuffered(10);
            page.WaitFrames(1);
        }
        page.Tap(PLAY);
        // 60 frames are 1.2 s, long enough to pass the start delay and short enough to stay inside
        // the 2 s clip, so the pause button is still up.
        for (int i = 0; i < 60; ++i) {
            ffmpeg->WaitUntilBuffered(10);
            page.WaitFrames(1);
        }
        EXPECT_TRUE(page.IsShown(PAUSE));
        EXPECT_EQ(page.Overflowing(), std::vector<std::string>{});
        page.Screenshot("VideoPlayer", "Playing");
    }
}
