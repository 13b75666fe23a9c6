#include "UI/Components/VideoCtrl.h"
#include "Core/AndroidStatusBar.h"
#include "Platform/TempFolder.h"
#include "Platform/Video/FfmpegVideoPlayer.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/UI/RawImage.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Slider.h"
#include "Runtime/UI/Text.h"
#include "Support/TestVideo.h"
#include "UI/UIManager.h"

#include <gtest/gtest.h>

using namespace Zove::UI::Components;
using Runtime::Object;

namespace {

Object* Rect(const std::string& name, Object* parent, Runtime::Vector2 size = {100, 100}) {
    Object* o = Object::Create(name, parent);
    o->AddComponent<Runtime::RectTransform>()->sizeDelta = size;
    return o;
}

// The widget on the real FFmpeg player, at 50 frames a second (one fixed step each).
struct Video : ::testing::Test {
    TempFolder temp;
    Runtime::HeadlessDriver driver{0.02};
    Platform::FfmpegVideoPlayer* player = nullptr;
    Object* root = nullptr;
    VideoCtrl* video = nullptr;
    Runtime::RawImage* window = nullptr;
    Runtime::RawImage* full = nullptr;
    Runtime::Text* now = nullptr;
    Runtime::Text* total = nullptr;
    Runtime::Slider* slider = nullptr;
    Object* play = nullptr;
    Object* pause = nullptr;
    Object* loading = nullptr;
    int overs = 0;
    std::string file;

    void SetUp() override {
        TestVideo spec; // 64 x 48, 10 fps, 20 frames: 2 s
        file = (temp / "clip.mp4").string();
        ASSERT_TRUE(spec.Write(file));
        VideoCtrl::SetPlayerFactory([this] {
            auto p = std::make_unique<Platform::FfmpegVideoPlayer>(
                Platform::FfmpegVideoPlayer::Options{temp.Path(), false, 4});
            player = p.get();
            return p;
        });
        Object* screen = Rect("Screen", nullptr, {1080, 1920});
        screen->AddComponent<Zove::UI::UIManager>();
        root = Rect("Video", screen, {1080, 1920});
        window = Rect("Window", root, {1080, 1920})->AddComponent<Runtime::RawImage>();
        Object* panel = Rect("FullPanel", root, {1080, 1920});
        full = Rect("Full", panel)->AddComponent<Runtime::RawImage>();
        full->GetObject().GetComponent<Runtime::RectTransform>()->localRotationZ = 90;
        panel->SetActive(false);
        now = Rect("Now", root)->AddComponent<Runtime::Text>();
        total = Rect("Total", root)->AddComponent<Runtime::Text>();
        slider = Rect("Slider", root)->AddComponent<Runtime::Slider>();
        play = Rect("Play", root);
        pause = Rect("Pause", root);
        loading = Rect("Loading", root);
        video = root->AddComponent<VideoCtrl>();
        video->needFullScreen = true;
        video->windowImage = window->WeakAs<Runtime::RawImage>();
        video->fullImage = full->WeakAs<Runtime::RawImage>();
        video->nowTime = now->WeakAs<Runtime::Text>();
        video->totalTimeText = total->WeakAs<Runtime::Text>();
        video->slider = slider->WeakAs<Runtime::Slider>();
        video->playButton = play->Weak();
        video->pauseButton = pause->Weak();
        video->loading = loading->Weak();
        driver.Step(1);
    }
    void TearDown() override { VideoCtrl::SetPlayerFactory(nullptr); }

    // One app frame after the decoder has caught up.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            if (player)
                player->WaitUntilBuffered(10.0);
            driver.Step(1);
        }
    }
    void Prepare() {
        video->Init(file, [this] { ++overs; });
        for (int i = 0; i < 200 && loading->ActiveSelf(); ++i)
            Step();
        ASSERT_FALSE(loading->ActiveSelf());
    }
};

} // namespace

TEST(VideoTime, SecondToHourWritesMinutesSecondsAndHoursWhenNeeded) {
    const std::pair<float, const char*> cases[] = {{0, "00:00"},        {5, "00:05"},      {65, "01:05"},
                                                   {3599, "59:59"},     {3600, "1:00:00"}, {3725, "1:02:05"},
                                                   {36000, "10:00:00"}, {59.9f, "00:59"}};
    for (auto [t, text] : cases)
        EXPECT_EQ(VideoCtrl::SecondToHour(t), text) << t;
}

TEST_F(Video, PreparesShowsTheLengthAndLetterboxesTheWindow) {
    video->Init(file, nullptr);
    EXPECT_TRUE(loading->ActiveSelf());
    EXPECT_FALSE(play->ActiveSelf());
    EXPECT_FALSE(pause->ActiveSelf());
    EXPECT_FALSE(window->GetObject().ActiveSelf());
    EXPECT_EQ(now->text, "00:00");
    for (int i = 0; i < 200 && loading->ActiveSelf(); ++i)
        Step();
    EXPECT_FALSE(loading->ActiveSelf());
    EXPECT_TRUE(play->ActiveSelf());
    EXPECT_TRUE(window->GetObject().ActiveSelf());
    EXPECT_EQ(video->totalTime, 2);
    EXPECT_EQ(total->text, "00:02");
    ASSERT_EQ(video->renderTextures.size(), 2u);
    EXPECT_EQ(window->texture, video->renderTextures[0]);
    // 64 x 48 in a 1080 x 1920 parent: full width, 810 high.
    EXPECT_EQ(window->GetObject().GetComponent<Runtime::RectTransform>()->sizeDelta,
              (Runtime::Vector2{1080, 810}));
    // The full-screen view is turned a quarter: 1920 x 1080, cropped from 4:3 to 16:9.
    EXPECT_EQ(full->GetObject().GetComponent<Runtime::RectTransform>()->sizeDelta,
              (Runtime::Vector2{1920, 1080}));
    EXPECT_FLOAT_EQ(full->uvRect.y, 0.125f);
    EXPECT_FLOAT_EQ(full->uvRect.height, 0.75f);
}

TEST_F(Video, PlaysToTheEndWithTheTimesAndSliderOfEachFrame) {
    Prepare();
    video->PlayVideo();
    Step(4);
    EXPECT_FALSE(video->isplaying); // the 0.1 s start delay
    Step(2);
    EXPECT_TRUE(video->isplaying);
    EXPECT_FALSE(play->ActiveSelf());
    EXPECT_TRUE(pause->ActiveSelf());
    bool sawHalf = false;
    for (int i = 0; i < 150 && overs == 0; ++i) {
        Step();
        const int64_t f = player->Frame();
        if (f == 9 && video->lastFrame == 9) {
            sawHalf = true;
            EXPECT_FLOAT_EQ(slider->Value(), 0.5f);
            EXPECT_EQ(now->text, "00:01");
        }
        if (f == 19 && video->lastFrame == 19 && overs == 0) {
            EXPECT_FLOAT_EQ(slider->Value(), 1.f);
            EXPECT_EQ(now->text, "00:02");
        }
    }
    EXPECT_TRUE(sawHalf);
    EXPECT_EQ(overs, 1);
    // Back to the start, paused, with the play button.
    EXPECT_EQ(now->text, "00:00");
    EXPECT_FLOAT_EQ(slider->Value(), 0.f);
    EXPECT_TRUE(play->ActiveSelf());
    EXPECT_FALSE(pause->ActiveSelf());
    EXPECT_TRUE(video->ispause);

    // It can play again and ends again.
    video->RePlay();
    for (int i = 0; i < 200 && overs == 1; ++i)
        Step();
    EXPECT_EQ(overs, 2);
}

TEST_F(Video, PausesSeeksWithTheSliderAndEndsFromItsEnd) {
    Prepare();
    video->PlayVideo();
    Step(30);
    video->PauseVideo();
    const int64_t at = player->Frame();
    Step(20);
    EXPECT_EQ(player->Frame(), at);
    EXPECT_TRUE(play->ActiveSelf());

    // Released at the half while paused: it only moves there.
    video->PointDown();
    slider->SetValueWithoutNotify(0.5f);
    video->Draging();
    video->PointDownUp();
    Step(2);
    EXPECT_EQ(player->Frame(), 9);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(now->text, "00:01");

    // While playing the release resumes there.
    video->PlayVideo();
    Step(6);
    video->PointDown();
    EXPECT_FALSE(player->IsPlaying());
    slider->SetValueWithoutNotify(0.25f);
    video->PointDownUp();
    EXPECT_EQ(player->Frame(), 4);
    Step(2);
    EXPECT_TRUE(player->IsPlaying());

    // Released at 0.985: the end, at once.
    video->PointDown();
    slider->SetValueWithoutNotify(0.985f);
    video->PointDownUp();
    EXPECT_EQ(overs, 1);
    EXPECT_EQ(now->text, "00:00");
    EXPECT_TRUE(play->ActiveSelf());
}

TEST_F(Video, FullScreenHidesTheStatusBarAndTheBackKeyLeavesIt) {
    auto* ui = Zove::UI::UIManager::Instance();
    int pageBacks = 0;
    ui->RegisterBackAction({[&] { ++pageBacks; }, "page"});
    video->SetFullScreen(true);
    EXPECT_TRUE(video->isFullScreen); // asked before the video is ready
    EXPECT_FALSE(full->GetObject().Parent()->ActiveSelf());

    Prepare();
    video->SetFullScreen(true);
    EXPECT_EQ(Zove::Core::AndroidStatusBar::statusBarState(), Zove::Core::AndroidStatusBar::States::Hidden);
    EXPECT_TRUE(full->GetObject().Parent()->ActiveSelf());
    Step(6);
    EXPECT_TRUE(video->isplaying); // started from pause after 0.1 s
    Step(4);
    EXPECT_EQ(TestVideo::IndexOf(*video->renderTextures[1], 20), player->Frame());

    driver.PressBack();
    Step(1);
    EXPECT_FALSE(video->isFullScreen);
    EXPECT_FALSE(full->GetObject().Parent()->ActiveSelf());
    EXPECT_EQ(Zove::Core::AndroidStatusBar::statusBarState(),
              Zove::Core::AndroidStatusBar::States::TranslucentOverContent);
    driver.PressBack();
    Step(1);
    EXPECT_EQ(pageBacks, 1);

    // Reaching the end in full screen leaves it before the owner hears of the end.
    bool fullAtEnd = true;
    video->playOver = [&] { fullAtEnd = video->isFullScreen; };
    video->SetFullScreen(true);
    for (int i = 0; i < 200 && fullAtEnd; ++i)
        Step();
    EXPECT_FALSE(fullAtEnd);
    EXPECT_FALSE(full->GetObject().Parent()->ActiveSelf());
}

TEST_F(Video, ASecondInitBeforePreparationSubscribesOnceAndARefusedUrlShowsNoButton) {
    video->Init(file, [this] { ++overs; });
    video->Init(file, [this] { ++overs; });
    for (int i = 0; i < 200 && loading->ActiveSelf(); ++i)
        Step();
    EXPECT_EQ(player->prepareCompleted.SubscriberCount(), 0u);
    EXPECT_EQ(player->loopPointReached.SubscriberCount(), 1u);
    video->PlayVideo();
    for (int i = 0; i < 200 && overs == 0; ++i)
        Step();
    Step(10);
    EXPECT_EQ(overs, 1);

    video->Stop();
    video->Init("file://" + file, nullptr);
    Step(10);
    EXPECT_TRUE(driver.Logs().Contains("[VideoPlayer] refused to open"));
    EXPECT_TRUE(loading->ActiveSelf());
    EXPECT_FALSE(play->ActiveSelf());
}
